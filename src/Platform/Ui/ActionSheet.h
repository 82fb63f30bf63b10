#pragma once

#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/ModalSheet.h"

namespace ui {

class ActionSheet;

class ActionSheetDelegate : public ModalSheetDelegate<ActionSheet> {};

enum class ActionSheetStyle { Automatic, Default, BlackTranslucent, BlackOpaque };

// The sheet of choices that rises from the bottom of the window, over a dimmed screen, in the window's
// overlay level. Button indices as the phone numbers them: the destructive button (when given) is 0,
// the other buttons follow in order, the cancel button comes last; buttons added later follow it.
// Taps run the delegate's clickedButtonAtIndex, the item's action and the clicked handler, then the
// sheet dismisses and deletes itself, like AlertView.
class ActionSheet : public ModalSheetOf<ActionSheet, ActionSheetDelegate> {
    Q_OBJECT

public:
    ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                const QString& destructiveButtonTitle, const QStringList& otherButtonTitles = {});
    ActionSheet(const QString& title, const AlertButtonItem& cancelItem,
                const AlertButtonItem& destructiveItem, const QList<AlertButtonItem>& otherItems = {});
    ~ActionSheet() override;

    ActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(ActionSheetStyle style);

    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index);

    // Shows at the bottom of the view's window (the key window when the view is in none).
    void showInView(View* view);

    void layoutSubviews() override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;
    View* makePanel() override;
    void styleButton(Button* button, int index) override;

private:
    ActionSheetStyle style_ = ActionSheetStyle::Automatic;
};

}  // namespace ui

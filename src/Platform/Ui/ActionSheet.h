#pragma once

#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QStringList>

#include <functional>

namespace ui {

class ActionSheet;
class Button;
class Label;

class ActionSheetDelegate : public DelegateTarget {
public:
    // The user tapped a button.
    virtual void clickedButtonAtIndex(ActionSheet* sheet, int buttonIndex) {
        Q_UNUSED(sheet);
        Q_UNUSED(buttonIndex);
    }
    virtual void willPresent(ActionSheet* sheet) { Q_UNUSED(sheet); }
    virtual void didPresent(ActionSheet* sheet) { Q_UNUSED(sheet); }
    virtual void willDismissWithButtonIndex(ActionSheet* sheet, int buttonIndex) {
        Q_UNUSED(sheet);
        Q_UNUSED(buttonIndex);
    }
    virtual void didDismissWithButtonIndex(ActionSheet* sheet, int buttonIndex) {
        Q_UNUSED(sheet);
        Q_UNUSED(buttonIndex);
    }
};

enum class ActionSheetStyle { Automatic, Default, BlackTranslucent, BlackOpaque };

// The sheet of choices that rises from the bottom of the window, over a dimmed screen, in the window's
// overlay level. Button indices as the phone numbers them: the destructive button (when given) is 0,
// the other buttons follow in order, the cancel button comes last; buttons added later follow it.
// Taps run the delegate's clickedButtonAtIndex, the item's action and the clicked handler, then the
// sheet dismisses and deletes itself, like AlertView.
class ActionSheet : public View {
    Q_OBJECT

public:
    ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                const QString& destructiveButtonTitle, const QStringList& otherButtonTitles = {});
    ActionSheet(const QString& title, const AlertButtonItem& cancelItem,
                const AlertButtonItem& destructiveItem, const QList<AlertButtonItem>& otherItems = {});
    ~ActionSheet() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    ActionSheetDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(ActionSheetDelegate* delegate) { delegate_ = delegate; }
    ActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(ActionSheetStyle style);

    using ClickedHandler = std::function<void(ActionSheet* sheet, int buttonIndex)>;
    void setClickedHandler(ClickedHandler handler) { clicked_ = std::move(handler); }

    int addButtonWithTitle(const QString& title);
    int addButton(const AlertButtonItem& item);
    QString buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return int(items_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index);
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index);
    int firstOtherButtonIndex() const;

    bool isVisible() const { return visible_; }
    // Shows at the bottom of the view's window (the key window when the view is in none).
    void showInView(View* view);
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    // The button of an index while shown (tests tap it); absent otherwise.
    Button* buttonAtIndex(int index) const;
    View* panel() const { return panel_; }

    void layoutSubviews() override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    void build();
    void tapped(int index);
    void dismiss(int index);

    QString title_;
    WeakDelegate<ActionSheetDelegate> delegate_;
    ClickedHandler clicked_;
    ActionSheetStyle style_ = ActionSheetStyle::Automatic;
    QList<AlertButtonItem> items_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    bool visible_ = false;
    bool dismissing_ = false;
    View* panel_ = nullptr;
    Label* titleLabel_ = nullptr;
    QList<Button*> buttons_;
};

}  // namespace ui

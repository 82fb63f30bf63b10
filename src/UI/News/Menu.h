#pragma once

#include <QPointer>
#include <QStringList>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

class MenuDelegate : public ui::DelegateTarget {
public:
    ~MenuDelegate() override = default;
    // A tap on one of the menu's two buttons (tag 1 left, tag 2 right).
    virtual void enlargeOrNarrow(ui::Button* sender) = 0;
};

// The small pop-down with two buttons under the text size button. It starts folded (height 0, content
// clipped), lives in the menu button's superview, and unfolds and folds in 0.3 s.
class Menu : public ui::View {
    Q_OBJECT

public:
    static constexpr double kFoldDuration = 0.3;

    // buttonDefault and buttonSelected: the (left, right) pictures of the buttons, normal and selected.
    Menu(const QRectF& frame, ui::Button* menuButton, const QStringList& buttonDefault,
         const QStringList& buttonSelected);
    ~Menu() override;

    MenuDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(MenuDelegate* delegate) { delegate_ = delegate; }

    ui::Button* buttonLeft() const { return buttonLeft_.data(); }
    ui::Button* buttonRight() const { return buttonRight_.data(); }
    ui::ImageView* background() const { return background_.data(); }

    // Animates the height to `height`, or to 0.
    void unfold(qreal height);
    void collapse();
    void menuItemsClick(ui::Button* sender);

private:
    void animateHeight(qreal height);

    ui::WeakDelegate<MenuDelegate> delegate_;
    QPointer<ui::Button> buttonLeft_;
    QPointer<ui::Button> buttonRight_;
    QPointer<ui::ImageView> background_;
};

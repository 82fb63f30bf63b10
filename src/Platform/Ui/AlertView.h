#pragma once

#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QPointer>
#include <QStringList>

#include <functional>

namespace ui {

class AlertView;
class Button;
class Label;

class AlertViewDelegate : public DelegateTarget {
public:
    // The user tapped a button.
    virtual void clickedButtonAtIndex(AlertView* alertView, int buttonIndex) {
        Q_UNUSED(alertView);
        Q_UNUSED(buttonIndex);
    }
    virtual void willPresent(AlertView* alertView) { Q_UNUSED(alertView); }
    virtual void didPresent(AlertView* alertView) { Q_UNUSED(alertView); }
    virtual void willDismissWithButtonIndex(AlertView* alertView, int buttonIndex) {
        Q_UNUSED(alertView);
        Q_UNUSED(buttonIndex);
    }
    virtual void didDismissWithButtonIndex(AlertView* alertView, int buttonIndex) {
        Q_UNUSED(alertView);
        Q_UNUSED(buttonIndex);
    }
};

// A button of the block form: its title and what a tap on it does (may be empty).
struct AlertButtonItem {
    QString title;
    std::function<void()> action;
};

// The modal alert: a title, a message and buttons, over a dimmed screen in the key window's overlay
// level (above modal screens). Button indices: the cancel button, when there is one, is 0 and the
// others follow in the order given; without a cancel button the others start at 0. Two buttons stand
// side by side (cancel on the left), otherwise they stack with the cancel button last.
//
// Two forms: a delegate (clickedButtonAtIndex) and blocks (an action per button item, and a handler for
// any button). A tap runs, in order, the delegate's clickedButtonAtIndex, the button item's action and
// the clicked handler, then the alert dismisses (willDismiss, didDismiss). dismissWithClickedButtonIndex()
// in code dismisses without the click calls, as the platform does.
//
// A shown alert belongs to the window; after dismissal it deletes itself (keep a QPointer, not a raw
// pointer, if you need to look at it later). An alert never shown belongs to its creator.
class AlertView : public View {
    Q_OBJECT

public:
    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    AlertView(const QString& title, const QString& message, const AlertButtonItem& cancelItem,
              const QList<AlertButtonItem>& otherItems = {});
    ~AlertView() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString message() const { return message_; }
    void setMessage(const QString& message);
    AlertViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(AlertViewDelegate* delegate) { delegate_ = delegate; }

    using ClickedHandler = std::function<void(AlertView* alertView, int buttonIndex)>;
    void setClickedHandler(ClickedHandler handler) { clicked_ = std::move(handler); }

    // Appends a button; answers its index.
    int addButtonWithTitle(const QString& title);
    int addButton(const AlertButtonItem& item);
    QString buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return int(items_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index);
    int firstOtherButtonIndex() const;

    bool isVisible() const { return visible_; }
    // Shows in the key window; nothing happens without one.
    void show();
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    // The button of an index while shown (tests tap it); absent otherwise.
    Button* buttonAtIndex(int index) const;
    // The panel holding title, message and buttons.
    View* panel() const { return panel_; }

    // The alerts on screen, bottom to top; only the top one shows.
    static QList<AlertView*> visibleAlerts();

    void layoutSubviews() override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    void build();
    void tapped(int index);
    void dismiss(int index);

    QString title_;
    QString message_;
    WeakDelegate<AlertViewDelegate> delegate_;
    ClickedHandler clicked_;
    QList<AlertButtonItem> items_;
    int cancelIndex_ = -1;
    bool visible_ = false;
    bool dismissing_ = false;
    View* panel_ = nullptr;
    Label* titleLabel_ = nullptr;
    Label* messageLabel_ = nullptr;
    QList<Button*> buttons_;
};

}  // namespace ui

#pragma once

#include "Platform/Ui/ModalSheet.h"

namespace ui {

class AlertView;

class AlertViewDelegate : public ModalSheetDelegate<AlertView> {};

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
class AlertView : public ModalSheetOf<AlertView, AlertViewDelegate> {
    Q_OBJECT

public:
    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    AlertView(const QString& title, const QString& message, const AlertButtonItem& cancelItem,
              const QList<AlertButtonItem>& otherItems = {});
    ~AlertView() override;

    QString message() const { return message_; }
    void setMessage(const QString& message);

    // Shows in the key window; nothing happens without one.
    void show();

    // The alerts on screen, bottom to top; only the top one shows.
    static QList<AlertView*> visibleAlerts();

    void layoutSubviews() override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;
    View* makePanel() override;
    void styleButton(Button* button, int index) override;
    void presenting() override;
    void withdrawing() override;

private:
    QString message_;
    Label* messageLabel_ = nullptr;
};

}  // namespace ui

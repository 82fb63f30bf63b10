#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/TextField.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/WeakDelegate.h"

namespace platform {
class HttpRequest;
}
// Told when the form closes after a successful submission.
class LotteryApplyViewDelegate : public ui::DelegateTarget {
public:
    virtual void didAppliedLottery() {}
};

// The application form: the player leaves a name and a contact (telephone or QQ number) so the portal
// can reach winners. A panel slides down over a dark screen; a successful submission writes both texts
// back into the lottery centre's record and closes the form. Main thread.
class LotteryApplyViewController : public ui::ViewController, public ui::TextFieldDelegate {
    Q_OBJECT

public:
    // Display-width caps (characters above 127 count two) and contact length in UTF-16 code units.
    static constexpr int kMaxNameWidth = 16;
    static constexpr int kMinNameLength = 2;
    static constexpr int kMaxContactWidth = 12;
    static constexpr int kMinContactLength = 5;
    static constexpr int kMaxContactLength = 12;

    LotteryApplyViewController();
    ~LotteryApplyViewController() override;

    LotteryApplyViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(LotteryApplyViewDelegate* delegate) { delegate_ = delegate; }

    ui::View* panelView() const { return panelView_.data(); }
    ui::TextField* usernameTextField() const { return usernameTextField_.data(); }
    ui::TextField* contactTextField() const { return contactTextField_.data(); }
    ui::Button* okButton() const { return okButton_.data(); }
    ui::Button* cancelButton() const { return cancelButton_.data(); }

    // OK button (and the contact field's return key, without sender): checks and submits.
    virtual void commit(QObject* sender = nullptr);
    // Cancel button; without sender (after a successful submission) the delegate hears didAppliedLottery.
    void back(QObject* sender = nullptr);
    // Name then contact; the first that fails is reported by an alert and the check answers false.
    bool verifyTextFields();

    // The request in flight, if any (tests read its fields).
    std::shared_ptr<platform::HttpRequest> request() const { return request_; }

    bool shouldReturn(ui::TextField* textField) override;
    bool shouldChangeCharactersInRange(ui::TextField* textField, ui::TextRange range,
                                       const QString& replacement) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Sends a prepared request with the busy panel up; `onSuccess` runs for a successful reply, `onOther`
    // for an unsuccessful one (with the decoded reply). The panel hides after every answer.
    void sendFormRequest(std::shared_ptr<platform::HttpRequest> request,
                         std::function<void(const QString& name, const QString& contact)> onSuccess,
                         std::function<void(const QJsonObject& reply)> onOther = {});
    QString enteredName() const;
    QString enteredContact() const;

private:
    void layoutFields(qreal panelY, qreal nameY, qreal contactY);

    ui::WeakDelegate<LotteryApplyViewDelegate> delegate_;
    QPointer<ui::View> panelView_;
    QPointer<ui::TextField> usernameTextField_;
    QPointer<ui::TextField> contactTextField_;
    QPointer<ui::Button> okButton_;
    QPointer<ui::Button> cancelButton_;
    std::shared_ptr<platform::HttpRequest> request_;
    bool closing_ = false;
};

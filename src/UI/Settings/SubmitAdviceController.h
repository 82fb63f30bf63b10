#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/TextField.h"
#include "Platform/Ui/TextView.h"
#include "Platform/Ui/ViewController.h"

// The feedback screen: the user's advice and how to reach them, sent to the portal's "advice.ashx".
// A send in flight is cancelled, callbacks cleared, as soon as the screen starts to go away. Main thread
// only.
class SubmitAdviceController : public ui::ViewController,
                               public ui::TextViewDelegate,
                               public platform::HttpRequestDelegate {
    Q_OBJECT

public:
    SubmitAdviceController();
    ~SubmitAdviceController() override;

    void submitadviceButtonTapped();
    // An alert with the message and the single button "确定".
    void showAlert(const QString& message);
    void backButtonTapped();

    ui::TextView* adviceContent() const { return adviceContent_.data(); }
    ui::TextField* contactContent() const { return contactContent_.data(); }
    ui::Button* sendMessage() const { return sendMessage_.data(); }
    bool isRequesting() const { return isRequesting_; }

    // TextViewDelegate
    void textDidChange(ui::TextView* textView) override;
    // HttpRequestDelegate
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void buildLayout();
    void cancelSend();

    QPointer<ui::TextView> adviceContent_;
    QPointer<ui::TextField> contactContent_;
    QPointer<ui::Button> sendMessage_;
    bool isRequesting_ = false;
    std::shared_ptr<platform::HttpRequest> request_;
};

#include "UI/Settings/SubmitAdviceController.h"

#include "Model/XmlDocument.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/TextField.h"
#include "Service/ApiRequests.h"
#include "Service/HintBubble.h"
#include "UI/Settings/SettingsLook.h"

namespace {

const QString kUnknownError = QStringLiteral("亲，发生未知错误，你能再试一次么？");

}  // namespace

SubmitAdviceController::SubmitAdviceController() {
    YOQUEL_ASSERT_MAIN_THREAD();
}

SubmitAdviceController::~SubmitAdviceController() {
    if (request_) request_->clearDelegatesAndCancel();
}

// The screen's layout: the advice box at the top and the one-line contact field below it.
void SubmitAdviceController::buildLayout() {
    ui::View* root = view();
    auto* advice = new ui::TextView(QRectF(10, 10, 300, 150));
    advice->setFont(platform::text::systemFont(15));
    root->addSubview(advice);
    adviceContent_ = advice;

    auto* contact = new ui::TextField(QRectF(10, 170, 300, 36));
    contact->setFont(platform::text::systemFont(15));
    contact->setPlaceholder(QStringLiteral("QQ/邮箱/电话"));
    // Laid out as the other one-line fields: text and placeholder in the middle of its height.
    contact->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    root->addSubview(contact);
    contactContent_ = contact;
}

void SubmitAdviceController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    buildLayout();
    settingslook::setBackground(view());
    settingslook::setUpBar(navigationItem(), this, [this] { backButtonTapped(); }, QString(),
                           QStringLiteral("意见反馈"), settingslook::kOrange);

    auto* send = new ui::Button(QRectF(0, 0, 40, 33), ui::ButtonType::Custom);
    send->setBackgroundColor(Qt::transparent);
    send->setTitle(QStringLiteral("发送"));
    send->setTitleColor(Qt::white);
    QPointer<SubmitAdviceController> self(this);
    send->addTarget(this, ui::ControlEventTouchUpInside, [self](ui::Control*) {
        if (self) self->submitadviceButtonTapped();
    });
    send->setEnabled(false);
    sendMessage_ = send;
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(send));

    adviceContent_->setDelegate(this);
    adviceContent_->setBackgroundImage(ui::Image::named(QStringLiteral("submitText.png")));
    contactContent_->setBackground(ui::Image::named(QStringLiteral("contactText.png")));
    auto* margin = new ui::View(QRectF(0, 0, 8, contactContent_->frame().height()));
    margin->setBackgroundColor(Qt::transparent);
    contactContent_->setLeftView(margin);
    contactContent_->setLeftViewMode(ui::TextFieldViewMode::Always);
    contactContent_->becomeFirstResponder();
}

void SubmitAdviceController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // The screen stays alive while it slides out: an answer arriving meanwhile would thank the user, or
    // pop the screen beneath, after they left.
    cancelSend();
}

void SubmitAdviceController::cancelSend() {
    if (!isRequesting_ || !request_) return;
    isRequesting_ = false;
    request_->clearDelegatesAndCancel();
}

void SubmitAdviceController::textDidChange(ui::TextView* textView) {
    if (sendMessage_ && textView) sendMessage_->setEnabled(!textView->text().isEmpty());
}

void SubmitAdviceController::submitadviceButtonTapped() {
    if (isRequesting_) {
        showAlert(QStringLiteral("亲，正在提交你的建议！！"));
        return;
    }
    const QString advice = adviceContent_ ? adviceContent_->text() : QString();
    if (advice.isEmpty()) {
        showAlert(QStringLiteral("亲，建议不能为空哦，说点神马吧！！"));
        return;
    }
    request_ = platform::HttpRequest::formPost(apiUrlForName(QStringLiteral("advice.ashx")));
    request_->addPostValue(QStringLiteral("client"), QStringLiteral("iphone"));
    request_->addPostValue(QStringLiteral("Content"), advice);
    request_->addPostValue(QStringLiteral("Contact"), contactContent_ ? contactContent_->text() : QString());
    request_->addPostValue(QStringLiteral("p_UniqueIdentifier"), deviceUniqueIdentifier());
    request_->addPostValue(QStringLiteral("p_Partners"), partnerCode());
    request_->setDelegate(this);
    isRequesting_ = true;
    request_->startAsynchronous();
}

void SubmitAdviceController::requestFinished(platform::HttpRequest& request) {
    isRequesting_ = false;
    const XmlDocument document = XmlDocument::fromData(request.responseData());
    if (document.isNull()) {
        showAlert(QStringLiteral("提交失败，请检查网络是否正常,亲!"));
        return;
    }
    const auto codes = document.selectNodes(QStringLiteral("//Result/ErrorCode"));
    if (codes.empty()) {
        showAlert(kUnknownError);
        return;
    }
    // Only a code that reads as 0 is a success; an empty or garbled code is an error.
    bool numeric = false;
    const int code = codes.front().text().trimmed().toInt(&numeric);
    if (numeric && code == 0) {
        showToast(QStringLiteral("亲，感谢你的建议！"), 2000);
        if (ui::NavigationController* nav = navigationController()) nav->popViewController(true);
        return;
    }
    // Refused: the portal's message, or the unknown-error text when it sent none, so a refusal never
    // passes in silence.
    const auto messages = document.selectNodes(QStringLiteral("//Result/ErrorMsgNo"));
    const QString message = messages.empty() ? QString() : messages.front().text().trimmed();
    showAlert(message.isEmpty() ? kUnknownError : message);
}

void SubmitAdviceController::requestFailed(platform::HttpRequest&) {
    isRequesting_ = false;
    showAlert(QStringLiteral("提交失败，请检查网络是否正常,亲!"));
}

void SubmitAdviceController::showAlert(const QString& message) {
    auto* alert = new ui::AlertView(QStringLiteral("Yoquel游戏中心"), message, ui::AlertButtonItem{QStringLiteral("确定"), {}});
    alert->show();
}

void SubmitAdviceController::backButtonTapped() {
    if (ui::NavigationController* nav = navigationController()) nav->popViewController(true);
}

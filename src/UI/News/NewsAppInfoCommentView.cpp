#include "UI/News/NewsAppInfoCommentView.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "Platform/Core/TextMeasure.h"
#include "Platform/Core/Values.h"
#include "Platform/Ui/Label.h"
#include "Service/ApiRequests.h"
#include "Service/HintBubble.h"
#include "UI/News/NewsPanelLook.h"

namespace {

constexpr int kToastMs = 2000;

void toast(const QString& text) {
    showToastWithGravity(text, kToastMs, HintBubbleSettings::kGravityTop);
}

// The portal's answer: accepted only with a numeric ErrorCode of 0, refused as a duplicate with any
// other number; anything else (no ErrorCode, not JSON) is a failed post.
enum class CommentAnswer { Accepted, Duplicate, Failed };

CommentAnswer answerOf(const QByteArray& reply) {
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    if (!doc.isObject()) return CommentAnswer::Failed;
    const QJsonValue code = doc.object().value(QStringLiteral("ErrorCode"));
    qint64 number = 0;
    if (code.isDouble()) {
        const auto whole = platform::values::toIntegral<qint64>(code.toDouble(), platform::values::Fraction::Refuse);
        if (!whole) return CommentAnswer::Failed;
        number = *whole;
    } else if (code.isString()) {
        bool ok = false;
        number = code.toString().trimmed().toLongLong(&ok);
        if (!ok) return CommentAnswer::Failed;
    } else {
        return CommentAnswer::Failed;
    }
    return number == 0 ? CommentAnswer::Accepted : CommentAnswer::Duplicate;
}

}  // namespace

NewsAppInfoCommentView::NewsAppInfoCommentView() : ui::View(QRectF(0, 0, ui::kScreenWidth, kHeight)) {
    buildLayout();
    auto& center = platform::NotificationCenter::defaultCenter();
    QPointer<NewsAppInfoCommentView> self(this);
    showProtect_ =
        center.addObserver(QStringLiteral("com.yoqnet.showProtect"), [self](const platform::Notification&) {
            if (!self) return;
            if (NewsAppInfoCommentViewDelegate* d = self->delegate_.get())
                d->delegateViewCommentTapBtnCancel();
        });
    hideProtect_ =
        center.addObserver(QStringLiteral("com.yoqnet.hideProtect"), [](const platform::Notification&) {});
}

NewsAppInfoCommentView* NewsAppInfoCommentView::loadFromNib() {
    return new NewsAppInfoCommentView();
}

NewsAppInfoCommentView::~NewsAppInfoCommentView() = default;

// The layout: a bar with the cancel and send buttons, the text box below it. The lowest part of the
// panel stays below the screen's edge when it is up.
void NewsAppInfoCommentView::buildLayout() {
    newspanel::stylePanel(this);
    auto* title = new ui::Label(QRectF(90, 8, 140, 30));
    title->setText(QStringLiteral("发表评论"));
    title->setFont(platform::text::boldSystemFont(16));
    title->setTextColor(newspanel::kTitleColor);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setBackgroundColor(Qt::transparent);
    addSubview(title);

    cancel_ = newspanel::barButton(QRectF(10, 8, 60, 30), QStringLiteral("取消"), false);
    cancel_->addTarget(this, ui::ControlEventTouchUpInside,
                       [this](ui::Control* c) { btnCancel(qobject_cast<ui::Button*>(c)); });
    addSubview(cancel_);
    send_ = newspanel::barButton(QRectF(250, 8, 60, 30), QStringLiteral("发表"), true);
    send_->addTarget(this, ui::ControlEventTouchUpInside,
                     [this](ui::Control* c) { tapBtnComment(qobject_cast<ui::Button*>(c)); });
    addSubview(send_);

    auto* text = new ui::TextView(QRectF(10, 46, 300, 140));
    text->setFont(platform::text::systemFont(15));
    text->setTextColor(newspanel::kTitleColor);
    text->setBackgroundColor(Qt::white);
    text->layer()->setCornerRadius(5);
    text->layer()->setBorderWidth(1);
    text->layer()->setBorderColor(newspanel::kLineColor);
    text->setDelegate(this);
    addSubview(text);
    textViewComment_ = text;
}

void NewsAppInfoCommentView::tapBtnComment(ui::Button*) {
    if (!textViewComment_) return;
    const QString content = textViewComment_->text();
    if (content.isEmpty()) {
        toast(QStringLiteral("评论不能为空..."));
        return;
    }
    auto request =
        platform::HttpRequest::formPost(QUrl(apiUrlStringForName(QStringLiteral("AddCommentByJson.ashx"))));
    request->addPostValue(QStringLiteral("Content"), content);
    request->addPostValue(QStringLiteral("newsid"), QString::number(detailID_));
    request->addPostValue(QStringLiteral("client"), QStringLiteral("iphone"));
    request->setTimeOutSeconds(kLongTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kTimeOutRetries);
    // The request is not kept: it outlives the panel and still tells the user how it ended.
    QPointer<NewsAppInfoCommentView> self(this);
    request->setCompletionBlock([self](platform::HttpRequest& r) {
        switch (answerOf(r.responseData())) {
            case CommentAnswer::Accepted:
                toast(QStringLiteral("亲，评论成功..."));
                if (self && self->textViewComment_) self->textViewComment_->setText(QString());
                break;
            case CommentAnswer::Duplicate:
                toast(QStringLiteral("亲，不可以重复评论哟..."));
                break;
            case CommentAnswer::Failed:
                toast(QStringLiteral("亲，评论失败..."));
                break;
        }
    });
    request->setFailedBlock([](platform::HttpRequest&) { toast(QStringLiteral("亲，评论失败...")); });
    request->startAsynchronous();
}

void NewsAppInfoCommentView::btnCancel(ui::Button*) {
    if (NewsAppInfoCommentViewDelegate* d = delegate_.get()) d->delegateViewCommentTapBtnCancel();
}

void NewsAppInfoCommentView::setTextViewCommentFirstResponse(bool first) {
    if (!textViewComment_) return;
    if (first) {
        textViewComment_->becomeFirstResponder();
    } else {
        textViewComment_->resignFirstResponder();
    }
}

bool NewsAppInfoCommentView::shouldEndEditing(ui::TextView* textView) {
    // Resigning from here asks again; the second ask just agrees.
    if (ending_) return true;
    ending_ = true;
    if (textView) textView->resignFirstResponder();
    btnCancel(nullptr);
    ending_ = false;
    return true;
}

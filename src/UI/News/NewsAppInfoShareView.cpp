#include "UI/News/NewsAppInfoShareView.h"

#include <QDebug>

#include "Platform/Core/TextMeasure.h"
#include "Platform/Services/Ui/ShareClient.h"
#include "Platform/Ui/Label.h"
#include "Service/HintBubble.h"
#include "UI/News/ArticleTemplate.h"
#include "UI/News/NewsPanelLook.h"

using platform::services::ShareClient;

NewsAppInfoShareView::NewsAppInfoShareView() : ui::View(QRectF(0, 0, ui::kScreenWidth, kHeight)) {
    buildLayout();
}

NewsAppInfoShareView* NewsAppInfoShareView::loadFromNib() {
    return new NewsAppInfoShareView();
}

NewsAppInfoShareView::~NewsAppInfoShareView() = default;

// The layout: a title, the three service buttons with their names, the cancel button. The lowest part of
// the panel stays below the screen's edge when it is up.
void NewsAppInfoShareView::buildLayout() {
    newspanel::stylePanel(this);
    auto* title = new ui::Label(QRectF(10, 6, 300, 24));
    title->setText(QStringLiteral("分享到"));
    title->setFont(platform::text::systemFont(14));
    title->setTextColor(QColor(0x66, 0x66, 0x66));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setBackgroundColor(Qt::transparent);
    addSubview(title);

    const auto serviceButton = [this](qreal x, const QString& picture, const QString& name) {
        auto* button = new ui::Button(QRectF(x, 34, 50, 50));
        button->setImage(ui::Image::named(picture + QStringLiteral(".png")));
        const ui::Image pressed = ui::Image::named(picture + QStringLiteral("_pressed.png"));
        button->setImage(pressed, ui::ControlStateHighlighted);
        button->setImage(pressed, ui::ControlStateSelected);
        addSubview(button);
        auto* label = new ui::Label(QRectF(x - 20, 86, 90, 20));
        label->setText(name);
        label->setFont(platform::text::systemFont(12));
        label->setTextColor(newspanel::kTitleColor);
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setBackgroundColor(Qt::transparent);
        addSubview(label);
        return button;
    };
    sina_ = serviceButton(35, QStringLiteral("share_sina"), QStringLiteral("新浪微博"));
    sina_->addTarget(this, ui::ControlEventTouchUpInside,
                     [this](ui::Control* c) { tapBtnSinaShare(qobject_cast<ui::Button*>(c)); });
    tencent_ = serviceButton(135, QStringLiteral("share_tencent"), QStringLiteral("腾讯微博"));
    tencent_->addTarget(this, ui::ControlEventTouchUpInside,
                        [this](ui::Control* c) { tapBtnTensShare(qobject_cast<ui::Button*>(c)); });
    copy_ = serviceButton(235, QStringLiteral("share_copy"), QStringLiteral("复制链接"));
    copy_->addTarget(this, ui::ControlEventTouchUpInside,
                     [this](ui::Control* c) { btnCopyUlr(qobject_cast<ui::Button*>(c)); });

    cancel_ = newspanel::barButton(QRectF(10, 116, 300, 34), QStringLiteral("取消"), false);
    cancel_->addTarget(this, ui::ControlEventTouchUpInside,
                       [this](ui::Control* c) { tapBtnCancel(qobject_cast<ui::Button*>(c)); });
    addSubview(cancel_);
}

void NewsAppInfoShareView::tapBtnCancel(ui::Button*) {
    if (NewsAppInfoShareViewDelegate* d = delegate_.get()) d->delegateTapBtnCancel();
}

void NewsAppInfoShareView::btnCopyUlr(ui::Button*) {
    if (NewsAppInfoShareViewDelegate* d = delegate_.get()) d->delegateTapCopyUlr();
}

void NewsAppInfoShareView::tapBtnSinaShare(ui::Button* sender) {
    shareWeibo(SinaWeibo, sender);
}

void NewsAppInfoShareView::tapBtnTensShare(ui::Button* sender) {
    shareWeibo(TencentWeibo, sender);
}

QString NewsAppInfoShareView::shareText() const {
    return QStringLiteral("@ZidevavAZodid 我在#Yoquel游戏中心#找到一篇《%1》的牛X%2，太有用了!地址：")
               .arg(strAppName_, strRaider_) +
           article::articleWebAddress(detailID_);
}

void NewsAppInfoShareView::shareWeibo(int type, ui::Button* button) {
    const QString text = shareText();
    qInfo().noquote() << QStringLiteral("分享内容==%1").arg(text);
    ShareClient& client = ShareClient::shared();
    if (client.hasAuthorized(type)) {
        postShare(type, button, text);
        return;
    }
    // Not yet allowed: the owner hides the panels while the user is asked; nothing is shared now, the
    // user taps again once allowed.
    if (NewsAppInfoShareViewDelegate* d = delegate_.get()) d->delegateTapSinaShare();
    QPointer<ui::Button> target(button);
    client.authorize(type, [target](int state) {
        if (!target) return;
        if (state == ShareClient::AuthorizeSuccess) target->setSelected(true);
        if (state == ShareClient::AuthorizeFail) target->setSelected(false);
    });
}

void NewsAppInfoShareView::postShare(int type, ui::Button* button, const QString& text) {
    if (button) button->setSelected(true);
    showToast(QStringLiteral("分享中……"), 1000);
    // The article goes as text only: no picture, title, link or description.
    const platform::services::ShareContent content = ShareClient::content(text, QString(), QString());
    QPointer<ui::Button> target(button);
    ShareClient::shared().shareContent(
        content, type, [target](const platform::services::ShareResponse& response) {
            if (response.state == ShareClient::ShareSuccess) {
                if (target) target->setSelected(false);
                showToast(QStringLiteral("微博分享成功！"), 2000);
            } else if (response.state == ShareClient::ShareFail) {
                if (target) target->setSelected(false);
                qInfo().noquote() << QStringLiteral("发布失败!error code == %1, error code == %2")
                                         .arg(response.errorCode)
                                         .arg(response.errorDescription);
                showToast(QStringLiteral("微博分享失败！"), 2000);
            }
        });
}

#include "UI/Activity/AdvertActivityDetailController.h"

#include "Model/AdvertActivity.h"
#include "Model/XmlDocument.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/WebSchemes.h"
#include "Platform/Ui/WebViewContent.h"
#include "Service/ApiRequests.h"
#include "Service/HintBubble.h"
#include "UI/Activity/ActivityLook.h"
#include "UI/Widgets/BackBarButtonItem.h"
#include "UI/Widgets/UITLoadingMaskView.h"

namespace {

// Portal texts are put into the page as text, never as markup: quotes are escaped too because the
// addresses sit in single-quoted attributes.
QString escaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

// Only web addresses become the link; anything else (a script address ...) gives no link block.
bool isWebAddress(const QString& address) {
    const QUrl url(address);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The first activity of a detail reply with what the page shows. Read here rather than with the list
// parser, which also sets the "new activity" flag from the activities it reads: one activity's page says
// nothing about whether a new activity runs.
std::shared_ptr<AdvertActivity> activityOfDetailReply(const QByteArray& reply) {
    const XmlDocument document = XmlDocument::fromData(reply);
    for (const XmlNode& node : document.selectNodes(QStringLiteral("//root/Activity"))) {
        auto activity = std::make_shared<AdvertActivity>();
        activity->title = node.childText(QStringLiteral("Title"));
        activity->shortDesc = node.childText(QStringLiteral("Info"));
        activity->description = node.childText(QStringLiteral("Result"));
        activity->thumb = node.childText(QStringLiteral("Logo"));
        activity->url = node.childText(QStringLiteral("Url"));
        return activity;
    }
    return nullptr;
}

}  // namespace

AdvertActivityDetailController::AdvertActivityDetailController() {
    YOQUEL_ASSERT_MAIN_THREAD();
}

AdvertActivityDetailController::~AdvertActivityDetailController() {
    if (request_) request_->clearDelegatesAndCancel();
}

void AdvertActivityDetailController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    initView();
}

void AdvertActivityDetailController::initView() {
    navigationItem()->setLeftBarButtonItem(backBarButtonItem(this, [this] { backButtonTapped(); }));
    navigationItem()->setTitleView(activityTitleLabel(QStringLiteral("活动详情")));

    ui::View* root = view();
    const QRectF bounds = root->bounds();
    auto* web = new ui::WebView(bounds);
    web->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    web->setDelegate(this);
    // The page is portal text: it shows itself and nothing else; its link opens in the browser.
    web->confineToOwnPages([] { return platform::build::portalHosts(); });
    root->addSubview(web);
    webView_ = web;

    auto* mask = new UITLoadingMaskView(
        QRectF((bounds.width() - 180) / 2, (bounds.height() - 160 - 100) / 2, 180, 160), QStringLiteral("加载中..."));
    root->addSubview(mask);
    mask->show();
    loadingMask_ = mask;

    const QString name = QStringLiteral("ActivityDetail.ashx?imei=%1&id=%2")
                             .arg(deviceUniqueIdentifier())
                             .arg(activityID_);
    request_ = platform::HttpRequest::get(QUrl(apiUrlStringForName(name)));
    QPointer<AdvertActivityDetailController> self(this);
    request_->setCompletionBlock([self](platform::HttpRequest& request) {
        if (self) self->detailArrived(request.responseData());
    });
    request_->setFailedBlock([self](platform::HttpRequest&) {
        if (self) self->detailFailed();
    });
    request_->startAsynchronous();
}

void AdvertActivityDetailController::detailArrived(const QByteArray& reply) {
    const std::shared_ptr<AdvertActivity> activity = activityOfDetailReply(reply);
    // A reply without an activity is treated as a failed fetch.
    if (!activity) {
        detailFailed();
        return;
    }
    showActivity(activity);
}

void AdvertActivityDetailController::detailFailed() {
    // The page will not come: the loading look ends and the player is told, instead of a mask that
    // spins for ever.
    if (loadingMask_) loadingMask_->hide();
    showToast(QString::fromUtf8(kFailedText), 2000);
}

QString AdvertActivityDetailController::getActivityWebUrlButton(const AdvertActivity& activity) {
    return QStringLiteral(
               "<a href='%1' style='display:block;margin:0 auto;padding:5px;border:solid 1px #777777; "
               "border-radius: 10px;background-image: -webkit-linear-gradient(top, #EEEEEE, #999999);"
               "text-decoration: none;color:gray; text-align:center'>活动详情</a>")
        .arg(escaped(activity.url));
}

QString AdvertActivityDetailController::activityHtml(const AdvertActivity& activity) {
    const QStringList hosts = platform::build::portalHosts();
    const QString link =
        !activity.url.isEmpty() && isWebAddress(activity.url) ? getActivityWebUrlButton(activity) : QString();
    // The picture only from the portal's hosts: a thumb elsewhere would tell that host who reads the page.
    const QString thumb = ui::isAddressTextOnHosts(activity.thumb, hosts) ? activity.thumb.trimmed() : QString();
    const QString body = QStringLiteral(
        "<body style='background:#f5f5f5'><div><img src='%1' alt='' style='width:305;height:135' /></div>"
        "<div style='text-align:center;font-weight:bold;margin-top:10px;'>%2</div>"
        "<div style='margin-top:10px;font-size:13px'>%3</div>"
        "<div style='margin-top:10px;font-size:13px;text-align:center'>%4</div></body>");
    return QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">") +
           ui::contentSecurityPolicyMeta(hosts) +
           body.arg(escaped(thumb), escaped(activity.title), escaped(activity.description), link);
}

void AdvertActivityDetailController::showActivity(const std::shared_ptr<AdvertActivity>& activity) {
    if (!activity) return;
    // Served by the template scheme, an origin of its own that reads no local file.
    if (webView_) webView_->loadHTMLString(activityHtml(*activity), ui::templateBaseUrl());
    if (loadingMask_) loadingMask_->hide();
}

bool AdvertActivityDetailController::shouldStartLoadWithRequest(ui::WebView*, const QUrl& url,
                                                                ui::WebViewNavigationType) {
    // The web view lets through only its own page (links have gone to the browser by then); anything
    // else that still arrives stays out of the view.
    return url.scheme() == QLatin1String(ui::kTemplateScheme);
}

void AdvertActivityDetailController::didFailLoadWithError(ui::WebView*, const ui::WebError& error) {
    if (error.code == ui::WebError::kCancelled) return;
    detailFailed();
}

void AdvertActivityDetailController::backButtonTapped() {
    if (ui::NavigationController* nav = navigationController()) nav->popViewController(true);
}

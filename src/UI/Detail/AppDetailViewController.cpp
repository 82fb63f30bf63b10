/*
 * Shows one app's detail screen: entry points wrap a new controller in a bottom-bar navigation
 * stack and present it, and the controller lays out three pages (description, related, comments)
 * side by side in a paging scroll view under a shared header. Setting the app sends the detail
 * request; its reply unhides the pages, feeds the same AppDetailInfo to all of them and then
 * starts a second request for extra download addresses. The download button, the more menu and the
 * share menu all open popup menus whose item tags route back to handlers here. Scrolling the
 * current page slides the header, and closing pops or dismisses depending on how the stack was
 * presented.
 */
#include "UI/Detail/AppDetailViewController.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Download/LocalAppInfo.h"
#include "Download/TDownloadQueue.h"
#include "Model/AppDetailInfo.h"
#include "Model/AppInfoLite.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Core/Url.h"
#include "Platform/Services/Ui/ShareClient.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/AppGlobal.h"
#include "Service/HintBubble.h"
#include "UI/Widgets/WidgetHooks.h"

using platform::services::ShareClient;

namespace {

// Passed to the showLeading hook each time a detail reply arrives.
constexpr int kLeadingAppDetail = 4;
// Height of the popup menu strip that menuRect places at the bottom of the view.
constexpr qreal kMenuButtonHeight = 44;

// The detail's root view: touches that end on it put the comment keyboard away.
class DetailRootView : public ui::View {
public:
    using ui::View::View;
    // Set by loadView; left empty, touches behave as on a plain view.
    std::function<void()> onTouchesEnded;
    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override {
        // The base handling runs first, so the hook only adds to normal touch behaviour.
        ui::View::touchesEnded(touches, event);
        if (onTouchesEnded) onTouchesEnded();
    }
};

// Accepts only a valid URL with an http or https scheme (in any case) and a non-empty host; a
// relative path such as "/a.ipa" has no scheme and fails.
bool isWebAddress(const QString& address) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString webAddress(const QString& path) { return QStringLiteral("http://") + platform::build::webHost() + path; }

}  // namespace

// ---- entry points

void AppDetailViewController::showAppDetailWithApp(const std::shared_ptr<AppInfoLite>& app,
                                                   const QString& currentViewTitle) {
    Q_UNUSED(currentViewTitle);
    auto* controller = new AppDetailViewController();
    // Runs before the view exists, so header_ and loadingMask_ are still null here and only the
    // page view and detail request go out.
    controller->setApp(app);
    showAppDetail(controller);
}

void AppDetailViewController::showAppDetailWithId(qint64 appId, const QString& currentViewTitle) {
    Q_UNUSED(currentViewTitle);
    auto* controller = new AppDetailViewController();
    controller->setApp(appId);
    showAppDetail(controller);
}

// Takes a hook-made navigation controller when there is one, otherwise a plain one with its bar at
// the bottom.
void AppDetailViewController::showAppDetail(AppDetailViewController* controller) {
    ui::NavigationController* nav = nullptr;
    if (widgetHooks().makeBottomNavigationController) {
        nav = widgetHooks().makeBottomNavigationController(controller);
    } else {
        nav = new ui::NavigationController(controller);
        nav->setBarAtBottom(true);
    }
    nav->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    // The presenter is the hook's master controller, else the key window's root controller.
    ui::ViewController* presenter = widgetHooks().masterViewController ? widgetHooks().masterViewController() : nullptr;
    if (!presenter) {
        if (ui::Window* window = ui::Application::shared().keyWindow()) presenter = window->rootViewController();
    }
    // With no presenter nothing can show the stack, so it is deleted and the screen never appears.
    if (!presenter) {
        delete nav;
        return;
    }
    presenter->presentViewController(nav, true);
}

// Unlike the show methods, this only builds the controller and starts its detail request; the
// caller must push or present it.
AppDetailViewController* AppDetailViewController::createAppDetailViewController(const std::shared_ptr<AppInfoLite>& app) {
    auto* controller = new AppDetailViewController();
    controller->setApp(app);
    return controller;
}

AppDetailViewController::AppDetailViewController() = default;

AppDetailViewController::~AppDetailViewController() {
    // Clearing delegates before cancelling keeps a late answer from reaching the destroyed
    // controller.
    if (request_) request_->clearDelegatesAndCancel();
    // The address request ends with the screen too: its answer has no one to tell.
    if (addRequest_) addRequest_->clearDelegatesAndCancel();
    // dismissMenu closes whatever popup is current, which this controller opened if menu_ is still
    // set.
    if (menu_) ui::PopupMenu::dismissMenu();
    address_.clear();
}

void AppDetailViewController::setApp(const std::shared_ptr<AppInfoLite>& app) {
    // A null app leaves appID_ and the screen unchanged and sends no request.
    if (!app) return;
    appID_ = app->ID;
    // Shows the list's icon and names at once, before the full detail replaces them.
    if (header_) {
        header_->setIcon(app->iconUrl);
        header_->setTitle(app->name);
        header_->setTitleEn(app->englishName);
    }
    AppGlobal::sendPV(int(appID_));
    if (loadingMask_) loadingMask_->showFailedOrNotHUD(false);
    LoadAppDetailInfo();
}

void AppDetailViewController::setApp(qint64 appId) {
    appID_ = appId;
    AppGlobal::sendPV(int(appID_));
    if (loadingMask_) loadingMask_->showFailedOrNotHUD(false);
    LoadAppDetailInfo();
}

// ---- building the view

void AppDetailViewController::loadView() {
    // The root is sized to the modal frame, not the window, since the stack is shown as a form
    // sheet.
    auto* root = new DetailRootView(QRectF(QPointF(0, 0), modalFrame().size()));
    root->setBackgroundColor(Qt::transparent);
    // The guarded pointer lets the hook outlive the controller without touching freed memory.
    QPointer<AppDetailViewController> self(this);
    root->onTouchesEnded = [self] {
        if (self && self->commentView_ && !self->commentView_->isHidden()) self->commentView_->keyboardShouldDismiss();
    };
    setView(root);
}

void AppDetailViewController::viewDidLoad() {
    // Resets the address state so the download button waits for the next address reply.
    addressDownloaded_ = false;
    address_.clear();
    loadSubview();
    buildNavigationBarContent();
}

void AppDetailViewController::loadSubview() {
    ui::View* root = view();
    const QSizeF size = root->bounds().size();
    // Pages stop at the bar's top edge; without a navigation controller the default bar height is
    // used.
    const qreal barHeight = navigationController() ? navigationController()->navigationBar()->frame().height()
                                                   : ui::kNavigationBarHeight;
    const qreal height = size.height() - barHeight;
    const qreal width = size.width();
    const qreal top = AppDetailHeaderView::kHeight;

    // Paging with a content width of three pages makes each swipe land on exactly one tab.
    auto* container = new ui::ScrollView(QRectF(0, 0, width, height));
    container->setPagingEnabled(true);
    container->setShowsHorizontalScrollIndicator(false);
    container->setContentSize(QSizeF(width * 3, height));
    container->setDelegate(this);
    container->setBackgroundColor(Qt::transparent);
    root->addSubview(container);
    container_ = container;

    auto* description = new AppDetailDescriptionView(QRectF(0, 0, width, height));
    description->setDelegate(this);
    // Each page is inset by the header's height and scrolled to minus that height, so its content
    // starts just below the header; headerYForOffset relies on this offset.
    description->setContentInset(ui::EdgeInsets(top, 0, 0, 0));
    description->setContentSize(size);
    description->setContentOffset(QPointF(0, -top));
    container->addSubview(description);
    descriptionView_ = description;

    auto* relate = new AppDetailRelateView(QRectF(width, 0, width, height));
    relate->setContentInset(ui::EdgeInsets(top, 0, 0, 0));
    relate->setContentOffset(QPointF(0, -top));
    relate->setExScrollDelegate(this);
    // The related and comment pages stay hidden until the detail reply unhides them.
    relate->setHidden(true);
    // Given the stack now and again in viewWillAppear, so its rows can push screens once the
    // controller is on a stack.
    relate->setOwnerNavigationController(navigationController());
    container->addSubview(relate);
    relateView_ = relate;

    auto* comment = new AppDetailCommentView(QRectF(width * 2, 0, width, height));
    comment->setExScrollDelegate(this);
    comment->setEditDelegate(this);
    comment->setExEdgeInsets(ui::EdgeInsets(top, 0, 0, 0));
    comment->setContentOffset(QPointF(0, -top));
    comment->setShowsVerticalScrollIndicator(false);
    comment->setHidden(true);
    container->addSubview(comment);
    commentView_ = comment;
    // The header follows the description page until another tab is selected.
    curScrollView_ = description;

    AppDetailHeaderView* header = AppDetailHeaderView::loadFromLayout();
    header->setDelegate(this);
    header->setHidden(true);
    root->addSubview(header);
    header_ = header;

    // The mask is added last so it covers the pages and header while the detail loads.
    auto* mask = new UITHUDLoadingMaskView();
    root->addSubview(mask);
    mask->showFailedOrNotHUD(false);
    QPointer<AppDetailViewController> self(this);
    // A retry goes back to the loading state and hides the header before asking again.
    mask->setRetryBlock([self] {
        if (!self) return;
        if (self->loadingMask_) self->loadingMask_->showFailedOrNotHUD(false);
        if (self->header_) self->header_->setHidden(true);
        // The retry asks for the detail again.
        self->LoadAppDetailInfo();
    });
    loadingMask_ = mask;
}

void AppDetailViewController::buildNavigationBarContent() {
    auto* back = new ui::Button(QRectF(0, 0, 50, 30));
    back->setBackgroundImage(ui::Image::named(QStringLiteral("app_navigation_back_button_bg")));
    back->setTitle(QStringLiteral("返回"));
    back->setTitleColor(Qt::white);
    back->setTitleColor(QColor(0xaa, 0xaa, 0xaa), ui::ControlStateHighlighted);
    back->titleLabel()->setFont(platform::text::systemFont(15));
    back->setTitleEdgeInsets(ui::EdgeInsets(0, 15, 0, 0));
    // The lambdas capture the raw controller, so they rely on the buttons living no longer than
    // it.
    back->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { removeFromWindow(); });
    backButton_ = back;
    navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(back));

    // The more item toggles its popup; see moreButtonTapped.
    auto* more = new ui::BarButtonItem(QStringLiteral("更多"), ui::BarButtonItem::Style::Plain, [this] { moreButtonTapped(); });
    more->setTitleFont(platform::text::systemFont(16));
    navigationItem()->setRightBarButtonItem(more);

    // The title view is the download button, which waits for the address reply before acting.
    auto* download = new ui::Button(QRectF(0, 0, 100, 35));
    download->setTitle(QStringLiteral("免费下载"));
    download->titleLabel()->setFont(platform::text::systemFont(22));
    download->setTitleColor(QColor::fromRgbF(0, 0.8f, 1));
    download->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { downloadAppButtonTapped(); });
    downloadButton_ = download;
    navigationItem()->setTitleView(download);
}

void AppDetailViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (relateView_) relateView_->setOwnerNavigationController(navigationController());
}

void AppDetailViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Runs after appearing so the bar's final height and the stack's bounds are known.
    adjustNavigationBarPosition();
}

void AppDetailViewController::adjustNavigationBarPosition() {
    ui::NavigationController* nav = navigationController();
    if (!nav) return;
    ui::NavigationBar* bar = nav->navigationBar();
    const QRectF f = bar->frame();
    const qreal bottom = nav->view()->bounds().height();
    // Pins the bar to the bottom: with a 480-high stack view and a 44-high bar its y becomes 436.
    bar->setFrame(QRectF(f.x(), bottom - f.height(), f.width(), f.height()));
    bar->setBackgroundColor(Qt::black);
}

// ---- the detail

void AppDetailViewController::LoadAppDetailInfo() {
    // Cancelling the previous request means only the newest reply reaches requestFinished.
    if (request_) request_->clearDelegatesAndCancel();
    request_ = platform::HttpRequest::formPost(apiUrlForName(QStringLiteral("AppInfoByJson.ashx")));
    request_->addPostValue(QStringLiteral("id"), QString::number(appID_));
    request_->addPostValue(QStringLiteral("ishd"), highDefinitionFlag());
    request_->addPostValue(QStringLiteral("version"), QStringLiteral("400"));
    request_->addPostValue(QStringLiteral("channel"), platform::build::channelCode());
    // The current time in seconds makes each request body differ from the last.
    request_->addPostValue(QStringLiteral("random"), QString::number(QDateTime::currentSecsSinceEpoch()));
    request_->setNumberOfTimesToRetryOnTimeout(3);
    request_->setDelegate(this);
    request_->startAsynchronous();
}

void AppDetailViewController::requestFinished(platform::HttpRequest& request) {
    const QJsonDocument doc = QJsonDocument::fromJson(request.responseData());
    // Dropped first, so requestFailed and a later LoadAppDetailInfo see no request in flight.
    request_.reset();
    // A reply that is no record is a failure, not an empty app.
    if (!doc.isObject()) {
        requestFailed(request);
        return;
    }
    view();   // a reply before the screen showed still fills it
    if (loadingMask_) loadingMask_->hide();
    // Each page was hidden until now; the loop skips any pointer already cleared.
    for (ui::View* v : {static_cast<ui::View*>(header_.data()), static_cast<ui::View*>(descriptionView_.data()),
                        static_cast<ui::View*>(relateView_.data()), static_cast<ui::View*>(commentView_.data())})
        if (v) v->setHidden(false);

    const QJsonObject dictionary = doc.object();
    bindApp_ = AppDetailInfo::appDetailInfoWithDictionary(dictionary);
    // Only string entries of AppImages are kept; a video goes in front, so images [a, b] with a
    // video v give [v, a, b].
    QStringList gallery;
    for (const QJsonValue& v : dictionary.value(QStringLiteral("AppImages")).toArray()) {
        if (v.isString()) gallery.append(v.toString());
    }
    if (!bindApp_->VideoUrl.isEmpty()) gallery.insert(0, bindApp_->VideoUrl);
    if (header_) {
        header_->setGalleryData(gallery);
        header_->setIcon(bindApp_->IconUrl);
        header_->setTitle(bindApp_->Name);
        header_->setTitleEn(bindApp_->EnglishName);
    }
    if (descriptionView_) descriptionView_->setDescriptionTarget(bindApp_);
    if (commentView_) commentView_->setAppDetailInfo(bindApp_);
    if (relateView_) relateView_->setAppDetailInfo(bindApp_);

    // The first entry is always the detail's own package; loadDownloadAddress appends the extras
    // behind it.
    address_.clear();
    address_.append(QVariantMap{{QStringLiteral("Name"), QStringLiteral("普通版")},
                                {QStringLiteral("Address"), bindApp_->IpaUrl}});
    if (widgetHooks().showLeading) widgetHooks().showLeading(kLeadingAppDetail);
    // Started only after bindApp_ is set, since the address filter compares against its Version.
    loadDownloadAddress();
}

void AppDetailViewController::requestFailed(platform::HttpRequest& request) {
    Q_UNUSED(request);
    request_.reset();
    if (loadingMask_) loadingMask_->showFailedOrNot(true);
    if (header_) header_->setHidden(true);
}

void AppDetailViewController::loadDownloadAddress() {
    // addressDownloaded_ goes false until this reply or its failure arrives, blocking the download
    // button meanwhile.
    if (addRequest_) addRequest_->clearDelegatesAndCancel();
    addressDownloaded_ = false;
    addRequest_ = platform::HttpRequest::formPost(apiUrlForName(QStringLiteral("appdownloadlistbyjson.ashx")));
    addRequest_->addPostValue(QStringLiteral("id"), QString::number(appID_));
    addRequest_->setNumberOfTimesToRetryOnTimeout(3);
    QPointer<AppDetailViewController> self(this);
    // The block checks the guarded pointer because the reply may come after the controller is
    // gone.
    addRequest_->setCompletionBlock([self](platform::HttpRequest& r) {
        if (!self) return;
        const QJsonArray list = QJsonDocument::fromJson(r.responseData()).array();
        const QString version = self->bindApp_ ? self->bindApp_->Version : QString();
        for (const QJsonValue& v : list) {
            const QJsonObject o = v.toObject();
            const QJsonValue type = o.value(QStringLiteral("AppType"));
            // AppType may arrive as a string or a number; both "1" and 1 give the text "1".
            const QString typeText = type.isString() ? type.toString() : type.isDouble() ? QString::number(type.toInt()) : QString();
            const QJsonValue ver = o.value(QStringLiteral("Version"));
            // Entries of another type, without a string Version, or whose version differs from the
            // detail's are skipped.
            if (typeText != QLatin1String("1") || !ver.isString() || ver.toString() != version) continue;
            const QString url = o.value(QStringLiteral("Url")).toString();
            // Only a package on the web is offered; a store or app link is not a download.
            if (!isWebAddress(url)) continue;
            self->address_.append(QVariantMap{{QStringLiteral("Name"), o.value(QStringLiteral("BtnTxt")).toString()},
                                              {QStringLiteral("Address"), url}});
        }
        // Set on success and on failure alike, so the button then works with whatever address_
        // holds, at least the detail's own entry.
        self->addressDownloaded_ = true;
        self->addRequest_.reset();
    });
    addRequest_->setFailedBlock([self](platform::HttpRequest&) {
        if (!self) return;
        self->addressDownloaded_ = true;
        self->addRequest_.reset();
    });
    addRequest_->startAsynchronous();
}

// ---- download

QRectF AppDetailViewController::menuRect(qreal width) const {
    // view() is not const, hence the cast; it also loads the view if needed.
    const QSizeF size = const_cast<AppDetailViewController*>(this)->view()->bounds().size();
    // A width of 50 centres the strip, any other width puts it at the right edge: with a 320-wide
    // view, 50 gives x 135 and 80 gives x 240.
    return QRectF(width == 50 ? (size.width() - 50) / 2 : size.width() - width, size.height() - kMenuButtonHeight,
                  width, kMenuButtonHeight);
}

void AppDetailViewController::downloadAppButtonTapped() {
    // Until the address reply and the detail have both arrived, a tap only shows a toast.
    if (!addressDownloaded_ || !bindApp_) {
        showToast(QStringLiteral("正在获取下载地址中..."), 1000);
        return;
    }
    // With only the detail's own address there is nothing to choose, so its record is queued as
    // is.
    if (address_.size() == 1) {
        TDownloadQueue::sharedQueue().tryAddDownloadItem(LocalAppInfo::appInfoWithAppDetailInfo(*bindApp_));
        return;
    }
    QList<ui::PopupMenuItem> items;
    for (int i = 0; i < address_.size(); ++i) {
        // Each item's tag is its index in address_, which downloadAddressTapped checks and uses.
        items << ui::PopupMenuItem::item(address_.at(i).value(QStringLiteral("Name")).toString(), ui::Image(), this,
                                         [this](const ui::PopupMenuItem& item) { downloadAddressTapped(item.tag); },
                                         i, ui::TextAlignment::Center);
    }
    menu_ = ui::PopupMenu::showMenuInView(view(), menuRect(50), items);
}

void AppDetailViewController::downloadAddressTapped(int tag) {
    // The bounds check covers a tag from a menu built before address_ changed.
    if (!bindApp_ || tag < 0 || tag >= address_.size()) return;
    queue(address_.at(tag), tag);
}

void AppDetailViewController::queue(const QVariantMap& entry, int tag) {
    auto record = LocalAppInfo::appInfoWithAppDetailInfo(*bindApp_);
    // Extra addresses get their button text after the name, so name X and text Y give "X Y"; tag 0
    // keeps the name.
    if (tag > 0) record->name = QStringLiteral("%1 %2").arg(record->name, entry.value(QStringLiteral("Name")).toString());
    // The chosen address replaces the record's package address.
    record->ipaUrl = entry.value(QStringLiteral("Address")).toString();
    TDownloadQueue::sharedQueue().tryAddDownloadItem(record);
}

// ---- more menu and sharing

void AppDetailViewController::moreButtonTapped() {
    // Each tap opens the menu, or closes the one that is open.
    if (menu_ && ui::PopupMenu::currentMenu() == menu_.data()) {
        ui::PopupMenu::dismissMenu();
        menu_.clear();
        return;
    }
    QList<ui::PopupMenuItem> items;
    // Items are listed in the order given; their tags 2, 1 and 0 select the cases in
    // moreMenuItemTapped.
    const QList<QPair<QString, int>> entries{{QStringLiteral("评分"), 2}, {QStringLiteral("下载管理"), 1}, {QStringLiteral("分享"), 0}};
    for (const auto& [title, tag] : entries)
        items << ui::PopupMenuItem::item(title, ui::Image(), this,
                                         [this](const ui::PopupMenuItem& item) { moreMenuItemTapped(item.tag); }, tag,
                                         ui::TextAlignment::Center);
    // Storing the menu lets the next tap recognise it as the current one and close it.
    menu_ = ui::PopupMenu::showMenuInView(view(), menuRect(80), items);
}

void AppDetailViewController::moreMenuItemTapped(int tag) {
    switch (tag) {
        case 2:
            if (!bindApp_) {
                showToast(QStringLiteral("正在加载应用信息..."), 2000);
                return;
            }
            // Index 2 is the comment page in the container's order.
            if (header_) header_->setSelectedIndex(2);
            break;
        case 1:
            // The tab bar is shown again before the download management screen opens.
            if (widgetHooks().setTabBarVisibility) widgetHooks().setTabBarVisibility(true, true);
            if (widgetHooks().showDownloadManagement) widgetHooks().showDownloadManagement();
            // Going back one detail would show the previous app's page, not the downloads.
            closeAllDetails();
            break;
        case 0:
            if (!bindApp_) {
                showToast(QStringLiteral("正在加载应用信息..."), 2000);
                return;
            }
            shareTapped();
            break;
        default:
            break;
    }
}

void AppDetailViewController::shareTapped() {
    QList<ui::PopupMenuItem> items;
    // Tag 0 shares to one service and tag 1 to the other; shareMenuItemTapped maps any tag but 0
    // to the second.
    items << ui::PopupMenuItem::item(QStringLiteral("新浪微博"), ui::Image::named(QStringLiteral("sina_small.png")), this,
                                     [this](const ui::PopupMenuItem& item) { shareMenuItemTapped(item.tag); }, 0,
                                     ui::TextAlignment::Center);
    items << ui::PopupMenuItem::item(QStringLiteral("腾讯微博"), ui::Image::named(QStringLiteral("tencent_small.png")), this,
                                     [this](const ui::PopupMenuItem& item) { shareMenuItemTapped(item.tag); }, 1,
                                     ui::TextAlignment::Center);
    menu_ = ui::PopupMenu::showMenuInView(view(), menuRect(80), items);
}

void AppDetailViewController::shareMenuItemTapped(int tag) {
    shareApp(tag == 0 ? ShareClient::SinaWeibo : ShareClient::TencentWeibo);
}

QString AppDetailViewController::shareText(const AppDetailInfo& app) {
    // The app's name goes into the text, and the page address is built from its ID, so ID 42 gives
    // webAddress("/apps/") + "-42.html".
    return QStringLiteral("@ZidevavAZodid 我在#Yoquel游戏中心#下载了一款名叫《%1》的#iPhone#应用，快来用VudidozID手机客户端下载（")
               .arg(app.Name) +
           webAddress(QStringLiteral("/client")) + QStringLiteral("）吧，太好玩了!") + webAddress(QStringLiteral("/apps/")) +
           QStringLiteral("-%1.html").arg(long(app.ID));
}

void AppDetailViewController::shareApp(int service) {
    if (!bindApp_) return;
    ShareClient& client = ShareClient::shared();
    QPointer<AppDetailViewController> self(this);
    // An unauthorised service only gets authorised here; the user must share again to post.
    if (!client.hasAuthorized(service)) {
        client.authorize(service, [self](int state) {
            if (!self) return;
            if (state == ShareClient::AuthorizeSuccess)
                showToast(QStringLiteral("亲，授权成功，现在你可以分享了哟."), 2000);
            else if (state == ShareClient::AuthorizeFail)
                showToast(QStringLiteral("亲，微博授权失败了哟..."), 2000);
        });
        return;
    }
    showToast(QStringLiteral("正在分享应用给大家..."), 2000);
    // Only a string first image is attached; an empty list or another value attaches none.
    const QJsonValue first = bindApp_->images.isEmpty() ? QJsonValue() : bindApp_->images.first();
    const QString image = first.isString() ? first.toString() : QString();
    client.shareContent(ShareClient::content(shareText(*bindApp_), QString(), image), service,
                        [self](const platform::services::ShareResponse& response) {
                            if (!self) return;
                            showToast(response.state == ShareClient::ShareSuccess ? QStringLiteral("分享成功...")
                                                                                  : QStringLiteral("亲，分享失败了哟..."),
                                      2000);
                        });
}

// ---- tabs and the header

qreal AppDetailViewController::headerYForOffset(qreal offsetY) {
    // At the resting offset of minus the header height the header sits at 0; scrolling 30 points
    // further moves it to -30, and it never rises more than kMinHeight or drops below 0.
    return -std::min(AppDetailHeaderView::kMinHeight, std::max<qreal>(0, offsetY + AppDetailHeaderView::kHeight));
}

void AppDetailViewController::placeHeader() {
    if (!header_ || !curScrollView_) return;
    const QRectF f = header_->frame();
    // Only y changes; the header keeps its x, width and height.
    header_->setFrame(QRectF(f.x(), headerYForOffset(curScrollView_->contentOffset().y()), f.width(), f.height()));
}

void AppDetailViewController::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (scrollView == container_.data()) {
        // A swipe between the tabs puts the keyboard away. A tab change put it away as it began, and the
        // box the user taps while the tabs still slide into place keeps it.
        if (commentView_ && (container_->isDragging() || container_->isDecelerating()))
            commentView_->keyboardShouldDismiss();
        return;
    }
    // Scrolls of a hidden or background page are ignored; only the current page moves the header.
    if (scrollView == curScrollView_.data()) placeHeader();
}

void AppDetailViewController::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    // Only the paging container decides the tab; the pages' own decelerations are ignored.
    if (scrollView != container_.data() || !container_) return;
    const qreal width = container_->bounds().width();
    if (width <= 0) return;
    // With a 320-wide container at offset 640 the index is 2; the clamp keeps overscroll inside 0
    // to 2.
    const int index = std::clamp(int(std::floor(container_->contentOffset().x() / width)), 0, 2);
    selectTab(index);
    // The header is told the tab that the swipe chose.
    if (header_) header_->setSelectedIndexTin(index);
}

void AppDetailViewController::appDetailHeaderViewSelectionChanged(AppDetailHeaderView* header, int index) {
    Q_UNUSED(header);
    selectTab(index);
}

void AppDetailViewController::selectTab(int index) {
    // Indices outside the three pages are ignored.
    if (!container_ || index < 0 || index > 2) return;
    // Only the first visible page in this order is told to deselect.
    if (descriptionView_ && !descriptionView_->isHidden())
        descriptionView_->deSelect();
    else if (relateView_ && !relateView_->isHidden())
        relateView_->deSelect();
    else if (commentView_ && !commentView_->isHidden())
        commentView_->deSelect();
    ui::ScrollView* tabs[] = {descriptionView_.data(), relateView_.data(), commentView_.data()};
    curScrollView_ = tabs[index];
    const QRectF b = container_->bounds();
    container_->scrollRectToVisible(QRectF(b.width() * index, 0, b.width(), b.height()), true);
    // The comment page loads its content only when its tab is chosen.
    if (index == 2 && commentView_) commentView_->firstLoad();
    if (commentView_) commentView_->keyboardShouldDismiss();
    QPointer<AppDetailViewController> self(this);
    // The header eases over 0.2 seconds to the position the new page's offset gives.
    ui::animate(0.2, [self] {
        if (self) self->placeHeader();
    });
}

void AppDetailViewController::AppDetailCommentStateChanged(bool editing) { Q_UNUSED(editing); }

void AppDetailViewController::appDetailHeaderViewShouldShowImageGallery(AppDetailHeaderView* header,
                                                                        const QList<UIGalleryPicture>& pictures,
                                                                        int currentIndex) {
    Q_UNUSED(header);
    if (commentView_) commentView_->keyboardShouldDismiss();
    ui::Window* window = ui::Application::shared().keyWindow();
    if (!window) return;
    // The gallery covers the whole screen on the key window, above the detail's stack.
    auto* gallery = new UIMTGalleryView(QRectF(QPointF(0, 0), ui::Window::mainScreenSize()));
    gallery->setGalleryItems(pictures, currentIndex);
    window->addSubview(gallery);
    // The transition's end shows the status bar again.
    addGalleryTransition([](bool) { ui::Application::shared().setStatusBarHidden(false, false); });
}

void AppDetailViewController::appDetailHeaderViewShouldPlayVideo(AppDetailHeaderView* header, const QString& videoUrl) {
    Q_UNUSED(header);
    media::presentMoviePlayerViewController(this, new AppDetailVideoPlayerController(QUrl(videoUrl)));
}

// ---- closing

void AppDetailViewController::removeFromWindow() {
    ui::NavigationController* nav = navigationController();
    // Pushed on a stack of its own caller: going back is a pop, the stack stays.
    if (nav && nav->viewControllers().size() > 1 && nav->topViewController() == this) {
        if (menu_) ui::PopupMenu::dismissMenu();
        nav->popViewController(true);
        return;
    }
    // Otherwise the whole stack is dismissed.
    dismissStack();
}

void AppDetailViewController::dismissStack() {
    if (menu_) ui::PopupMenu::dismissMenu();
    ui::NavigationController* nav = navigationController();
    if (!nav) {
        dismissViewController(true);
        return;
    }
    // Without a navigation controller the controller dismisses itself; with one, the stack is
    // dismissed and its view fades out over 0.3 seconds.
    nav->dismissViewController(true);
    QPointer<ui::View> navView(nav->view());
    ui::animate(0.3, [navView] {
        if (navView) navView->setAlpha(0);
    });
}

void AppDetailViewController::closeAllDetails() {
    ui::NavigationController* nav = navigationController();
    // Only a presented stack holds details pushed on each other; on a caller's own stack going back
    // stays a pop.
    if (nav && !nav->presentingViewController()) {
        removeFromWindow();
        return;
    }
    // A presented stack is dismissed with every detail on it.
    dismissStack();
}

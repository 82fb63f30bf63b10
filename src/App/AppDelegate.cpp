#include "App/AppDelegate.h"

#include <QUrl>

#include "App/ApplicationWindow.h"
#include "App/LeadingHelper.h"
#include "App/MasterViewController.h"
#include "App/ScreenProtectView.h"
#include "App/ShellAppearance.h"
#include "App/ShellImages.h"
#include "App/UIBottomNavigationController.h"
#include "Download/LocalAppInfo.h"
#include "Download/TApplicationManager.h"
#include "Download/TLocalAppManager.h"
#include "Download/VersionCompare.h"
#include "Model/XmlDocument.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Services/Ui/ShareClient.h"
#include "Platform/Ui/WebView.h"
#include "Service/ApiRequests.h"
#include "Service/AppGlobal.h"
#include "Service/AppSetting.h"
#include "Service/HintBubble.h"
#include "Service/NetworkState.h"
#include "Service/SharedFunctions.h"
#include "UI/Category/CategoryRoutes.h"
#include "UI/Detail/DetailRoutes.h"
#include "UI/Lottery/LotteryScreens.h"
#include "UI/News/NewsRoutes.h"
#include "UI/Search/SearchRoutes.h"
#include "UI/Widgets/ToastView.h"
#include "UI/Widgets/WidgetHooks.h"

namespace {

AppDelegate*& sharedSlot() {
    static AppDelegate* delegate = nullptr;
    return delegate;
}

std::shared_ptr<LocalAppInfo> asApp(const std::shared_ptr<TDownloadItem>& item) {
    return std::dynamic_pointer_cast<LocalAppInfo>(item);
}

QString appName(const std::shared_ptr<TDownloadItem>& item) {
    const auto app = asApp(item);
    return app ? app->name : QString();
}

bool openWithSystem(const QString& link) { return ui::Application::shared().openURL(QUrl(link)); }

}  // namespace

AppDelegate::AppDelegate() {
    YOQUEL_ASSERT_MAIN_THREAD();
    // The database set-up reads and resets the guide flags through these.
    LeadingHelper::installServiceHooks();
    // Toasts are queued by the services; only the widgets can draw them.
    installToastPresenter();
    // Screens move and measure the tab bar and offer guides through the widgets, which cannot see the shell.
    widgetHooks().setTabBarVisibility = [](bool visible, bool animated) {
        if (MasterViewController* master = MasterViewController::sharedMasterViewController())
            master->setTabBarVisibility(visible, animated);
    };
    widgetHooks().showTabBarFor = [](ui::ViewController* screen, bool animated) {
        if (MasterViewController* master = MasterViewController::sharedMasterViewController())
            master->showTabBarFor(screen, animated);
    };
    widgetHooks().tabBarHeight = [] { return MasterViewController::masterTabBarHeight(); };
    widgetHooks().showLeading = [](int type) { LeadingHelper::showLeadingWithType(type); };
    widgetHooks().showDownloadManagement = [] {
        if (MasterViewController* master = MasterViewController::sharedMasterViewController())
            master->showDownloadManagement();
    };
    widgetHooks().masterViewController = []() -> ui::ViewController* {
        return MasterViewController::sharedMasterViewController();
    };
    widgetHooks().makeBottomNavigationController = [](ui::ViewController* root) -> ui::NavigationController* {
        return new UIBottomNavigationController(root);
    };
    // Screen libraries open each other's screens through routes (UI/Widgets/ScreenRoutes.h); each installs
    // the routes to its own screens here.
    installDetailRoutes();
    installCategoryRoutes();
    installSearchRoutes();
    installNewsRoutes();
    // The Wi-Fi-only rule also holds for downloads already running when the network or the setting
    // changes, and lets those it held go on once it allows them.
    networkObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(NetworkState::kStateChangedNotification),
        [this](const platform::Notification&) { startRuleChanged(); });
    onlyWifiObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(AppSetting::kOnlyWifiChangedNotification),
        [this](const platform::Notification&) { startRuleChanged(); });
}

AppDelegate::~AppDelegate() {
    if (upgradeRequest_) upgradeRequest_->clearDelegatesAndCancel();
    if (sharedSlot() == this) sharedSlot() = nullptr;
}

AppDelegate* AppDelegate::sharedDelegate() { return sharedSlot(); }

ApplicationWindow* AppDelegate::window() const { return ApplicationWindow::sharedWindow(); }

MasterViewController* AppDelegate::viewController() const { return viewController_.data(); }

// ---- launch

bool AppDelegate::didFinishLaunching(const QVariantMap& launchOptions) {
    Q_UNUSED(launchOptions);
    ui::Application::shared().setStatusBarHidden(false);
    sharedSlot() = this;
    // Before the restore: the saved rows are parsed through this delegate.
    TDownloadQueue::sharedQueue().setDelegate(this);
    AppGlobal::initAppEnvironment();
    TDownloadQueue::sharedQueue().loadDownloadingState();
    TLocalAppManager::sharedManager().loadApplicationState();
    customAppUI();
    // The launch screen may present the lottery; its screens present from the tab window's root.
    installLotteryScreens([] { return MasterViewController::sharedMasterViewController(); });
    ApplicationWindow* window = ApplicationWindow::sharedWindow();
    auto* loading = new LoadingViewController();
    loading->setDelegate(this);
    window->setRootViewController(loading);
    window->makeKeyAndVisible();
    NetworkState::sharedState().startDeamon();
    return true;
}

void AppDelegate::customAppUI() {
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::BlackTranslucent, true);
    shell_appearance::NavigationLook look;
    look.background = packageImage(QStringLiteral("app_navigation_bg"));
    look.titleColor = colorFromHexString(QStringLiteral("FE8900"));
    look.buttonBackground = packageImage(QStringLiteral("app_navigation_btn_bg"));
    shell_appearance::setNavigationLook(look);
}

void AppDelegate::systemDidLoading() {
    // The launch screen calls this once per check; a second call must not build a second root or start
    // the reports, the checks and the saver again.
    if (systemLoaded_) return;
    systemLoaded_ = true;

    auto* master = new MasterViewController();
    viewController_ = master;
    window()->setRootViewController(master);

    initWeiboKey();
    AppGlobal::getUserInfo();
    AppGlobal::getActivities();
    AppGlobal::resetUseTime();
    if (upgradeRequest_) upgradeRequest_->clearDelegatesAndCancel();
    upgradeRequest_ = AppGlobal::checkAppUpgrade(this);
    AppGlobal::setBackground(false);
    TApplicationManager::sharedManager().installedApplications(true, nullptr);
    ScreenProtectView::sharedProtectView()->startProctect();
    // The web engine takes the main thread for a while when it starts (seconds on a busy machine). Left to
    // the first article, that stall would hold the tap that opens it; it starts once the launch is over and
    // no list moves instead.
    webEngineStart_.start(kWebEngineStartMs, false, [] { ui::WebView::startEngine(); }, platform::RunLoopMode::Default);
}

void AppDelegate::initWeiboKey() {
    using platform::services::ShareClient;
    ShareClient& client = ShareClient::shared();
    client.registerApp(platform::build::shareAppKey());
    client.connectSinaWeibo(platform::build::sinaAppKey(), platform::build::sinaAppSecret(),
                            platform::build::sinaRedirectUri());
    client.connectTencentWeibo(platform::build::tencentAppKey(), platform::build::tencentAppSecret(),
                               platform::build::tencentRedirectUri());
}

// ---- life cycle

void AppDelegate::saveStates() {
    TDownloadQueue::sharedQueue().saveDownloadingState();
    TLocalAppManager::sharedManager().saveApplicationState();
}

void AppDelegate::didEnterBackground() {
    AppGlobal::setBackground(true);
    ScreenProtectView::sharedProtectView()->dismissProtect();
    saveStates();
    // The background task: when the system's grace time runs out, the states are saved once more, so
    // downloads that kept running in the meantime are not lost when the process is suspended.
    backgroundTask_.start(kBackgroundTaskMs, false, [this] { saveStates(); }, platform::RunLoopMode::Common);
    AppGlobal::sendUseTime();
}

void AppDelegate::didBecomeActive() {
    backgroundTask_.invalidate();
    AppGlobal::setBackground(false);
    AppGlobal::resetUseTime();
    TApplicationManager::sharedManager().installedApplications(true, nullptr);
}

void AppDelegate::willTerminate() {
    backgroundTask_.invalidate();
    saveStates();
    // The rows queued by a pause, a hold or an installation's end are on the disk before the process ends,
    // whether or not the save above wrote a row after them.
    LocalAppInfo::waitForRowWrites();
}

// ---- the download queue's questions

std::shared_ptr<TDownloadItem> AppDelegate::parseDownloadItem(TDownloadQueue& queue, SQLite::Statement& row) {
    Q_UNUSED(queue);
    return LocalAppInfo::initWithRow(row);
}

bool AppDelegate::isItemDownloaded(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) {
    Q_UNUSED(queue);
    const auto app = asApp(item);
    return app && TLocalAppManager::sharedManager().isAppDownloaded(app);
}

void AppDelegate::downloadItemComplete(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) {
    Q_UNUSED(queue);
    const auto app = asApp(item);
    if (!app) return;
    showToast(QStringLiteral("%1 下载完成...").arg(app->name), 1000);
    app->status = LocalAppInfo::Status::NotInstalled;
    // One transaction moves the row: a crash or a failed write leaves the package listed in one table,
    // never in both or neither, and the main thread waits for one commit instead of two.
    if (TLocalAppManager::sharedManager().saveDownloadedApp(app, false, false)) {
        app->moveToDownloadedState();
    } else {
        app->downloadComplete();
    }
    TLocalAppManager::sharedManager().installApp(app);
}

void AppDelegate::addDownloadItemSucceed(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) {
    Q_UNUSED(queue);
    const auto app = asApp(item);
    if (!app) return;
    showToast(QStringLiteral("%1 已添加到下载队列...").arg(app->name), 1000);
    AppGlobal::sendDownloadCount(app->ID, QString());
    app->saveDownloadingState();
}

void AppDelegate::addDownloadItemFailed(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item,
                                        int errorCode) {
    Q_UNUSED(queue);
    if (errorCode == TDownloadQueue::kErrorAlreadyDownloaded) {
        const std::shared_ptr<TDownloadItem> keep = item;   // held until the alert is answered
        auto* alert = new ui::AlertView(
            QStringLiteral("Yoquel游戏中心"), QStringLiteral("%1 已下载，是否重新下载?").arg(appName(item)),
            ui::AlertButtonItem{QStringLiteral("取消"), {}},
            {ui::AlertButtonItem{QStringLiteral("确定"),
                                 [keep] { TDownloadQueue::sharedQueue().tryAddDownloadItemWithOutCheck(keep); }}});
        alert->show();
        if (!alert->isVisible()) delete alert;
    } else if (errorCode == TDownloadQueue::kErrorAlreadyQueued) {
        showToast(QStringLiteral("%1 正在下载...").arg(appName(item)), 1000);
    }
}

void AppDelegate::removeDownloadedItem(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) {
    Q_UNUSED(queue);
    if (const auto app = asApp(item)) TLocalAppManager::sharedManager().removeDownloadedApp(app);
}

QString AppDelegate::desktopInstallLink(std::int32_t appId) {
    return QString::fromLatin1(kInstallLinkPrefix) + QStringLiteral("http://") + platform::build::webHost() +
           QStringLiteral("/api/%1--iphone.plist").arg(appId);
}

QString AppDelegate::upgradeInstallLink() {
    return QString::fromLatin1(kInstallLinkPrefix) + apiUrlStringForName(QStringLiteral("Upgrade.aspx"));
}

bool AppDelegate::willAddItemDownload(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) {
    Q_UNUSED(queue);
    if (!AppSetting::sharedSetting().getDesktopInstall()) return true;
    const auto app = asApp(item);
    // The system's installer takes it from here (and asks the user first); the queue stops.
    if (app) openWithSystem(desktopInstallLink(app->ID));
    return false;
}

bool AppDelegate::canStartNewDownlaod(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) {
    Q_UNUSED(queue);
    Q_UNUSED(item);
    if (!AppSetting::sharedSetting().getOnlyWifi()) return true;
    const NetworkState& network = NetworkState::sharedState();
    // The restore at launch runs before the monitor has been read: those downloads start, and the rule
    // holds them back once the network is known to be no Wi-Fi.
    if (!network.isNetworkStateKnown()) return true;
    return network.isWifiAvailable();
}

void AppDelegate::startRuleChanged() {
    TDownloadQueue::sharedQueue().startRuleChanged();
}

// ---- the self-upgrade offer

void AppDelegate::requestFinished(platform::HttpRequest& request) {
    upgradeRequest_.reset();
    const QString reply = request.responseString();
    if (reply.isEmpty()) return;
    const QString running = platform::build::bundleVersion();
    const XmlDocument document = XmlDocument::fromData(request.responseData());
    if (document.isNull()) return;
    const auto current = document.selectNodes(QStringLiteral("//functional/AppInfo/CurrentVersion"));
    const auto update = document.selectNodes(QStringLiteral("//functional/AppInfo/UpdateInfo"));
    if (current.empty()) return;
    const QString serverVersion = current.front().text();
    if (serverVersion.isEmpty() || compareVersion(serverVersion, running) <= 0) return;
    const QString notes = update.empty() ? QString() : update.front().text();
    auto* alert = new ui::AlertView(QStringLiteral("ZaridivIZirir"), QStringLiteral("有新版本啦，升级吧，亲\n%1").arg(notes),
                                    this, QStringLiteral("取消"), {QStringLiteral("更新")});
    alert->show();
    if (!alert->isVisible()) {
        delete alert;
        return;
    }
    upgradeAlert_ = alert;
}

void AppDelegate::requestFailed(platform::HttpRequest& request) {
    Q_UNUSED(request);
    upgradeRequest_.reset();
}

void AppDelegate::clickedButtonAtIndex(ui::AlertView* alertView, int buttonIndex) {
    Q_UNUSED(alertView);
    if (buttonIndex == 0) return;
    // Through the system's installer, which asks before it installs anything.
    openWithSystem(upgradeInstallLink());
}

#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "App/LoadingViewController.h"
#include "Download/TDownloadQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Application.h"

class ApplicationWindow;
class MasterViewController;

// The application delegate: the start-up in two steps (launch, then systemDidLoading when the launch
// screen's check is over), the life cycle, every answer the download queue asks of it, and the offer of
// the client's own upgrade. Main thread.
class AppDelegate : public ui::ApplicationDelegate,
                    public TDownloadQueueDelegate,
                    public LoadingViewControllerDelegate,
                    public platform::HttpRequestDelegate,
                    public ui::AlertViewDelegate {
public:
    // The system's over-the-air installer takes links of this form.
    static constexpr const char* kInstallLinkPrefix = "itms-services://?action=download-manifest&url=";
    // A background task's time before it expires and the states are saved once more.
    static constexpr std::int64_t kBackgroundTaskMs = 600 * 1000;
    // From the tab window to the web engine's start, while the home lists fill.
    static constexpr std::int64_t kWebEngineStartMs = 3000;

    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Set at the very start of the launch.
    static AppDelegate* sharedDelegate();

    ApplicationWindow* window() const;
    MasterViewController* viewController() const;

    // ---- life cycle (ui::ApplicationDelegate)
    bool didFinishLaunching(const QVariantMap& launchOptions) override;
    void didEnterBackground() override;
    void didBecomeActive() override;
    void willTerminate() override;

    // ---- start-up
    // Second step; runs once, however often it is called.
    void systemDidLoading() override;
    bool hasSystemLoaded() const { return systemLoaded_; }
    void initWeiboKey();
    void customAppUI();

    // ---- TDownloadQueueDelegate
    std::shared_ptr<TDownloadItem> parseDownloadItem(TDownloadQueue& queue, SQLite::Statement& row) override;
    bool isItemDownloaded(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) override;
    void downloadItemComplete(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) override;
    void addDownloadItemSucceed(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) override;
    void addDownloadItemFailed(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item,
                               int errorCode) override;
    void removeDownloadedItem(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) override;
    bool willAddItemDownload(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) override;
    bool canStartNewDownlaod(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) override;

    // The install-manifest link of a catalogue app: the portal's web host, "/api/<ID>--iphone.plist".
    static QString desktopInstallLink(std::int32_t appId);
    // The link of the client's own upgrade ("Upgrade.aspx" on the API host).
    static QString upgradeInstallLink();

    // ---- the self-upgrade check (platform::HttpRequestDelegate, ui::AlertViewDelegate)
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;
    void clickedButtonAtIndex(ui::AlertView* alertView, int buttonIndex) override;
    // The upgrade offer on screen, or absent.
    ui::AlertView* upgradeAlert() const { return upgradeAlert_.data(); }

private:
    // The network became known or changed, or the Wi-Fi-only setting changed: the queue applies the
    // rule again.
    void startRuleChanged();
    void saveStates();

    QPointer<MasterViewController> viewController_;
    bool systemLoaded_ = false;
    std::shared_ptr<platform::HttpRequest> upgradeRequest_;
    QPointer<ui::AlertView> upgradeAlert_;
    platform::NotificationObserver networkObserver_;
    platform::NotificationObserver onlyWifiObserver_;
    platform::Timer backgroundTask_;
    platform::Timer webEngineStart_;
};

// The application delegate's answers to the download queue: refusals, the desktop-install route, the
// Wi-Fi-only rule (also for downloads already running) and a finished download.
#include <gtest/gtest.h>

#include <map>

#include "App/AppDelegate.h"
#include "Platform/Core/BuildSettings.h"
#include "ShellTestSupport.h"
#include "support/DatabaseLock.h"

namespace {

using namespace shelltest;
using platform::NetworkStatus;
using platform::services::OverTheAirInstaller;
using testsupport::waitUntil;

class DelegateTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        prepareDatabase();
        shownWindow();
        TDownloadQueue::sharedQueue().setDelegate(&delegate);
    }
    TDownloadQueue& queue() { return TDownloadQueue::sharedQueue(); }

    AppDelegate delegate;
};

TEST_F(DelegateTest, AppQueuedTwiceIsToldItIsDownloading) {
    holdDownloads();
    auto a = app(11, QStringLiteral("http://127.0.0.1:9/11.ipa"));
    queue().tryAddDownloadItem(a);
    EXPECT_TRUE(toastShown(QStringLiteral("游戏11 已添加到下载队列...")));
    EXPECT_EQ(rowCount("DownloadingCache", a->bundleID), 1);
    EXPECT_EQ(a->status, LocalAppInfo::Status::DownloadPaused) << "Wi-Fi only on mobile data";

    queue().tryAddDownloadItem(app(11, a->ipaUrl));
    EXPECT_TRUE(toastShown(QStringLiteral("游戏11 正在下载...")));
    EXPECT_EQ(queue().downloadingItems().size(), 1u);
    EXPECT_EQ(topAlert(), nullptr);
}

TEST_F(DelegateTest, DownloadedAppIsOfferedAgain) {
    holdDownloads();
    auto a = app(12, QStringLiteral("http://127.0.0.1:9/12.ipa"));
    TLocalAppManager::sharedManager().saveDownloadedApp(a);

    queue().tryAddDownloadItem(app(12, a->ipaUrl));
    ui::AlertView* alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Yoquel游戏中心"));
    EXPECT_EQ(alert->message(), QStringLiteral("游戏12 已下载，是否重新下载?"));
    ASSERT_TRUE(tapAlertButton(alert, 0));   // 取消
    EXPECT_TRUE(queue().downloadingItems().empty());
    EXPECT_TRUE(TLocalAppManager::sharedManager().isAppDownloaded(a));

    testsupport::spinFor(400);
    queue().tryAddDownloadItem(app(12, a->ipaUrl));
    ASSERT_TRUE(waitUntil([&] { return topAlert() != nullptr; }));
    testsupport::spinFor(400);
    ASSERT_TRUE(tapAlertButton(topAlert(), 1));   // 确定
    EXPECT_EQ(queue().downloadingItems().size(), 1u);
    EXPECT_FALSE(TLocalAppManager::sharedManager().isAppDownloaded(a));
}

TEST_F(DelegateTest, DesktopInstallGoesThroughTheInstallerOnly) {
    AppSetting::sharedSetting().setDesktopInstall(true);
    auto a = app(1091, QStringLiteral("http://127.0.0.1:9/1091.ipa"));
    queue().tryAddDownloadItem(a);

    EXPECT_TRUE(queue().downloadingItems().empty());
    EXPECT_EQ(rowCount("DownloadingCache", a->bundleID), 0);
    EXPECT_TRUE(HintBubble::queue().isEmpty()) << "nothing is toasted";
    OverTheAirInstaller& installer = OverTheAirInstaller::shared();
    EXPECT_EQ(installer.stage(), OverTheAirInstaller::Stage::Asking) << "the user is asked first";
    EXPECT_EQ(installer.currentManifestUrl(),
              QUrl(QStringLiteral("http://%1/api/1091--iphone.plist").arg(platform::build::webHost())));
    EXPECT_EQ(platform::services::standin_control::callCount("install"), 0);
}

TEST_F(DelegateTest, WifiOnlyRuleDecidesWhetherADownloadMayStart) {
    struct Case {
        bool onlyWifi;
        NetworkStatus network;
        bool read;  // the monitor has been read (the launch reads it after the restore)
        bool mayStart;
    };
    const Case cases[] = {
        {false, NetworkStatus::ReachableViaWWAN, true, true},
        {false, NetworkStatus::ReachableViaWiFi, true, true},
        {true, NetworkStatus::ReachableViaWiFi, true, true},
        {true, NetworkStatus::ReachableViaWWAN, true, false},
        {true, NetworkStatus::NotReachable, true, false},
        {true, NetworkStatus::ReachableViaWWAN, false, true},
        {true, NetworkStatus::NotReachable, false, true},
    };
    for (const Case& c : cases) {
        NetworkState::discardSharedState();
        AppSetting::sharedSetting().setOnlyWifi(c.onlyWifi);
        platform::Reachability::shared().setOverride(c.network);
        if (c.read) NetworkState::sharedState().startDeamon();
        EXPECT_EQ(delegate.canStartNewDownlaod(queue(), nullptr), c.mayStart)
            << c.onlyWifi << " " << platform::Reachability::statusName(c.network).toStdString() << " read "
            << c.read;
    }
}

// A launch on mobile data with Wi-Fi only on: what was downloading or waiting starts while the network is
// not known yet, is held once it is known, and goes on by itself when Wi-Fi comes; the user's pause stays.
TEST_F(DelegateTest, DownloadsHeldByTheWifiOnlyRuleGoOnWhenWifiComesTheUsersPausesStay) {
    useManualClock();
    SilentServer server;
    using S = LocalAppInfo::Status;
    AppSetting::sharedSetting().setOnlyWifi(true);
    const std::pair<int, S> saved[] = {
        {41, S::Downloading}, {42, S::WaitingDownload}, {43, S::DownloadPaused}};
    for (const auto& [id, status] : saved) {
        auto a = app(id, server.url(id));
        a->status = status;
        a->saveDownloadingState();
    }
    NetworkState::discardSharedState();
    platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWWAN);

    queue().loadDownloadingState();
    std::map<int, std::shared_ptr<TDownloadQueueItem>> t;
    for (const auto& transfer : queue().queueItems())
        t[std::static_pointer_cast<LocalAppInfo>(transfer->targetDownloadItem())->ID] = transfer;
    ASSERT_EQ(t.size(), 3u);
    EXPECT_TRUE(t[41]->isDownloading() && t[42]->isDownloading()) << "the network is not known yet";
    EXPECT_EQ(t[43]->status(), TransferState::Paused);

    NetworkState::sharedState().startDeamon();  // the launch reads the monitor: mobile data
    for (int id : {41, 42}) {
        EXPECT_EQ(t[id]->status(), TransferState::Paused) << id;
        EXPECT_TRUE(t[id]->isHeld()) << id;
    }
    EXPECT_FALSE(t[43]->isHeld()) << "the user paused it";
    auto added = app(44, server.url(44));
    queue().tryAddDownloadItem(added);
    const auto t44 = queue().queryDownloadingItem(added);
    ASSERT_TRUE(t44);
    EXPECT_TRUE(t44->isHeld()) << "added on mobile data";

    platform::Reachability::shared().setOverride(NetworkStatus::NotReachable);
    EXPECT_EQ(queue().currentDownloadingCount(), 0);

    platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
    EXPECT_TRUE(t[41]->isDownloading() && t[42]->isDownloading());
    EXPECT_EQ(t44->status(), TransferState::Waiting) << "two run; it waits for a place";
    EXPECT_EQ(t[43]->status(), TransferState::Paused) << "the user's pause outlasts the network";
    queue().cancel(t[41]->targetDownloadItem());
    EXPECT_TRUE(t44->isDownloading()) << "the freed place goes to the one that was held";
    EXPECT_EQ(t[43]->status(), TransferState::Paused);
}

// Held on mobile data and saved by a quit: the next start queues it again, holds it while on mobile data
// and lets it go on on Wi-Fi; the user's pause, stored with the same status, stays paused.
// A quit (the window closed, the menu, SIGTERM: each ends in terminate) leaves every queued row write on
// the disk, also one that meets another connection's lock and one no listed record would write again.
TEST_F(DelegateTest, RowsQueuedBeforeTheQuitAreOnTheDiskWhenItReturns) {
    ui::Application::shared().setDelegate(&delegate);
    auto paused = app(61, QStringLiteral("http://127.0.0.1:9/61.ipa"));
    paused->status = LocalAppInfo::Status::DownloadPaused;
    auto installed = app(62, QStringLiteral("http://127.0.0.1:9/62.ipa"));
    installed->status = LocalAppInfo::Status::Installed;
    {
        testsupport::DatabaseLock lock("BEGIN IMMEDIATE");
        paused->storeDownloadingState();
        installed->storeDownloadedState();
        lock.actWhileHeld([] { ui::Application::shared().terminate(); });
    }
    // Read as the next start would, without waiting for the row writer.
    SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
    const auto status = [&db](const char* table, const QString& bundleId) {
        SQLite::Statement q(db, std::string("select status from ") + table + " where bundleID = ?");
        q.bind(1, bundleId.toStdString());
        return q.executeStep() ? q.getColumn(0).getInt() : -1;
    };
    EXPECT_EQ(status("DownloadingCache", paused->bundleID), int(LocalAppInfo::Status::DownloadPaused));
    EXPECT_EQ(status("DownloadedCache", installed->bundleID), int(LocalAppInfo::Status::Installed));
}

TEST_F(DelegateTest, ADownloadHeldAtTheQuitIsHeldAgainAfterTheRestartAndGoesOnWhenTheRuleAllows) {
    useManualClock();
    SilentServer server;
    for (const NetworkStatus restartOn : {NetworkStatus::ReachableViaWiFi, NetworkStatus::ReachableViaWWAN}) {
        SCOPED_TRACE(platform::Reachability::statusName(restartOn).toStdString());
        platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
        auto held = app(51, server.url(51));
        auto paused = app(52, server.url(52));
        queue().tryAddDownloadItem(held);
        queue().tryAddDownloadItem(paused);
        ASSERT_TRUE(held->isDownloading() && paused->isDownloading());
        queue().pause(paused);
        platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWWAN);
        ASSERT_TRUE(queue().queryDownloadingItem(held)->isHeld());
        delegate.willTerminate();

        // ---- the next start: a new queue restores the rows before the network is read
        TDownloadQueue::discardSharedQueue();
        NetworkState::discardSharedState();
        platform::Reachability::shared().setOverride(restartOn);
        queue().setDelegate(&delegate);
        queue().loadDownloadingState();
        ASSERT_EQ(queue().queueItems().size(), 2u);
        const auto heldAgain = queue().queryDownloadingItem(held);
        const auto pausedAgain = queue().queryDownloadingItem(paused);
        ASSERT_TRUE(heldAgain && pausedAgain);
        // Queued again as a waiting row is (the network is not known yet), the user's pause not.
        EXPECT_TRUE(heldAgain->isDownloading()) << "the held download was taken for the user's pause";
        EXPECT_EQ(pausedAgain->status(), TransferState::Paused);
        NetworkState::sharedState().startDeamon();
        if (restartOn == NetworkStatus::ReachableViaWWAN) {
            EXPECT_TRUE(heldAgain->isHeld()) << "still mobile data";
            platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
        }
        EXPECT_TRUE(heldAgain->isDownloading()) << "the held download does not go on";
        EXPECT_EQ(pausedAgain->status(), TransferState::Paused) << "the user's pause did not stay";
        queue().cancelAll();
    }
}

// The settings switch applies the rule at once: off lets the held downloads go on, two at a time, and on
// holds the running ones while on mobile data. The user's pause stays through both.
TEST_F(DelegateTest, TheWifiOnlySettingAppliesToQueuedDownloadsAtOnce) {
    useManualClock();
    SilentServer server;
    holdDownloads();
    std::map<int, std::shared_ptr<TDownloadQueueItem>> t;
    for (int id : {61, 62, 63, 64}) {
        auto a = app(id, server.url(id));
        queue().tryAddDownloadItem(a);
        t[id] = queue().queryDownloadingItem(a);
        ASSERT_TRUE(t[id] && t[id]->isHeld()) << id;
    }
    queue().pause(t[62]->targetDownloadItem());
    ASSERT_FALSE(t[62]->isHeld());

    AppSetting::sharedSetting().setOnlyWifi(false);
    EXPECT_TRUE(t[61]->isDownloading() && t[63]->isDownloading()) << "the held ones go on, two of them";
    EXPECT_EQ(t[64]->status(), TransferState::Waiting) << "the third waits for a place";
    EXPECT_EQ(t[62]->status(), TransferState::Paused) << "the user's pause";
    auto added = app(65, server.url(65));
    queue().tryAddDownloadItem(added);
    EXPECT_EQ(queue().queryDownloadingItem(added)->status(), TransferState::Waiting)
        << "a new download goes after those that were held";
    queue().cancel(t[61]->targetDownloadItem());
    EXPECT_TRUE(t[64]->isDownloading()) << "the freed place goes to the one released first";

    AppSetting::sharedSetting().setOnlyWifi(true);
    EXPECT_EQ(queue().currentDownloadingCount(), 0) << "a download runs on mobile data";
    for (int id : {63, 64}) EXPECT_TRUE(t[id]->isHeld()) << id;
    EXPECT_TRUE(queue().queryDownloadingItem(added)->isHeld());
    EXPECT_EQ(t[62]->status(), TransferState::Paused);
    EXPECT_FALSE(t[62]->isHeld());
}

TEST_F(DelegateTest, RunningDownloadsPauseWhenWifiOnlyMeetsMobileData) {
    SilentServer server;
    NetworkState::sharedState().startDeamon();
    for (bool onlyWifi : {false, true}) {
        AppSetting::sharedSetting().setOnlyWifi(onlyWifi);
        platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
        auto a = app(onlyWifi ? 21 : 20, server.url(onlyWifi ? 21 : 20));
        queue().tryAddDownloadItem(a);
        ASSERT_TRUE(a->isDownloading());
        platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWWAN);
        EXPECT_EQ(a->isDownloading(), !onlyWifi) << "Wi-Fi only: " << onlyWifi;
        queue().cancelAll();
    }
}

TEST_F(DelegateTest, FinishedDownloadIsListedBeforeItsQueueRowGoesThenInstalled) {
    holdDownloads();
    auto a = app(30, QStringLiteral("http://127.0.0.1:9/30.ipa"));
    a->saveDownloadingState();
    // Records, at the moment the downloading row is deleted, whether the downloaded row exists already.
    execute("create table deleteOrder (downloadedRows integer)");
    execute("create trigger watchDelete after delete on DownloadingCache begin insert into deleteOrder "
            "select count(*) from DownloadedCache where bundleID = old.bundleID; end");

    delegate.downloadItemComplete(queue(), a);

    EXPECT_EQ(rowCount("DownloadingCache", a->bundleID), 0);
    EXPECT_EQ(rowCount("DownloadedCache", a->bundleID), 1);
    {
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "select downloadedRows from deleteOrder");
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getInt(), 1);
    }
    EXPECT_TRUE(toastShown(QStringLiteral("游戏30 下载完成...")));
    EXPECT_TRUE(TLocalAppManager::sharedManager().isAppDownloaded(a));
    EXPECT_TRUE(waitUntil([&] { return platform::services::standin_control::callCount("install") > 0 ||
                                       a->status == LocalAppInfo::Status::Failed; }, 20000))
        << "the package is handed to the installer";
}

TEST_F(DelegateTest, AFinishedDownloadWhoseRowCannotBeWrittenKeepsItsQueueRow) {
    holdDownloads();
    auto a = app(31, QStringLiteral("http://127.0.0.1:9/31.ipa"));
    a->saveDownloadingState();
    // A write that fails as a full disk would.
    execute("create trigger refuse before insert on DownloadedCache begin select raise(abort, 'full'); end");

    delegate.downloadItemComplete(queue(), a);

    EXPECT_EQ(rowCount("DownloadedCache", a->bundleID), 0);
    EXPECT_EQ(rowCount("DownloadingCache", a->bundleID), 1) << "the package stays listed somewhere";
    queue().cancelAll();
}

}  // namespace

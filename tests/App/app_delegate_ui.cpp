// The application delegate's answers to the download queue: refusals, the desktop-install route, the
// Wi-Fi-only rule (also for downloads already running) and a finished download.
#include <gtest/gtest.h>

#include "App/AppDelegate.h"
#include "Platform/Core/BuildSettings.h"
#include "ShellTestSupport.h"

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
        bool mayStart;
    };
    const Case cases[] = {
        {false, NetworkStatus::ReachableViaWWAN, true},   {false, NetworkStatus::ReachableViaWiFi, true},
        {true, NetworkStatus::ReachableViaWiFi, true},    {true, NetworkStatus::ReachableViaWWAN, false},
        {true, NetworkStatus::NotReachable, false},
    };
    NetworkState::sharedState().startDeamon();
    for (const Case& c : cases) {
        AppSetting::sharedSetting().setOnlyWifi(c.onlyWifi);
        platform::Reachability::shared().setOverride(c.network);
        EXPECT_EQ(delegate.canStartNewDownlaod(queue(), nullptr), c.mayStart)
            << c.onlyWifi << " " << platform::Reachability::statusName(c.network).toStdString();
    }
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

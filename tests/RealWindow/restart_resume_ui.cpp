// A restart in a real window: a download started by taps through the X server is running when the client
// quits; the next start resumes it by itself, asking the portal for the rest from the bytes on disk, with
// Wi-Fi only on (the default). Held: the download is held when the window's network menu (its shortcut,
// through the X server) switches to 2G/3G and is still held when the client quits; the next start, on
// Wi-Fi, lets it go on by itself from its bytes on disk.
//
// The stand-in catalogue's 快速音乐 is among the home screen's new arrivals.
#include "App/MasterViewController.h"
#include "App/WindowMenu.h"
#include "Download/LocalAppInfo.h"
#include "Download/TDownloadQueue.h"
#include "Platform/Net/Reachability.h"
#include "RealWindow/support/RealWindowTest.h"
#include "Service/AppSetting.h"
#include "support/DownloadSteps.h"
#include "support/ScreenCheck.h"

namespace {

using platform::NetworkStatus;
using platform::Reachability;
using testsupport::waitUntil;

const QString kApp = QStringLiteral("快速音乐");
constexpr int kTrickleBytesPerSec = 3000;  // the network switch and the quit land mid-transfer
constexpr qint64 kGrownBytes = 6000;

class RestartWindow : public realwindow::RealWindowTest {
protected:
    // The client on Wi-Fi with Wi-Fi only on (the default), the app's download started from its detail
    // screen and grown past its first bytes.
    void startDownloadingTheApp() {
        sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
        sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral(".ipa")},
                                 {QStringLiteral("count"), 0},
                                 {QStringLiteral("trickleBytesPerSec"), kTrickleBytesPerSec}});
        ASSERT_TRUE(startClient());
        ASSERT_TRUE(AppSetting::sharedSetting().getOnlyWifi()) << "Wi-Fi only is on by default";
        ASSERT_TRUE(dragUntilWhollyShownAndTap(kApp));
        ASSERT_TRUE(waitForRequests(QStringLiteral("AppInfoByJson.ashx")));
        ASSERT_TRUE(closeGuide());
        ASSERT_TRUE(tapText(QStringLiteral("免费下载"))) << describeScreen().toStdString();
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto files = journey::partialFiles();
                return files.size() == 1 && files.begin()->second >= kGrownBytes;
            },
            journey::kLongWaitMs))
            << "the download does not grow";
    }
    QString rowStatus(const QString& bundleId) const {
        UIDownloadListCell* row = journey::downloadRow(visibleViews(), bundleId);
        return row ? row->status->text() : QString();
    }
    // The management row shows the download neither paused nor without a status.
    bool isGoingOn(const QString& bundleId) const {
        const QString status = rowStatus(bundleId);
        return !status.isEmpty() && status != QStringLiteral("已暂停");
    }
    // The management tab, opened by a tap through the X server.
    void openManagement() {
        ASSERT_TRUE(tapTab(MasterViewController::kManagementTab));
        ASSERT_TRUE(waitForText(QStringLiteral("下载管理"))) << describeScreen().toStdString();
        waitForStill();
        // Only the tab's first appearance shows its guide; the sandbox remembers it across restarts.
        if (managementGuideClosed_) return;
        ASSERT_TRUE(closeGuide());
        managementGuideClosed_ = true;
    }
    // What the display shows, saved beside the step's picture, whose labels must stand out.
    void grabStep(const QString& name) {
        const QImage grab = grabScreen();
        EXPECT_TRUE(testsupport::isDrawn(grab)) << "the display shows nothing";
        saveGrab(grab, name);
        EXPECT_TRUE(seeStep(name));
    }

private:
    bool managementGuideClosed_ = false;
};

TEST_F(RestartWindow, ADownloadRunningAtTheQuitResumesByItselfAfterTheRestart) {
    startDownloadingTheApp();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(seeStep(QStringLiteral("downloading")));

    quitClient();
    const std::map<QString, qint64> onDisk = journey::bytesOnDisk();
    ASSERT_EQ(onDisk.size(), 1u);
    ASSERT_GT(onDisk.begin()->second, 0);

    // ---- the next start on the same phone
    sim.clearLog();
    ASSERT_TRUE(startClient());
    const auto queued = TDownloadQueue::sharedQueue().downloadingItems();
    ASSERT_EQ(queued.size(), 1u);
    const auto app = std::dynamic_pointer_cast<LocalAppInfo>(queued.front());
    ASSERT_TRUE(app);
    ASSERT_EQ(app->getSaveFileName(), onDisk.begin()->first);
    const QString path = QStringLiteral("/packages/%1").arg(app->ID);
    ASSERT_TRUE(waitUntil([&] { return journey::firstAskedFrom(sim, path).has_value(); }, journey::kLongWaitMs))
        << "the download did not go on by itself";
    EXPECT_EQ(*journey::firstAskedFrom(sim, path), onDisk.begin()->second)
        << "not asked from the bytes on disk";

    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return isGoingOn(app->bundleID); }, journey::kLongWaitMs)) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("resumed")));
}

TEST_F(RestartWindow, ADownloadHeldOnMobileDataAtTheQuitGoesOnByItselfAtTheStartOnWifi) {
    startDownloadingTheApp();
    ASSERT_FALSE(HasFatalFailure());
    const auto queued = TDownloadQueue::sharedQueue().downloadingItems();
    ASSERT_EQ(queued.size(), 1u);
    const auto app = std::dynamic_pointer_cast<LocalAppInfo>(queued.front());
    ASSERT_TRUE(app);

    // 网络：2G/3G from the window's menu (the process entry gives the window its menu): the rule holds the
    // download; the row says 已暂停.
    installWindowMenu(window());
    pressKeys(QStringLiteral("ctrl+2"));
    ASSERT_TRUE(waitUntil([] { return Reachability::shared().currentStatus() == NetworkStatus::ReachableViaWWAN; },
                          journey::kLongWaitMs))
        << "the window's menu did not switch to mobile data";
    ASSERT_TRUE(waitUntil([&] { return TDownloadQueue::sharedQueue().currentDownloadingCount() == 0; }, journey::kLongWaitMs));
    ASSERT_TRUE(tapText(QStringLiteral("返回"))) << describeScreen().toStdString();  // the detail screen goes
    ASSERT_TRUE(waitForTextGone(QStringLiteral("返回"))) << describeScreen().toStdString();
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return rowStatus(app->bundleID) == QStringLiteral("已暂停"); }, journey::kLongWaitMs))
        << describeScreen().toStdString();
    grabStep(QStringLiteral("held-on-mobile-data"));

    quitClient();
    const std::map<QString, qint64> onDisk = journey::bytesOnDisk();
    ASSERT_EQ(onDisk.size(), 1u);
    ASSERT_GT(onDisk.begin()->second, 0);

    // ---- the next start on the same phone, now on Wi-Fi
    Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
    sim.clearLog();
    ASSERT_TRUE(startClient());
    const QString path = QStringLiteral("/packages/%1").arg(app->ID);
    ASSERT_TRUE(waitUntil([&] { return journey::firstAskedFrom(sim, path).has_value(); }, journey::kLongWaitMs))
        << "the download held at the quit did not go on by itself";
    EXPECT_EQ(*journey::firstAskedFrom(sim, path), onDisk.begin()->second) << "not asked from the bytes on disk";
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return isGoingOn(app->bundleID); }, journey::kLongWaitMs)) << describeScreen().toStdString();
    grabStep(QStringLiteral("going-on-after-the-start-on-wifi"));
}

}  // namespace

// A restart in a real window: a download started by taps through the X server is running when the client
// quits; the next start resumes it by itself, asking the portal for the rest from the bytes on disk, with
// Wi-Fi only on (the default).
//
// The stand-in catalogue's 快速音乐 is among the home screen's new arrivals.
#include "App/MasterViewController.h"
#include "Download/LocalAppInfo.h"
#include "Download/TDownloadQueue.h"
#include "RealWindow/support/RealWindowTest.h"
#include "Service/AppSetting.h"
#include "UI/Widgets/HUDView.h"
#include "support/DownloadSteps.h"

namespace {

using testsupport::waitUntil;

const QString kApp = QStringLiteral("快速音乐");
constexpr int kTrickleBytesPerSec = 3000;  // the quit lands mid-transfer
constexpr qint64 kGrownBytes = 6000;

class RestartWindow : public realwindow::RealWindowTest {
protected:
    void closeGuide() {
        QPointer<HUDView> guide = findVisible<HUDView>();
        if (!guide) return;
        ASSERT_TRUE(tapView(guide));
        ASSERT_TRUE(waitUntil([&] { return !guide || !guide->window(); }, 10000)) << "the guide stays";
    }
};

TEST_F(RestartWindow, ADownloadRunningAtTheQuitResumesByItselfAfterTheRestart) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral(".ipa")},
                             {QStringLiteral("count"), 0},
                             {QStringLiteral("trickleBytesPerSec"), kTrickleBytesPerSec}});
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(AppSetting::sharedSetting().getOnlyWifi()) << "Wi-Fi only is on by default";
    ASSERT_TRUE(dragUntilWhollyShownAndTap(kApp));
    ASSERT_TRUE(waitForRequests(QStringLiteral("AppInfoByJson.ashx")));
    HUDView* guide = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (guide = findVisible<HUDView>()) != nullptr; }, 10000));
    closeGuide();
    ASSERT_TRUE(tapText(QStringLiteral("免费下载"))) << describeScreen().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto files = journey::partialFiles();
            return files.size() == 1 && files.begin()->second >= kGrownBytes;
        },
        30000))
        << "the download does not grow";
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
    ASSERT_TRUE(waitUntil([&] { return journey::firstAskedFrom(sim, path).has_value(); }, 20000))
        << "the download did not go on by itself";
    EXPECT_EQ(*journey::firstAskedFrom(sim, path), onDisk.begin()->second)
        << "not asked from the bytes on disk";

    ASSERT_TRUE(tapTab(MasterViewController::kManagementTab));
    ASSERT_TRUE(waitForText(QStringLiteral("下载管理"))) << describeScreen().toStdString();
    closeGuide();
    ASSERT_TRUE(waitUntil(
        [&] {
            UIDownloadListCell* row = journey::downloadRow(visibleViews(), app->bundleID);
            return row && !row->status->text().isEmpty() && row->status->text() != QStringLiteral("已暂停");
        },
        10000))
        << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("resumed")));
}

}  // namespace

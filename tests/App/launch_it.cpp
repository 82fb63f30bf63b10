// Start-up against the stand-in portal: what the launch does before the check, the check's two ways
// (without and with the lottery) and its failures, and what systemDidLoading starts, once.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "App/AppDelegate.h"
#include "App/LoadingViewController.h"
#include "App/MasterViewController.h"
#include "Platform/Ui/NavigationController.h"
#include "UI/Lottery/GuideBannerViewController.h"
#include "Platform/Services/Ui/ShareClient.h"
#include "ShellTestSupport.h"
#include "Lottery/GameResult.h"
#include "support/PortalSim.h"
#include "support/ScreenCheck.h"
#include "UI/Manage/ManageViewController.h"
#include "Platform/Ui/WebView.h"
#include "Platform/Ui/Window.h"
#include "Platform/Media/MoviePlayer.h"

namespace {

using namespace shelltest;
using testsupport::PortalSim;
using testsupport::waitUntil;

// Whether a shared library whose file name holds `name` is mapped into this process.
bool libraryMapped(const QByteArray& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains(name);
}

class CountingDelegate : public AppDelegate {
public:
    void systemDidLoading() override {
        ++calls;
        AppDelegate::systemDidLoading();
    }
    int calls = 0;
};

class LaunchIt : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        platform::services::ShareClient::shared().reset();
        // The launch screen driven on its own (without the application) presents through this counter.
        LotteryCenter::setLotteryScreens([this](LotteryCenter&) { ++presented; }, {});
    }
    void TearDown() override {
        ui::Application::shared().setDelegate(nullptr);
        ShellTest::TearDown();
    }
    void launch() {
        ui::Application::shared().setDelegate(&delegate);
        ui::Application::shared().launch();
    }
    bool loaded() { return waitUntil([&] { return delegate.calls > 0; }, 20000); }
    // The lottery's stack as the launch presents it over the tab window; null when none shows.
    ui::NavigationController* presentedStack() {
        MasterViewController* master = delegate.viewController();
        return master ? qobject_cast<ui::NavigationController*>(master->presentedViewController()) : nullptr;
    }
    // Index of the first logged request to an endpoint; -1 when there is none.
    int firstRequest(const QString& endpoint) {
        const QJsonArray log = sim.requestLog();
        for (int i = 0; i < log.size(); ++i) {
            if (log[i].toObject().value(QStringLiteral("endpoint")).toString().compare(endpoint, Qt::CaseInsensitive) == 0) return i;
        }
        return -1;
    }

    void expectTabWindowBelowTheStatusBar(const QString& picture) {
        MasterViewController* master = delegate.viewController();
        ASSERT_TRUE(master);
        EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
        EXPECT_EQ(master->view()->frame(), QRectF(0, ui::kStatusBarHeight, 320, 480 - ui::kStatusBarHeight));
        master->showDownloadManagement();
        testsupport::spinFor(100);
        auto* manage = dynamic_cast<ManageViewController*>(master->selectedViewController());
        ASSERT_TRUE(manage);
        ui::View* bar = manage->tableSelector();
        const QRectF shown = bar->convertRectToView(bar->bounds(), nullptr);
        EXPECT_GE(shown.top(), ui::kStatusBarHeight) << "the segmented bar lies under the status bar";
        EXPECT_TRUE(testsupport::screenIsLegible(ApplicationWindow::sharedWindow(), QStringLiteral("app"), picture));
    }

    PortalSim sim;
    CountingDelegate delegate;
    int presented = 0;
};

TEST_F(LaunchIt, LaunchRestoresTheQueueThenShowsTheLaunchScreenUntilTheCheckEnds) {
    prepareDatabase();
    auto saved = app(5, QStringLiteral("http://127.0.0.1:9/5.ipa"));
    saved->status = LocalAppInfo::Status::DownloadPaused;
    saved->saveDownloadingState();
    sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("GetActStatus.ashx")}, {QStringLiteral("delayMs"), 1500}});

    launch();
    // The delegate was in place before the restore: the saved row is back in the queue.
    ASSERT_EQ(TDownloadQueue::sharedQueue().downloadingItems().size(), 1u);
    EXPECT_EQ(TDownloadQueue::sharedQueue().delegate(), &delegate);
    ApplicationWindow* window = ApplicationWindow::sharedWindow();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_NE(qobject_cast<LoadingViewController*>(window->rootViewController()), nullptr);
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden()) << "the launch screen hides it";
    EXPECT_FALSE(ScreenProtectView::sharedProtectView()->isStarted());

    ASSERT_TRUE(loaded());
    EXPECT_EQ(window->rootViewController(), delegate.viewController());
    EXPECT_NE(MasterViewController::sharedMasterViewController(), nullptr);
    EXPECT_TRUE(ScreenProtectView::sharedProtectView()->isStarted());
    EXPECT_TRUE(platform::services::ShareClient::shared().isConnected(platform::services::ShareClient::SinaWeibo));
    EXPECT_TRUE(platform::services::ShareClient::shared().isConnected(platform::services::ShareClient::TencentWeibo));
    EXPECT_FALSE(AppGlobal::getBackground());
    // Reports, activities and the upgrade check go out only after the check.
    ASSERT_TRUE(waitUntil([&] { return firstRequest(QStringLiteral("functional.aspx")) >= 0 &&
                                       firstRequest(QStringLiteral("Activity.ashx")) >= 0; }));
    const int check = firstRequest(QStringLiteral("GetActStatus.ashx"));
    EXPECT_EQ(check, 0);
    EXPECT_GT(firstRequest(QStringLiteral("functional.aspx")), check);
    EXPECT_GT(firstRequest(QStringLiteral("Activity.ashx")), check);
}

TEST_F(LaunchIt, LotteryOffStartsWithoutIt) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    launch();
    ASSERT_TRUE(loaded());
    testsupport::spinFor(300);
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_FALSE(LotteryCenter::gameStatus());
    EXPECT_EQ(presentedStack(), nullptr);
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("PlayerRelate.ashx")).isEmpty());
}

TEST_F(LaunchIt, LotteryOnLoadsThePlayerThenPresentsAfterTheRootStands) {
    launch();
    ASSERT_TRUE(loaded());
    // The application presents its own lottery screens over the tab window once that stands: the guide
    // on a first start.
    ASSERT_TRUE(waitUntil([&] { return presentedStack() != nullptr; }));
    testsupport::spinFor(300);
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(ApplicationWindow::sharedWindow()->rootViewController(), delegate.viewController());
    ASSERT_NE(presentedStack(), nullptr);
    EXPECT_NE(dynamic_cast<GuideBannerViewController*>(presentedStack()->topViewController()), nullptr);
    EXPECT_TRUE(LotteryCenter::gameStatus());
    EXPECT_EQ(LotteryCenter::chanceCount(), 3);
    EXPECT_EQ(LotteryCenter::rankno(), 42);
    EXPECT_EQ(LotteryCenter::instance().bestGameResult()->score, 1200);
    const QJsonArray player = sim.requestsTo(QStringLiteral("PlayerRelate.ashx"));
    ASSERT_EQ(player.size(), 1);
    EXPECT_EQ(player.first().toObject().value(QStringLiteral("target")).toString().section(QLatin1Char('?'), 1),
              QStringLiteral("type=0"));
}

// The launch screen hides the status bar and the tab window shows it: whichever way the start went, the
// tab window and the management tab's bar lie below the status bar, not under it.
TEST_F(LaunchIt, TheTabWindowSitsBelowTheStatusBarStartedWithoutTheLottery) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    launch();
    ASSERT_TRUE(loaded());
    testsupport::spinFor(100);
    expectTabWindowBelowTheStatusBar(QStringLiteral("started-lottery-off"));
}

TEST_F(LaunchIt, TheTabWindowSitsBelowTheStatusBarAfterTheLotteryIsLeft) {
    launch();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(waitUntil([&] { return presentedStack() != nullptr; }));
    testsupport::spinFor(100);
    LotteryCenter::disappearLottery();
    ASSERT_TRUE(waitUntil([&] { return presentedStack() == nullptr; }));
    testsupport::spinFor(100);
    expectTabWindowBelowTheStatusBar(QStringLiteral("started-lottery-left"));
}

// The web engine and the media framework load with the first screen that needs them: neither the launch
// screen nor the tab window does. (Run alone, as the test runner does; in a process where an earlier
// test loaded them there is nothing to see.)
TEST_F(LaunchIt, TheLaunchAndTheTabWindowLoadNeitherTheWebEngineNorTheMediaFramework) {
    const QList<QByteArray> heavy{QByteArrayLiteral("libQt6WebEngineCore"), QByteArrayLiteral("libQt6Quick."),
                                  QByteArrayLiteral("libQt6Multimedia"), QByteArrayLiteral("yoquel_web_module"),
                                  QByteArrayLiteral("yoquel_media_module")};
    for (const QByteArray& name : heavy) {
        if (libraryMapped(name)) GTEST_SKIP() << name.constData() << " was loaded before this test";
    }
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    launch();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(waitUntil([&] { return firstRequest(QStringLiteral("Activity.ashx")) >= 0; }));
    testsupport::spinFor(300);
    for (const QByteArray& name : heavy) EXPECT_FALSE(libraryMapped(name)) << name.constData();

    // The first web view and the first player bring them in.
    auto web = std::make_unique<ui::WebView>();
    EXPECT_TRUE(libraryMapped("libQt6WebEngineCore"));
    auto player = std::make_unique<media::MoviePlayerController>();
    EXPECT_TRUE(libraryMapped("libQt6Multimedia"));
}

TEST_F(LaunchIt, FailedChecksStartWithoutTheLottery) {
    struct Case {
        const char* what;
        QJsonObject fault;
        QJsonObject state;
    };
    const Case cases[] = {
        {"status reply not successful", {}, QJsonObject{{QStringLiteral("lotteryStatus"), 0}}},
        {"status reply not JSON",
         QJsonObject{{QStringLiteral("path"), QStringLiteral("GetActStatus.ashx")}, {QStringLiteral("malformedBody"), true}}, {}},
        {"status request failed",
         QJsonObject{{QStringLiteral("path"), QStringLiteral("GetActStatus.ashx")}, {QStringLiteral("errorStatus"), 500}}, {}},
        {"player request failed",
         QJsonObject{{QStringLiteral("path"), QStringLiteral("PlayerRelate.ashx")}, {QStringLiteral("errorStatus"), 503}}, {}},
    };
    for (const Case& c : cases) {
        sim.clearFaults();
        sim.setState(QJsonObject{{QStringLiteral("lotteryStatus"), 1}});
        if (!c.fault.isEmpty()) sim.setFault(c.fault);
        if (!c.state.isEmpty()) sim.setState(c.state);
        delegate.calls = 0;
        presented = 0;
        LotteryCenter::setGameStatus(true);
        LoadingViewController loading;
        loading.setDelegate(&delegate);
        loading.checkLotteryStatus();
        loading.checkLotteryStatus();   // a second appearance while in flight starts nothing
        ASSERT_TRUE(waitUntil([&] { return delegate.calls > 0; }, 20000)) << c.what;
        testsupport::spinFor(200);
        EXPECT_EQ(delegate.calls, 1) << c.what;
        EXPECT_FALSE(LotteryCenter::gameStatus()) << c.what;
        EXPECT_EQ(presented, 0) << c.what;
    }
    EXPECT_EQ(sim.requestsTo(QStringLiteral("GetActStatus.ashx")).size(), 4);
}

TEST_F(LaunchIt, SystemDidLoadingRunsOnceWhateverCallsItTwice) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    launch();
    ASSERT_TRUE(loaded());
    MasterViewController* master = delegate.viewController();
    delegate.systemDidLoading();
    EXPECT_EQ(ApplicationWindow::sharedWindow()->rootViewController(), master);
    // Wait for the first run's requests (slow under load), then give a second run time to show itself.
    ASSERT_TRUE(waitUntil([&] {
        return !sim.requestsTo(QStringLiteral("functional.aspx")).isEmpty() &&
               !sim.requestsTo(QStringLiteral("Activity.ashx")).isEmpty();
    }, 20000));
    testsupport::spinFor(500);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("functional.aspx")).size(), 1);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("Activity.ashx")).size(), 1);
}

}  // namespace

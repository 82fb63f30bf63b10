// The tab window, the screen saver, the life cycle's saves and the first-use guides, with pictures of the
// launch screen, the tab window and the saver under the test output folder.
#include <QImage>
#include <gtest/gtest.h>

#include "App/AppDelegate.h"
#include "App/LeadingHelper.h"
#include "App/LoadingViewController.h"
#include "App/MasterViewController.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "ShellTestSupport.h"
#include "UI/Widgets/HUDView.h"
#include "support/ScreenCheck.h"

namespace {

using namespace shelltest;
using testsupport::waitUntil;

using testsupport::isDrawn;

void saveShot(ApplicationWindow* window, const QString& name) {
    QString base = name;
    base.chop(4);  // ".png"
    EXPECT_TRUE(testsupport::screenIsLegible(window, QStringLiteral("app"), base));
    const QString path = testsupport::outputDir(QStringLiteral("app")) + QLatin1Char('/') + name;
    EXPECT_TRUE(isDrawn(QImage(path))) << name.toStdString();
}

class ShellUi : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        prepareDatabase();
        TDownloadQueue::sharedQueue().setDelegate(&delegate);
    }
    MasterViewController* showTabs() {
        auto* master = new MasterViewController();
        ApplicationWindow* window = shownWindow();
        window->setRootViewController(master);
        return master;
    }
    int count(const char* notification) {
        return notifications.value(QString::fromLatin1(notification));
    }
    void watch(const char* name) {
        observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(name), [this, name](const platform::Notification&) { ++notifications[QString::fromLatin1(name)]; }));
    }

    AppDelegate delegate;
    QHash<QString, int> notifications;
    std::vector<platform::NotificationObserver> observers;
};

TEST_F(ShellUi, LaunchScreenAndTabWindowPictures) {
    ApplicationWindow* window = shownWindow();
    auto* loading = new LoadingViewController();
    window->setRootViewController(loading);
    waitUntil([] { return false; }, 300);
    saveShot(window, QStringLiteral("launch-screen.png"));
    loading->setDelegate(nullptr);

    MasterViewController* master = showTabs();
    EXPECT_EQ(master->viewControllers().size(), 5);
    EXPECT_EQ(master->selectedIndex(), 0);
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    testsupport::spinFor(300);
    saveShot(window, QStringLiteral("tab-window.png"));
}

TEST_F(ShellUi, BadgeCountsEveryQueuedItemAndGoesAtZero) {
    holdDownloads();
    MasterViewController* master = showTabs();
    EXPECT_TRUE(master->manageBar()->badgeValue().isNull());
    std::vector<std::shared_ptr<LocalAppInfo>> apps;
    for (int id = 1; id <= 3; ++id) {
        apps.push_back(app(id, QStringLiteral("http://127.0.0.1:9/%1.ipa").arg(id)));
        TDownloadQueue::sharedQueue().tryAddDownloadItem(apps.back());
    }
    EXPECT_EQ(master->manageBar()->badgeValue(), QStringLiteral("3"));
    for (const auto& a : apps) TDownloadQueue::sharedQueue().cancel(a);
    EXPECT_TRUE(master->manageBar()->badgeValue().isNull()) << "no badge 0";
}

TEST_F(ShellUi, TabBarMovesOnlyWhenItsStateChanges) {
    MasterViewController* master = showTabs();
    ui::TabBar* bar = master->tabBar();
    const qreal shownY = bar->frame().y();
    master->setTabBarVisibility(true, false);
    EXPECT_EQ(bar->frame().y(), shownY);
    master->setTabBarVisibility(false, false);
    master->setTabBarVisibility(false, false);
    EXPECT_EQ(bar->frame().y(), shownY + bar->frame().height());
    EXPECT_FALSE(master->tabBarShow());
    master->setTabBarVisibility(true, false);
    EXPECT_EQ(bar->frame().y(), shownY);
    EXPECT_EQ(MasterViewController::masterTabBarHeight(), ui::kTabBarHeight);
}

TEST_F(ShellUi, TabSelectionByTheUserIsPosted) {
    MasterViewController* master = showTabs();
    ui::TabBarItem* item = nullptr;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(MasterViewController::kTabBarChangedNotification),
        [&](const platform::Notification& n) { item = n.objectAs<ui::TabBarItem*>() ? *n.objectAs<ui::TabBarItem*>() : nullptr; });
    ui::TabBar* bar = master->tabBar();
    ASSERT_EQ(bar->items().size(), 5);
    shownWindow()->tap(bar->convertPointToView(bar->itemRect(2).center(), nullptr));
    EXPECT_EQ(master->selectedIndex(), 2);
    EXPECT_EQ(item, master->viewControllers().at(2)->tabBarItem());
    master->showDownloadManagement();
    EXPECT_EQ(master->selectedIndex(), MasterViewController::kManagementTab);
}

class SaverUi : public ShellUi {
protected:
    void SetUp() override {
        ShellUi::SetUp();
        watch(ScreenProtectView::kShowProtectNotification);
        watch(ScreenProtectView::kHideProtectNotification);
        showTabs();
        download = app(40, server.url(40));
        TDownloadQueue::sharedQueue().tryAddDownloadItem(download);
        ASSERT_TRUE(download->isDownloading());
        useManualClock();
        saver()->startProctect();
    }
    static ScreenProtectView* saver() { return ScreenProtectView::sharedProtectView(); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) advance(ScreenProtectView::kTickMs);
    }
    SilentServer server;
    std::shared_ptr<LocalAppInfo> download;
};

TEST_F(SaverUi, ShowsAfterThirtyIdleSecondsAndATouchTakesItAway) {
    ticks(29);
    EXPECT_FALSE(saver()->isShown());
    ticks(1);
    ASSERT_TRUE(saver()->isShown());
    EXPECT_EQ(count(ScreenProtectView::kShowProtectNotification), 1);
    EXPECT_TRUE(saver()->speedLabel()->text().endsWith(QStringLiteral("KB/s"))) << "filled in the tick that shows it";
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    saveShot(ApplicationWindow::sharedWindow(), QStringLiteral("screen-saver.png"));

    ApplicationWindow::sharedWindow()->tap(QPointF(160, 300));
    EXPECT_FALSE(saver()->isShown());
    EXPECT_EQ(saver()->timeCount(), 0);
    EXPECT_EQ(count(ScreenProtectView::kHideProtectNotification), 1);
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());

    ticks(29);
    EXPECT_FALSE(saver()->isShown());
    ticks(1);
    EXPECT_TRUE(saver()->isShown()) << "the next thirty untouched seconds bring it back";
}

TEST_F(SaverUi, ATouchAnywhereRestartsTheCount) {
    ticks(20);
    ApplicationWindow::sharedWindow()->tap(QPointF(160, 200));
    ticks(29);
    EXPECT_FALSE(saver()->isShown());
    ticks(1);
    EXPECT_TRUE(saver()->isShown());
}

TEST_F(SaverUi, GoesWhenTheLastDownloadEndsAndHoldsInTheBackground) {
    ticks(30);
    ASSERT_TRUE(saver()->isShown());
    TDownloadQueue::sharedQueue().cancel(download);
    ticks(1);
    EXPECT_FALSE(saver()->isShown());
    ticks(2);
    EXPECT_EQ(count(ScreenProtectView::kHideProtectNotification), 1);

    auto second = app(41, server.url(41));
    TDownloadQueue::sharedQueue().tryAddDownloadItem(second);
    ticks(10);
    AppGlobal::setBackground(true);
    ticks(40);
    EXPECT_EQ(saver()->timeCount(), 10) << "background ticks change nothing";
    AppGlobal::setBackground(false);
    ticks(20);
    EXPECT_TRUE(saver()->isShown());
}

TEST_F(SaverUi, BackgroundDismissesTheSaverBeforeSavingBothLists) {
    auto listed = app(50, QStringLiteral("http://127.0.0.1:9/50.ipa"));
    TLocalAppManager::sharedManager().saveDownloadedApp(listed, false, false);
    ticks(30);
    ASSERT_TRUE(saver()->isShown());
    execute("delete from DownloadingCache");
    execute("delete from DownloadedCache");
    bool shownWhenSaved = true;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(ScreenProtectView::kHideProtectNotification),
        [&](const platform::Notification&) { shownWhenSaved = rowCount("DownloadingCache", download->bundleID) > 0; });

    ui::Application::shared().setDelegate(&delegate);
    ui::Application::shared().enterBackground();
    EXPECT_TRUE(AppGlobal::getBackground());
    EXPECT_FALSE(saver()->isShown());
    EXPECT_FALSE(shownWhenSaved) << "the saver went before the lists were saved";
    EXPECT_EQ(rowCount("DownloadingCache", download->bundleID), 1);
    EXPECT_EQ(rowCount("DownloadedCache", listed->bundleID), 1);

    // The background task's expiry saves once more.
    execute("delete from DownloadingCache");
    advance(AppDelegate::kBackgroundTaskMs);
    EXPECT_EQ(rowCount("DownloadingCache", download->bundleID), 1);

    ui::Application::shared().becomeActive();
    EXPECT_FALSE(AppGlobal::getBackground());
    execute("delete from DownloadingCache");
    execute("delete from DownloadedCache");
    ui::Application::shared().terminate();
    EXPECT_EQ(rowCount("DownloadingCache", download->bundleID), 1);
    EXPECT_EQ(rowCount("DownloadedCache", listed->bundleID), 1);
}

class GuideUi : public ShellUi {
protected:
    static int overlays() {
        int n = 0;
        for (ui::View* v : ApplicationWindow::sharedWindow()->subviews()) n += qobject_cast<HUDView*>(v) ? 1 : 0;
        return n;
    }
};

TEST_F(GuideUi, EachGuideShowsOnceAcrossRestartsAndAgainAfterAVersionReset) {
    shownWindow();
    for (int type = 0; type < LeadingHelper::kLeadingCount; ++type) {
        LeadingHelper::showLeadingWithType(type);
        LeadingHelper::showLeadingWithType(type);
        EXPECT_EQ(overlays(), 1) << type;
        EXPECT_EQ(AppGlobal::settingValueWithKey(LeadingHelper::settingKey(type)), QStringLiteral("true"));
        if (type == 0) saveShot(ApplicationWindow::sharedWindow(), QStringLiteral("guide.png"));
        for (ui::View* v : ApplicationWindow::sharedWindow()->subviews()) {
            if (auto* hud = qobject_cast<HUDView*>(v)) hud->close();
        }
        testsupport::spinFor(50);
    }
    LeadingHelper::showLeadingWithType(6);
    EXPECT_EQ(overlays(), 0);
    EXPECT_TRUE(AppGlobal::settingValueWithKey(LeadingHelper::settingKey(6)).isNull());

    // A restart in the same home: the launch reads the flags back.
    platform::sandbox::setHomePath(home());
    AppGlobal::initAppEnvironment();
    for (int type = 0; type < LeadingHelper::kLeadingCount; ++type) {
        EXPECT_TRUE(LeadingHelper::sharedHelper().isLeadingShowed(type)) << type;
        LeadingHelper::showLeadingWithType(type);
    }
    EXPECT_EQ(overlays(), 0);

    // A new version resets the flags: the guides show again.
    LeadingHelper::sharedHelper().reset();
    LeadingHelper::showLeadingWithType(LeadingHelper::LeadingAppDetail);
    EXPECT_EQ(overlays(), 1);
}

}  // namespace

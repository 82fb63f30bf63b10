// The management tab as the root controller shows it: its bar over the paged container, the two pages
// and the way back to the downloads, with pictures of both pages under the test output folder.
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

#include "ManagementFixture.h"
#include "Platform/Ui/NavigationController.h"
#include "support/ScreenCheck.h"

namespace {

using namespace managetest;
using downloadtest::ScriptedServer;
using testsupport::waitUntil;

using testsupport::isDrawn;

class ManagementTabUi : public ManagementTest {
protected:
    // Takes a file name ending in ".png" and chops those four characters to get the base name for
    // screenIsLegible under "management", so "download-page.png" becomes "download-page". The
    // read-back then looks for the full name in that output folder, and the second check fails if
    // no drawn picture is there.
    void saveShot(const QString& name) {
        QString base = name;
        base.chop(4);  // ".png"
        EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("management"), base));
        const QString path = testsupport::outputDir(QStringLiteral("management")) + QLatin1Char('/') + name;
        EXPECT_TRUE(isDrawn(QImage(path))) << name.toStdString();
    }
    // A finger drag across the container by `dx` points, released without a fling.
    void dragPages(qreal dx) {
        // Positions are taken in the container's content coordinates, which is why the current
        // contentOffset.x is added before the point is mapped to the window with a null target
        // view.
        ui::ScrollView* pages = manage()->tableContainer();
        // A leftward drag starts 20 points in from the right edge and any other drag 20 from the
        // left, so the finger has the whole width to travel in either direction.
        const qreal startX = dx < 0 ? pages->bounds().width() - 20 : 20;
        QPointF at = pages->convertPointToView(QPointF(pages->contentOffset().x() + startX, pages->bounds().height() - 30), nullptr);
        window()->touchDown(at);
        // One 5-point move per frame while the distance covered stays below |dx|. For dx = 250,
        // moved runs 0, 5 … 245, which makes 50 moves over 50 frames.
        for (qreal moved = 0; moved < std::abs(dx); moved += 5) {
            advance(ui::detail::kFrameMs);
            at += QPointF(dx < 0 ? -5 : 5, 0);
            window()->touchMove(at);
        }
        // The finger holds still for 300 ms before lifting so the release speed is near zero, and
        // the container picks its page by position rather than by a fling.
        advance(300);
        window()->touchUp(at);
        settle(2000);
    }
};

TEST_F(ManagementTabUi, TheTabIsTheBarOverTwoPagedPagesWithTheTabBarShown) {
    // The root controller is built by hand, not through openManagement, so the tab bar can be
    // hidden before the management tab is first asked for.
    master = new MasterViewController();
    window()->makeKeyAndVisible();
    window()->setRootViewController(master);
    settle();
    // Hiding the bar first is what lets the later check show that showDownloadManagement brings
    // the tab bar back.
    master->setTabBarVisibility(false, false);
    ASSERT_FALSE(master->tabBarShow());

    ui::ViewController* tab = master->viewControllers().value(MasterViewController::kManagementTab);
    // The tab's entry must be the ManageViewController itself; the qobject_cast check below
    // confirms that no navigation controller wraps it.
    ASSERT_TRUE(dynamic_cast<ManageViewController*>(tab)) << "the screen itself, without a navigation controller";
    EXPECT_FALSE(qobject_cast<ui::NavigationController*>(tab));
    master->showDownloadManagement();
    settle();
    EXPECT_EQ(master->selectedIndex(), MasterViewController::kManagementTab);
    EXPECT_TRUE(master->tabBarShow()) << "the tab shows the tab bar when it loads";

    ManageViewController* screen = manage();
    ASSERT_TRUE(screen);
    const QRectF root = screen->view()->bounds();
    UISegmentedBar* bar = screen->tableSelector();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->numberOfSegments(), 2);
    EXPECT_EQ(bar->segmentButton(0)->currentTitle(), QStringLiteral("下载管理"));
    EXPECT_EQ(bar->segmentButton(1)->currentTitle(), QStringLiteral("应用列表"));
    EXPECT_EQ(bar->selectedSegmentIndex(), 0);
    EXPECT_DOUBLE_EQ(bar->frame().center().x(), root.width() / 2);
    EXPECT_DOUBLE_EQ(bar->frame().top(), 10);

    ui::ScrollView* pages = screen->tableContainer();
    ASSERT_TRUE(pages);
    // The container starts 10 points under the bar, which itself sits 10 points from the top, and
    // ends above the tab bar. With a bar 30 high it starts at y 50.
    const qreal top = bar->frame().height() + 20;
    EXPECT_EQ(pages->frame(), QRectF(0, top, root.width(), root.height() - top - MasterViewController::masterTabBarHeight()));
    EXPECT_GT(MasterViewController::masterTabBarHeight(), 0);
    EXPECT_TRUE(pages->isPagingEnabled());
    // The content is two page widths wide: the downloads page at x 0 and the local list at x equal
    // to one page width.
    EXPECT_EQ(pages->contentSize(), QSizeF(pages->bounds().width() * 2, pages->bounds().height()));
    EXPECT_EQ(screen->downloadView()->frame(), QRectF(QPointF(0, 0), pages->bounds().size()));
    EXPECT_EQ(screen->localView()->frame(), QRectF(QPointF(pages->bounds().width(), 0), pages->bounds().size()));
}

TEST_F(ManagementTabUi, TheBarFollowsThePagesAndTheShellBringsBackTheDownloads) {
    openManagement();
    ManageViewController* screen = manage();
    ui::ScrollView* pages = screen->tableContainer();
    tap(screen->tableSelector()->segmentButton(1));
    EXPECT_EQ(pages->contentOffset().x(), pages->bounds().width()) << "the bar scrolls the pages";
    EXPECT_EQ(screen->tableSelector()->selectedSegmentIndex(), 1);

    // Swiped back by hand: the bar follows the page the container settles on.
    dragPages(250);
    EXPECT_EQ(pages->contentOffset().x(), 0);
    EXPECT_EQ(screen->tableSelector()->selectedSegmentIndex(), 0);

    // The second page is left showing before the tab switch, so the zero offset checked afterwards
    // can only come from showDownloadManagement resetting it.
    tap(screen->tableSelector()->segmentButton(1));
    master->setSelectedIndex(0);
    master->showDownloadManagement();
    settle();
    EXPECT_EQ(master->selectedIndex(), MasterViewController::kManagementTab);
    EXPECT_EQ(pages->contentOffset().x(), 0);
    EXPECT_EQ(screen->tableSelector()->selectedSegmentIndex(), 0);
}

TEST_F(ManagementTabUi, PicturesOfBothPages) {
    SilentServer api;
    // For the scope of this test the API host variable names the silent server, so the screen's
    // calls to the API get no answer.
    downloadtest::ScopedEnv apiHost("YOQUEL_API_HOST", api.host());
    // Two apps installed outside the queue; the app list page is pictured only once installedApp()
    // reports both of them.
    installOutside({QStringLiteral("com.example.alpha"), QStringLiteral("1.2"), QStringLiteral("Alpha"),
                    QStringLiteral("Alpha"), false, QColor(0x3a, 0x8e, 0xe6)}, home());
    installOutside({QStringLiteral("com.example.beta"), QStringLiteral("3.0"), QStringLiteral("Beta"),
                    QStringLiteral("Beta"), false, QColor(0x3c, 0xb8, 0x4a)}, home());

    const QByteArray package = downloadtest::packageBytes(3 * 1024 * 1024);
    // Every request is answered through rangedAnswer from the same 3 MB package. The test waits
    // for 1200 KB on the running transfer and later pushes exactly 300 KB more by hand.
    ScriptedServer server([&](int, const QByteArray&, const QByteArray& range) {
        return rangedAnswer(package, range, 1200 * 1024, true);
    });
    auto running = app(1, server.url(QStringLiteral("/1.ipa")).toString());
    enqueue(running);
    auto paused = app(2, server.url(QStringLiteral("/2.ipa")).toString());
    enqueue(paused);
    ASSERT_TRUE(waitUntil([&] {
        const auto t = transferOf(running);
        return t && t->completedSizeInEachDownloadTime() >= 1200 * 1024;
    }));
    // Pausing the second download gives the page one running row and one paused row; the check
    // below wants two rows in section 0.
    TDownloadQueue::sharedQueue().pause(paused);
    auto downloaded = app(3, QString());
    downloaded->status = LocalAppInfo::Status::NotInstalled;
    // 5 MB plus 300 KB, that is 5,550,080 bytes, recorded for an app that was downloaded but is
    // not installed.
    downloaded->size = 5 * 1024 * 1024 + 300 * 1024;
    TLocalAppManager::sharedManager().saveDownloadedApp(downloaded);

    openManagement();
    settle(3000);   // the toasts of the additions have gone
    // Another 300 KB in the last second, so the row shows a speed.
    const auto transfer = transferOf(running);
    const qint64 before = transfer->completedSizeInEachDownloadTime();
    // Another 300 KB within the last second; one queue tick plus flushing posted events lets the
    // row's speed text leave the zero value before the picture.
    server.sendMore(QByteArray("/1.ipa"), package.mid(1200 * 1024, 300 * 1024));
    ASSERT_TRUE(waitUntil([&] { return transfer->completedSizeInEachDownloadTime() >= before + 300 * 1024; }));
    advance(TDownloadQueue::kTickMs);
    flushPosted();
    settle();
    EXPECT_NE(row(0, 0)->status->text(), formatByteSpeed(0));
    ASSERT_EQ(downloads()->numberOfRowsInSection(0), 2);
    saveShot(QStringLiteral("download-page.png"));

    tap(manage()->tableSelector()->segmentButton(1));
    ASSERT_TRUE(waitUntil([&] { return apps()->installedApp().size() == 2; }));
    settle();
    saveShot(QStringLiteral("app-list-page.png"));
}

}  // namespace

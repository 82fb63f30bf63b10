// The app row, its star pictures, its download button, and the tab-bar rule under a finger.
#include <QBuffer>
#include <gtest/gtest.h>

#include "Download/LocalAppInfo.h"
#include "ListFixture.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/TableView.h"
#include "UI/List/AppListCell.h"
#include "UI/List/TabBarRule.h"
#include "UI/Widgets/KVWebCacheCategory.h"

namespace {

using namespace listtest;

// Builds the row's app by hand, not from JSON: the English name and bundle id come from the id (id
// 7 gives "App 7", id 31 gives "com.example.app31"), and the rating of 3.5 is overwritten where a
// test needs a particular star level.
std::shared_ptr<AppInfoLite> appNamed(int id, const QString& name, const QString& iconUrl = QString()) {
    auto app = std::make_shared<AppInfoLite>();
    app->ID = id;
    app->name = name;
    app->englishName = QStringLiteral("App %1").arg(id);
    app->iconUrl = iconUrl;
    app->BundleId = QStringLiteral("com.example.app%1").arg(id);
    app->version = QStringLiteral("1.0");
    app->ipaUrl = QStringLiteral("http://127.0.0.1:9/app%1.ipa").arg(id);
    app->strSize = QStringLiteral("12.0MB");
    app->strDownloadCount = QStringLiteral("101次下载");
    app->appStar = 3.5f;
    return app;
}

// Adds nothing to ListTest, so each test gets the fixture's fresh queue, delegate, window, routes
// and manual clock.
class AppListCellTest : public ListTest {};

// Table of levels on both sides of each edge: −1, 11 and 100 must give a null image. Each level
// from 0 to 10 must give a picture whose source path names that level and whose size is 66 by 11
// points.
TEST_F(AppListCellTest, StarPicturesExistForLevelsZeroToTenOnly) {
    const struct {
        int level;
        bool picture;
    } cases[] = {{-1, false}, {0, true}, {1, true}, {5, true}, {9, true}, {10, true}, {11, false}, {100, false}};
    for (const auto& c : cases) {
        const ui::Image star = starImageForLevel(c.level);
        EXPECT_EQ(!star.isNull(), c.picture) << "level " << c.level;
        if (c.picture) {
            EXPECT_TRUE(star.sourcePath().contains(QStringLiteral("cell_star_%1").arg(c.level))) << c.level;
            EXPECT_EQ(star.size(), QSizeF(66, 11));
        }
    }
    // Distinct drawings: a half star more changes the picture.
    EXPECT_NE(starImageForLevel(3).toImage(), starImageForLevel(4).toImage());
    // A rating maps to its level's picture through the app's star format.
    auto app = appNamed(1, QStringLiteral("星"));
    // A rating of 2.5 is expected to come out as level 5, one level per half star, so it must give
    // the same picture as level 5.
    app->appStar = 2.5f;
    EXPECT_EQ(starImageForLevel(app->appStarFormat()), starImageForLevel(5));
}

// Rows 0 and 9 in an indexed list show their rank number and push the content panel to x 45. Row
// 10, and any row of a list without an index, hide the number and leave the panel at x 15. The
// panel's width stays 275 in every case.
TEST_F(AppListCellTest, RankNumbersShowOnTheFirstTenRowsAndMoveThePanel) {
    AppListCell* cell = AppListCell::loadFromLayout();
    cell->initCell();
    const struct {
        int row;
        bool hasIndex;
        bool numberShown;
        qreal panelX;
    } cases[] = {{0, true, true, 45}, {9, true, true, 45}, {10, true, false, 15}, {3, false, false, 15}};
    for (const auto& c : cases) {
        fillAppListCell(cell, appNamed(c.row, QStringLiteral("游戏")), 20, c.row, c.hasIndex);
        EXPECT_EQ(!cell->labelIndex->isHidden(), c.numberShown) << c.row;
        EXPECT_EQ(cell->contentViewBG->frame().x(), c.panelX) << c.row;
        EXPECT_EQ(cell->contentViewBG->frame().width(), 275) << c.row;
        // The label text is written even when the label is hidden, so row 10 still reads "11".
        EXPECT_EQ(cell->labelIndex->text(), QString::number(c.row + 1));
    }
    delete cell;
}

TEST_F(AppListCellTest, FillShowsTheAppAndItsLines) {
    AppListCell* cell = AppListCell::loadFromLayout();
    cell->initCell();
    const auto app = appNamed(7, QStringLiteral("冒险岛"));
    // Three rows in the list, this one at row 0, no rank index; the row and the count together
    // decide the top line and the separator checked below.
    fillAppListCell(cell, app, 3, 0, false);
    EXPECT_EQ(cell->appInfoLite(), app);
    EXPECT_EQ(cell->name->text(), QStringLiteral("冒险岛"));
    EXPECT_EQ(cell->englishName->text(), QStringLiteral("App 7"));
    EXPECT_EQ(cell->size->text(), QStringLiteral("12.0MB"));
    EXPECT_EQ(cell->count->text(), QStringLiteral("101次下载"));
    EXPECT_EQ(cell->star->image(), starImageForLevel(app->appStarFormat()));
    EXPECT_EQ(cell->englishName->textColor(), QColor(0xe6, 0xe6, 0xe6));
    EXPECT_EQ(cell->size->textColor(), QColor(0xaa, 0xaa, 0xaa));

    // Counts the subviews tagged as a top line; it is run again after each fill, so it sees lines
    // that were added or removed.
    const auto topLines = [cell] {
        int n = 0;
        for (ui::View* v : cell->subviews()) n += v->tag() == AppListCell::kTopLineTag;
        return n;
    };
    // Row 0 carries one top line, also when it is filled again (a reload reusing the same row).
    EXPECT_EQ(topLines(), 1);
    // Filling row 0 a second time must not add a second top line.
    fillAppListCell(cell, app, 3, 0, false);
    EXPECT_EQ(topLines(), 1);
    EXPECT_FALSE(cell->sep->isHidden());
    // Moved to another row it loses the line; the last row has no bottom separator.
    fillAppListCell(cell, app, 3, 2, false);
    EXPECT_EQ(topLines(), 0);
    EXPECT_TRUE(cell->sep->isHidden());
    // Row 1 of 3 is not the last row, so the separator shows again.
    fillAppListCell(cell, app, 3, 1, false);
    EXPECT_FALSE(cell->sep->isHidden());
    delete cell;
}

TEST_F(AppListCellTest, AReusedRowNeverShowsThePictureOfItsFormerApp) {
    // A real table view, so the cell is taken through the table's dequeue path rather than loaded
    // bare.
    auto* table = new ui::TableView(QRectF(0, 0, 320, 400));
    window()->addSubview(table);
    AppListCell* cell = AppListCell::dequeueOrLoad(table);
    fillAppListCell(cell, appNamed(1, QStringLiteral("一"), QStringLiteral("http://127.0.0.1:9/icon/1.png")), 2, 0, false);
    EXPECT_EQ(UIImageViewKVWebCache::currentImageURL(cell->icon), QUrl(QStringLiteral("http://127.0.0.1:9/icon/1.png")));
    // The image is set by hand, so the reset by prepareForReuse can be seen.
    cell->icon->setImage(ui::Image::named(QStringLiteral("cell_star_10")));   // as if the picture had come
    // Reuse must drop the pending address and put the placeholder back.
    cell->prepareForReuse();
    EXPECT_TRUE(UIImageViewKVWebCache::currentImageURL(cell->icon).isEmpty());
    EXPECT_EQ(cell->icon->image(), ui::Image::named(QStringLiteral("app_icon_placeholder")));
    // The next app's picture is asked for; one without an address keeps the placeholder.
    fillAppListCell(cell, appNamed(2, QStringLiteral("二")), 2, 1, false);
    EXPECT_TRUE(UIImageViewKVWebCache::currentImageURL(cell->icon).isEmpty());
    EXPECT_EQ(cell->icon->image(), ui::Image::named(QStringLiteral("app_icon_placeholder")));
    delete cell;
}

// Only http and https addresses start a fetch; file, qrc, data and ftp addresses leave no current
// URL. Right after the fill the image is the placeholder in every case, whether or not a fetch was
// started.
TEST_F(AppListCellTest, PicturesComeOnlyFromWebAddresses) {
    AppListCell* cell = AppListCell::loadFromLayout();
    cell->initCell();
    const struct {
        const char* address;
        bool fetched;
    } cases[] = {{"http://127.0.0.1:9/a.png", true},  {"https://127.0.0.1:9/a.png", true},
                 {"file:///etc/passwd", false},       {"qrc:/images/a.png", false},
                 {"data:image/png;base64,AAAA", false}, {"ftp://127.0.0.1/a.png", false}};
    for (const auto& c : cases) {
        fillAppListCell(cell, appNamed(1, QStringLiteral("一"), QString::fromLatin1(c.address)), 1, 0, false);
        EXPECT_EQ(!UIImageViewKVWebCache::currentImageURL(cell->icon).isEmpty(), c.fetched) << c.address;
        EXPECT_EQ(cell->icon->image(), ui::Image::named(QStringLiteral("app_icon_placeholder"))) << c.address;
    }
    delete cell;
}

TEST_F(AppListCellTest, RowsShowingOneIconShareItsDecodedPicture) {
    // Encodes a 40 by 40 PNG in memory and stores its bytes in the data cache under the icon
    // address, so both fills can find the picture there.
    QImage px(QSize(40, 40), QImage::Format_ARGB32);
    px.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    px.save(&buffer, "PNG");
    const QString address = QStringLiteral("http://127.0.0.1:9/icon/shared.png");
    KVDataCacheManager::sharedManager().storeData(png, address);
    AppListCell* first = AppListCell::loadFromLayout();
    AppListCell* second = AppListCell::loadFromLayout();
    fillAppListCell(first, appNamed(1, QStringLiteral("一"), address), 2, 0, false);
    fillAppListCell(second, appNamed(2, QStringLiteral("二"), address), 2, 1, false);
    const ui::Image placeholder = ui::Image::named(QStringLiteral("app_icon_placeholder"));
    // Waits until neither cell shows the placeholder; if that does not happen in time, the test
    // stops here.
    ASSERT_TRUE(testsupport::waitUntil([&] { return first->icon->image() != placeholder && second->icon->image() != placeholder; }));
    EXPECT_EQ(first->icon->image().toImage().pixelColor(5, 5), QColor(Qt::darkCyan));
    // The two cells are expected to hold an equal image value, which this test takes to mean the
    // picture was decoded once.
    EXPECT_EQ(first->icon->image(), second->icon->image()) << "decoded once";
    delete first;
    delete second;
}

TEST_F(AppListCellTest, TheDownloadButtonQueuesTheAppOnce) {
    // The master controller becomes the root so that its manage bar's badge follows the download
    // queue's count.
    auto* master = new MasterViewController();
    window()->makeKeyAndVisible();
    window()->setRootViewController(master);
    settle();
    AppListCell* cell = AppListCell::loadFromLayout();
    cell->initCell();
    window()->addSubview(cell);
    fillAppListCell(cell, appNamed(31, QStringLiteral("下载我")), 1, 0, false);
    // The tap goes through the window's hit test at the button's centre, then lets animations
    // settle.
    tap(cell->down);
    const auto items = TDownloadQueue::sharedQueue().downloadingItems();
    ASSERT_EQ(items.size(), 1u);
    // The queued item must be a LocalAppInfo that carries the row app's bundle id.
    const auto queued = std::dynamic_pointer_cast<LocalAppInfo>(items.front());
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->bundleID, QStringLiteral("com.example.app31"));
    EXPECT_EQ(master->manageBar()->badgeValue(), QStringLiteral("1"));
    // The queue refuses the same app again and says so.
    tap(cell->down);
    EXPECT_EQ(TDownloadQueue::sharedQueue().downloadingItems().size(), 1u);
    EXPECT_TRUE(toastShown(QStringLiteral("下载我 正在下载...")));
    // A row without an app queues nothing.
    cell->setAppInfoLite(nullptr);
    // Calls the button's handler directly, because the row now holds no app.
    cell->downButtonTaped();
    EXPECT_EQ(TDownloadQueue::sharedQueue().downloadingItems().size(), 1u);
}

// A tall scroll view in the window applying the rule with its own state.
class RuleScroll : public ui::ScrollViewDelegate {
public:
    // Runs on every scroll the view reports, including offsets set in code (see
    // MovesNobodyMadeOnlyMoveTheMark), each time with this object's own state.
    void scrollViewDidScroll(ui::ScrollView* scrollView) override { applyTabBarRule(state, scrollView); }
    TabBarRuleState state;
};

// Replaces the tab-bar visibility hook so that every visibility the rule asks for is recorded. The
// content is 4000 points tall and starts at offset 1000, so it can move both ways without reaching
// an edge.
class TabBarRuleTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        widgetHooks().setTabBarVisibility = [this](bool visible, bool) { calls.append(visible); };
        window()->makeKeyAndVisible();
        scroll = new ui::ScrollView(QRectF(0, 20, 320, 400));
        scroll->setContentSize(QSizeF(320, 4000));
        scroll->setDelegate(&rule);
        scroll->setContentOffset(QPointF(0, 1000));
        window()->addSubview(scroll);
        // The finger starts inside the scroll view, whose frame spans y 20 to 420.
        finger = QPointF(160, 220);
    }
    // Moves the finger 1 pt at a time until the content moved `by` (negative: back) since this call.
    void moveContent(qreal by) {
        const qreal from = scroll->contentOffset().y();
        // Up to 400 one-point steps, so the loop cannot run forever if the content stops
        // following. The assert then requires the exact distance, so an overshoot also fails.
        for (int guard = 0; guard < 400 && std::abs(scroll->contentOffset().y() - from) < std::abs(by); ++guard) {
            advance(ui::detail::kFrameMs);
            // The finger moves up to carry the content towards its end (a larger offset), and down
            // to carry it back.
            finger += QPointF(0, by > 0 ? -1 : 1);
            window()->touchMove(finger);
        }
        ASSERT_EQ(scroll->contentOffset().y() - from, by);
    }
    void press() {
        window()->touchDown(finger);
        // Past the pan's start so the content follows the finger from here.
        for (int i = 0; i < 12 && !scroll->isDragging(); ++i) {
            advance(ui::detail::kFrameMs);
            finger += QPointF(0, -1);
            window()->touchMove(finger);
        }
        ASSERT_TRUE(scroll->isDragging());
    }
    void release() {
        // Pauses before lifting the finger, as drag() does, then lets any running animation end.
        advance(400);
        window()->touchUp(finger);
        settle(1500);
    }

    RuleScroll rule;
    QPointer<ui::ScrollView> scroll;
    QPointF finger;
    QList<bool> calls;
};

// The hide needs more than 15 points towards the end: 15 gives no call and the 16th point gives
// false. Going back, 15 points give no true and the 16th gives true.
TEST_F(TabBarRuleTest, SixteenPointsTowardsTheEndHideTheBarAndSixteenBackShowIt) {
    press();
    calls.clear();
    moveContent(15);
    EXPECT_TRUE(calls.isEmpty()) << "15 pt is not more than 15";
    moveContent(1);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_FALSE(calls.last());
    calls.clear();
    moveContent(-15);
    EXPECT_FALSE(calls.contains(true));
    moveContent(-1);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_TRUE(calls.last());
    release();
}

// The forward sum survives the lift: 10 points in the first drag plus 5 in the second give no
// call, and one more point, 16 in all, hides the bar.
TEST_F(TabBarRuleTest, TheSumCarriesOverFromOneDragToTheNext) {
    press();
    calls.clear();
    moveContent(10);
    release();
    EXPECT_TRUE(calls.isEmpty());
    press();
    calls.clear();
    moveContent(5);
    EXPECT_TRUE(calls.isEmpty()) << "10 + 5";
    moveContent(1);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_FALSE(calls.last());
    release();
}

// Offsets set in code, with no finger down, go from 1000 to 1400 to 200. The mark follows to 200,
// both sums stay 0 despite 400 points forward and 1200 back, and the hook is never called.
TEST_F(TabBarRuleTest, MovesNobodyMadeOnlyMoveTheMark) {
    calls.clear();
    scroll->setContentOffset(QPointF(0, 1400));
    scroll->setContentOffset(QPointF(0, 200));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(rule.state.last, 200);
    EXPECT_EQ(rule.state.forward, 0);
    EXPECT_EQ(rule.state.backward, 0);
}

}  // namespace

// Pictures of every page and screen of the category tab, filled from the stand-in portal, each checked for
// legible labels.
#include <gtest/gtest.h>

#include "CategoryFixture.h"

namespace {

using namespace categorytest;
using testsupport::PortalSim;
using testsupport::waitUntil;

// Fixture for the screen pictures. Its PortalSim serves the tab's requests and must be running, as
// checked in SetUp.
class CategoryScreensUi : public CategoryTest {
protected:
    void SetUp() override {
        CategoryTest::SetUp();
        // Without the portal no list would fill, so the test stops here rather than take pictures
        // of empty screens.
        ASSERT_TRUE(sim.isRunning());
    }
    // Opens the tab and waits up to 10 s until the all-apps list has ended its request and the
    // game categories are known, so later taps find filled rows.
    void openLoaded() {
        openCategoryTab();
        ASSERT_TRUE(waitUntil([&] {
            return !allApps()->isRequesting() && !CategoryViewController::getGameCategorys().isEmpty();
        }, 10000));
        settle();
    }
    // Lets picture downloads land.
    static void pictures() {
        // 400 ms of real time for the downloads to arrive, then a settle so the views redraw with
        // them.
        testsupport::spinFor(400);
        settle();
    }
    static ::testing::AssertionResult legible(const char* name) {
        // Pictures are filed under "category" with the given name.
        return testsupport::screenIsLegible(window(), QStringLiteral("category"), QString::fromLatin1(name));
    }

    PortalSim sim;
};

TEST_F(CategoryScreensUi, AllAppsPage) {
    openLoaded();
    pictures();
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("category"), QStringLiteral("all_apps")));
}

TEST_F(CategoryScreensUi, GamesDetailWithItsPagesAndMenu) {
    openLoaded();
    // The cell at IndexPath(0, 1) is expected to open the games detail; the next line checks that
    // by the type of the top screen.
    tap(allApps()->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 1)));
    auto* detail = top<CategoryAppDetailVC>();
    ASSERT_TRUE(detail);
    // Waits for both the all list and the rank list, so the later pictures show filled pages.
    ASSERT_TRUE(waitUntil([&] { return !detail->appAll()->listView()->listSource().isEmpty() &&
                                       !detail->appRank()->listView()->listSource().isEmpty(); }, 10000));
    pictures();
    EXPECT_TRUE(legible("games_all"));
    tap(detail->segmentBar()->segmentButton(1));
    pictures();
    EXPECT_TRUE(legible("games_hot"));
    tap(detail->segmentBar()->segmentButton(2));
    pictures();
    EXPECT_TRUE(legible("games_rank"));
    // Back on segment 0 before the menu opens, so the menu picture shows over the all list.
    tap(detail->segmentBar()->segmentButton(0));
    tap(barButton(detail->rightButtonItem()));
    pictures();
    EXPECT_TRUE(detail->menuView()->menuUnfold());
    EXPECT_TRUE(legible("games_menu"));
}

TEST_F(CategoryScreensUi, TopicsTopicDetailAndDeveloperApps) {
    openLoaded();
    tap(allApps()->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    auto* topics = top<CategoryAppAttentionVC>();
    ASSERT_TRUE(topics);
    ASSERT_TRUE(waitUntil([&] { return !topics->arrAttentions().isEmpty() && !topics->isRequesting(); }, 10000));
    pictures();
    auto* row = qobject_cast<AttentionCell*>(topics->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 1)));
    ASSERT_TRUE(row);
    // A leftward swipe of 80 px that starts 60 px right of the row's centre opens the row.
    swipe(centreOf(row) + QPointF(60, 0), -80);
    EXPECT_TRUE(row->isOpen());
    EXPECT_TRUE(legible("topics"));
    tap(topics->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    auto* detail = top<AttentionDetailVC>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitUntil([&] { return !detail->listData().isEmpty() && !detail->isRequesting(); }, 10000));
    pictures();
    EXPECT_TRUE(legible("topic_detail"));

    // The developer screen is pushed straight from its route with ID 1001. isViewLoaded is awaited
    // along with the end of the request.
    tabNavigation()->pushViewController(screenRoutes().makeCompanyApps(QStringLiteral("1001")), false);
    auto* company = top<CompanyAppsViewController>();
    ASSERT_TRUE(company);
    ASSERT_TRUE(waitUntil([&] { return !company->isRequesting() && company->isViewLoaded(); }, 10000));
    pictures();
    EXPECT_TRUE(legible("developer_apps"));
}

TEST_F(CategoryScreensUi, AlbumCardsFilterAndAlbumDetail) {
    openLoaded();
    tap(pages()->segmentedBar()->segmentButton(1));
    ASSERT_TRUE(waitUntil([&] { return !albums()->listData().isEmpty() && !albums()->isRequesting(); }, 10000));
    pictures();
    EXPECT_TRUE(legible("albums"));
    // An offset of 400 brings the stacked cards into view for the second picture.
    albums()->tableView()->setContentOffset(QPointF(0, 400));
    pictures();
    EXPECT_TRUE(legible("albums_stacked"));
    albums()->tableView()->setContentOffset(QPointF(0, 0));
    tap(albums()->headerView()->arrLabels().first());
    EXPECT_TRUE(albums()->headerView()->unfold());
    EXPECT_TRUE(legible("albums_filter"));
    // A second tap on the first label folds the filter again before a card is tapped.
    tap(albums()->headerView()->arrLabels().first());

    AlbumCell* card = albums()->tableView()->views().first();
    // Point (100, 100) inside the first card, converted to window coordinates for the tap.
    tapAt(card->convertPointToView(QPointF(100, 100), nullptr));
    auto* detail = top<CategoryAlbumDetailVC>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitUntil([&] { return !detail->listData().isEmpty() && !detail->isRequesting(); }, 10000));
    pictures();
    EXPECT_TRUE(legible("album_detail"));
    // Tapping the detail's header unfolds it for the last picture.
    tap(detail->headerView());
    settle();
    EXPECT_TRUE(legible("album_detail_unfolded"));
}

TEST_F(CategoryScreensUi, FavouritesWithTopicsAndAlbums) {
    // A topic and an album are added before the tab opens, so the favourites page has rows to
    // show.
    AppGlobal::addAttention(topicRecord(QStringLiteral("1"), QStringLiteral("动作精选")));
    AppGlobal::addAlbum(albumRecord(QStringLiteral("201"), QStringLiteral("经典合辑一")));
    openLoaded();
    tap(pages()->segmentedBar()->segmentButton(2));
    pictures();
    EXPECT_TRUE(legible("favourites"));
    ui::TableViewCell* row = favourites()->tableView()->cellForRowAtIndexPath(ui::IndexPath(1, 0));
    ASSERT_TRUE(row);
    longPress(centreOf(row));
    EXPECT_TRUE(qobject_cast<AttentionCell*>(row)->isOpen());
    EXPECT_TRUE(legible("favourites_open"));
}

}  // namespace

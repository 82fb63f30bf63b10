// The home tab against the stand-in portal: the banner and section requests with their fields, the
// cached blocks, an offline start, failing and empty section replies, and the full section lists.
#include <QFile>
#include <gtest/gtest.h>

#include "HomeFixture.h"
#include "support/PortalSim.h"

namespace {

using namespace hometest;
using testsupport::PortalSim;
using testsupport::waitUntil;

// Each test builds its own PortalSim as a member, so the portal is live before the home tab first
// asks for data. The helpers filter the sim's request log by endpoint and read single fields out
// of logged requests.
class HomeIt : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        // The log is emptied here so that the request counts in every test cover only what
        // happened after setup, not anything the sim logged while starting.
        sim.clearLog();
    }
    // The home tab's adverts (the BT tab asks for its banner too).
    QJsonArray indexAds() const {
        QJsonArray out;
        for (const QJsonValue& entry : sim.requestsTo(QStringLiteral("IndexAd.ashx"))) {
            // The BT tab's banner request uses this endpoint too, and only its adname tells it
            // apart, so it is dropped here. Without this filter the home-tab counts of 4, 8, 12
            // and 16 used below would drift.
            if (field(entry, "adname") != QStringLiteral("IOS客户端BT应用推荐2.1")) out.append(entry);
        }
        return out;
    }
    QJsonArray lists() const { return sim.requestsTo(QStringLiteral("applistbyjson.ashx")); }
    // Reads one named field of a logged request through PortalSim::fieldValue. A field the request
    // never sent comes back null, which the paging tests use to tell a first or refresh request
    // from a page request.
    static QString field(const QJsonValue& entry, const char* name) {
        return PortalSim::fieldValue(entry.toObject(), QString::fromLatin1(name));
    }
    // Home counts as loaded once four IndexAd requests are logged (the banner plus three
    // sections), no section cell is still requesting, and the banner scroller has at least one
    // page. It polls for up to 15 seconds.
    bool homeLoaded() {
        return waitUntil([&] {
            return indexAds().size() >= 4 && sectionsSettled() && home()->ascrolldview()->PAGENUM() > 0;
        }, 15000);
    }
    // Pushes the full list for a section type through the home controller, then settles so that
    // the push and the list's first request have started before the test looks at the list.
    RecommendedListViewController* openFullList(int type) {
        RecommendedListViewController* list = home()->pushListForType(type);
        settle();
        return list;
    }
    // As the user asks it: a drag past the list's end.
    static void nextPage(RecommendedListViewController* list) { dragPastEnd(list->tableView()); }
    // Sets RequestRefresh on the table before calling the delegate, the same state a pull-down
    // leaves. The paging tests check that this sends no currentpage and brings the list back to
    // ten rows.
    static void refresh(RecommendedListViewController* list) {
        list->tableView()->setRequestType(UIExtendedTableView::RequestRefresh);
        list->extendedTableDidTriggerRefresh(list->tableView());
    }

    PortalSim sim;
};

// Checks the exact field sets and values of the four home requests, the newest section's layout
// from a full reply, and the cache files of all four blocks. It then checks that turning on band
// saving changes ishd from 1 to 0 on the next pull.
TEST_F(HomeIt, TheBannerAndTheThreeSectionsAskWithTheirFieldsAndIshdFollowsTheSaveBandSetting) {
    openHome();
    ASSERT_TRUE(homeLoaded());
    QJsonArray log = indexAds();
    ASSERT_EQ(log.size(), 4);
    // The four requests run side by side, so they reach the portal in any order.
    const auto byName = [&log](const QString& name) {
        for (const QJsonValue& entry : log) {
            if (field(entry, "adname") == name) return entry.toObject();
        }
        return QJsonObject();
    };
    const QJsonObject banner = byName(QStringLiteral("首页顶部图片"));
    // Only the banner request sends client. The three section requests below send just three
    // fields and ask for the jsonandimages type.
    EXPECT_EQ(PortalSim::fieldNames(banner), QStringList({"ishd", "type", "adname", "client"}));
    EXPECT_EQ(field(banner, "type"), QStringLiteral("images"));
    EXPECT_EQ(field(banner, "client"), QStringLiteral("iphone"));
    for (const QString& name : {QStringLiteral("首页最新上架"), QStringLiteral("首页小编推荐"), QStringLiteral("首页网游推荐")}) {
        const QJsonObject entry = byName(name);
        EXPECT_EQ(PortalSim::fieldNames(entry), QStringList({"ishd", "type", "adname"})) << name.toStdString();
        EXPECT_EQ(field(entry, "type"), QStringLiteral("jsonandimages"));
    }
    for (const QJsonValue& entry : log) EXPECT_EQ(field(entry, "ishd"), QStringLiteral("1"));

    // The newest section holds more than eight apps and pictures: two rows of four and two pictures.
    RecommendListCell* newest = section(1);
    EXPECT_GT(newest->apps().size(), 8);
    EXPECT_EQ(newest->itemViews().size(), 8);
    EXPECT_EQ(newest->pictureViews().size(), 2);
    EXPECT_TRUE(newest->loadingFailed->isHidden());
    // Section type 1 is table row 1. The row must be exactly as high as the cell reports, so the
    // table has to use the cell's height after the block is bound.
    EXPECT_EQ(home()->maintable()->rectForRowAtIndexPath(ui::IndexPath(0, 1)).height(), newest->cellHeight());
    // 100 is the collapsed height of a failed section (see the failure test), so anything above it
    // shows that content was laid out.
    EXPECT_GT(newest->cellHeight(), 100);

    // Every block is kept under its key once its reply is in.
    KVDataCacheManager& cache = KVDataCacheManager::sharedManager();
    // Cache writes can still be pending after the replies. Flushing first makes the file-existence
    // checks independent of timing.
    cache.flushPendingWrites();
    for (const QString& key : {QStringLiteral("scorlladvertising"), QStringLiteral("AdvertisingAppListViewCache1"),
                               QStringLiteral("AdvertisingAppListViewCache2"), QStringLiteral("AdvertisingAppListViewCache3")})
        EXPECT_TRUE(QFile::exists(cache.cachePathForKey(key))) << key.toStdString();

    // Band saving is switched on and the log cleared before the pull, so only the refresh's own
    // four requests are checked for ishd 0.
    AppSetting::sharedSetting().setSaveNetworkBand(true);
    sim.clearLog();
    pullHome();
    ASSERT_TRUE(waitUntil([&] { return indexAds().size() == 4 && sectionsSettled(); }, 15000));
    for (const QJsonValue& entry : indexAds()) EXPECT_EQ(field(entry, "ishd"), QStringLiteral("0"));
    // RequestNone shows that the pull-down state was reset once every section answered.
    EXPECT_EQ(home()->maintable()->requestType(), UIExtendedTableView::RequestNone);
}

// Loads once online to fill the cache, tears the tab window down, and opens it again offline. The
// sections rebuild from the cache without requesting, and only the banner request goes out.
TEST_F(HomeIt, OfflineTheCachedBlocksShowAndOnlyTheBannerAsks) {
    openHome();
    ASSERT_TRUE(homeLoaded());
    // Section 2's item count from the online load. It is compared after the offline reopen to show
    // that the cached block gives the same layout.
    const int items = int(section(2)->itemViews().size());
    ASSERT_GT(items, 0);
    KVDataCacheManager::sharedManager().flushPendingWrites();
    // The root is cleared before the delete so the window no longer refers to the controller.
    // master is a QPointer and reads null after the delete.
    window()->setRootViewController(nullptr);
    delete master.data();
    settle();

    setOnline(false);
    sim.clearLog();
    openHome();
    EXPECT_EQ(int(section(2)->itemViews().size()), items);
    for (int type = 1; type <= 3; ++type) {
        EXPECT_FALSE(section(type)->dataRequesting());
        EXPECT_TRUE(section(type)->loadingFailed->isHidden());
    }
    ASSERT_TRUE(waitUntil([&] { return indexAds().size() == 1; }, 10000));
    // Waits a little longer and checks again, so a section request that arrives late would still
    // be caught: the count must stay at exactly one.
    testsupport::spinFor(300);
    ASSERT_EQ(indexAds().size(), 1);
    EXPECT_EQ(field(indexAds()[0], "adname"), QStringLiteral("首页顶部图片"));
    EXPECT_GT(home()->ascrolldview()->PAGENUM(), 0) << "the cached banner";

    // A pull offline only says so.
    pullHome();
    EXPECT_TRUE(toastShown(kNoNetwork));
    // A short spin before counting gives any request the pull might start time to reach the log.
    testsupport::spinFor(200);
    EXPECT_EQ(indexAds().size(), 1);
}

TEST_F(HomeIt, FailedSectionsShowTheirFailureAndTheRefreshStillEnds) {
    // Every IndexAd reply fails with status 500 until clearFaults below removes the fault, so both
    // the first load and the first pull fail.
    sim.setFault(QJsonObject{{"path", "IndexAd.ashx"}, {"count", 0}, {"errorStatus", 500}});
    openHome();
    ASSERT_TRUE(waitUntil([&] { return indexAds().size() == 4 && sectionsSettled(); }, 15000));
    for (int type = 1; type <= 3; ++type) {
        EXPECT_FALSE(section(type)->loadingFailed->isHidden()) << type;
        EXPECT_TRUE(section(type)->contentContainer->isHidden()) << type;
        // A failed section hides its content container and collapses to 100 points.
        EXPECT_EQ(section(type)->cellHeight(), 100) << type;
    }
    pullHome();
    // Each pull repeats all four requests, so the log grows to 8, then 12, then 16. The refresh
    // must end even when every reply failed.
    ASSERT_TRUE(waitUntil([&] { return indexAds().size() == 8 && sectionsSettled(); }, 15000));
    EXPECT_EQ(home()->maintable()->requestType(), UIExtendedTableView::RequestNone);
    EXPECT_FALSE(home()->extendedTableDataSourceIsRequesting(home()->maintable()));

    // Good blocks, then garbage: the blocks and their cached copies stay.
    sim.clearFaults();
    pullHome();
    ASSERT_TRUE(waitUntil([&] { return indexAds().size() == 12 && sectionsSettled(); }, 15000));
    // Section 3 now shows a good block of eight items. Its cached bytes are kept to compare after
    // the malformed replies.
    ASSERT_EQ(section(3)->itemViews().size(), 8);
    KVDataCacheManager::sharedManager().flushPendingWrites();
    const QByteArray good = KVDataCacheManager::sharedManager().dataFromKey(section(3)->cacheKey());
    // Malformed bodies must not replace the shown block, show the failure view, or overwrite the
    // cache entry.
    sim.setFault(QJsonObject{{"path", "IndexAd.ashx"}, {"count", 0}, {"malformedBody", true}});
    pullHome();
    ASSERT_TRUE(waitUntil([&] { return indexAds().size() == 16 && sectionsSettled(); }, 15000));
    EXPECT_EQ(section(3)->itemViews().size(), 8);
    EXPECT_TRUE(section(3)->loadingFailed->isHidden());
    EXPECT_EQ(KVDataCacheManager::sharedManager().dataFromKey(section(3)->cacheKey()), good);
    EXPECT_EQ(home()->maintable()->requestType(), UIExtendedTableView::RequestNone);
}

TEST_F(HomeIt, EmptySectionRepliesStillEndTheRefresh) {
    // Answers every request with status 200 and an empty body. ApiHostOverride sends API calls to
    // it for as long as host is in scope.
    FixedReplyServer empty(200, QByteArray());
    ApiHostOverride host(empty.host());
    openHome();
    // The server counts every request it receives, unfiltered, hence >= for the four home requests
    // and the eight after one pull.
    ASSERT_TRUE(waitUntil([&] { return empty.requests() >= 4 && sectionsSettled(); }, 15000));
    pullHome();
    ASSERT_TRUE(waitUntil([&] { return empty.requests() >= 8 && sectionsSettled(); }, 15000));
    EXPECT_EQ(home()->maintable()->requestType(), UIExtendedTableView::RequestNone);
    // An empty body counts as a failure for every section.
    for (int type = 1; type <= 3; ++type) EXPECT_FALSE(section(type)->loadingFailed->isHidden());
    // Each refresh reuses the section's one loading view.
    int loadingViews = 0;
    // Counts the loading views among the content view's subviews. After the first load and one
    // pull there must still be one, not one per request.
    for (ui::View* v : section(1)->contentView()->subviews()) loadingViews += qobject_cast<YLoadingView*>(v) != nullptr;
    EXPECT_EQ(loadingViews, 1);
}

TEST_F(HomeIt, AFullListPagesWithItsConditionAndARefreshStartsFromPageOne) {
    openHome();
    ASSERT_TRUE(homeLoaded());
    // Clearing the log once home has loaded leaves only the full list's own requests to check.
    sim.clearLog();
    RecommendedListViewController* list = openFullList(1);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->navTitle()->text(), QStringLiteral("新品推荐"));
    ASSERT_TRUE(waitUntil([&] { return list->dicData().size() == 10; }, 10000));
    QJsonArray log = lists();
    ASSERT_EQ(log.size(), 1);
    // The first page sends no currentpage field at all; from page 2 on it is added, as checked
    // below.
    EXPECT_EQ(PortalSim::fieldNames(log[0].toObject()),
              QStringList({"ishd", "p_Partners", "platform", "category", "order", "pagesize"}));
    EXPECT_EQ(field(log[0], "p_Partners"), QStringLiteral("EG_WGZHQH_5351"));
    EXPECT_EQ(field(log[0], "order"), QStringLiteral("new"));
    EXPECT_EQ(field(log[0], "category"), QStringLiteral("games"));
    KVDataCacheManager::sharedManager().flushPendingWrites();
    // The list's cache key is the fixed prefix followed by the list's title.
    EXPECT_TRUE(QFile::exists(KVDataCacheManager::sharedManager().cachePathForKey(QStringLiteral("recommendedlist新品推荐"))));
    const auto firstPage = list->dicData();

    for (int page = 2; page <= 3; ++page) {
        nextPage(list);
        // Pages hold ten rows, so page 2 brings the list to 20 rows and page 3 to 30.
        ASSERT_TRUE(waitUntil([&] { return list->dicData().size() == 10 * page && !list->dataIsLoading(); }, 10000));
        EXPECT_EQ(field(lists().last(), "currentpage"), QString::number(page));
    }
    refresh(list);
    ASSERT_TRUE(waitUntil([&] { return list->dicData().size() == 10 && !list->dataIsLoading(); }, 10000));
    // isNull rather than empty: the refresh request leaves out currentpage, just like the first
    // request.
    EXPECT_TRUE(field(lists().last(), "currentpage").isNull());
    EXPECT_EQ(list->dicData().first()->ID, firstPage.first()->ID);
    // Paging after the refresh asks page 2 again, so the refresh also reset the page counter.
    nextPage(list);
    ASSERT_TRUE(waitUntil([&] { return list->dicData().size() == 20 && !list->dataIsLoading(); }, 10000));
    EXPECT_EQ(field(lists().last(), "currentpage"), QStringLiteral("2"));
}

// In section 3's full list, a 500 and then a malformed reply for page 2 each leave ten rows and
// end the request state, and the next drag asks page 2 again. An empty reply to a refresh keeps
// all 20 rows; a later good refresh goes back to ten.
TEST_F(HomeIt, AFullListAsksAFailedPageAgainAndRefreshesAfterAnEmptyReply) {
    openHome();
    ASSERT_TRUE(homeLoaded());
    RecommendedListViewController* list = openFullList(3);
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return list->dicData().size() == 10 && !list->dataIsLoading(); }, 10000));
    // Section 3's list sends a tag field where section 1's list sent category and order.
    EXPECT_EQ(field(lists().last(), "tag"), QStringLiteral("网游"));

    // With count 1 each fault hits only the next list request, so the drag after the loop gets a
    // good page 2.
    for (const QJsonObject& fault : {QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"errorStatus", 500}},
                                     QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"malformedBody", true}}}) {
        sim.setFault(fault);
        nextPage(list);
        ASSERT_TRUE(waitUntil([&] { return !list->dataIsLoading(); }, 10000));
        // The failed request asked for page 2, and the ten rows stay; the next drag must ask page
        // 2 again.
        EXPECT_EQ(field(lists().last(), "currentpage"), QStringLiteral("2"));
        EXPECT_EQ(list->dicData().size(), 10);
        EXPECT_EQ(list->tableView()->requestType(), UIExtendedTableView::RequestNone);
    }
    nextPage(list);
    ASSERT_TRUE(waitUntil([&] { return list->dicData().size() == 20 && !list->dataIsLoading(); }, 10000));
    EXPECT_EQ(field(lists().last(), "currentpage"), QStringLiteral("2"));

    {
        // Kept in its own scope so the override and the server end before the last refresh, which
        // reaches PortalSim again.
        FixedReplyServer empty(200, QByteArray());
        ApiHostOverride host(empty.host());
        refresh(list);
        ASSERT_TRUE(waitUntil([&] { return empty.requests() == 1 && !list->dataIsLoading(); }, 10000));
        // An empty reply to a refresh keeps the 20 rows rather than clearing the list.
        EXPECT_EQ(list->dicData().size(), 20);
        EXPECT_EQ(list->tableView()->requestType(), UIExtendedTableView::RequestNone);
    }
    refresh(list);
    ASSERT_TRUE(waitUntil([&] { return list->dicData().size() == 10 && !list->dataIsLoading(); }, 10000));
}

// At the end of a full list, once the finger lifted and the list came to rest, the last row stands whole:
// the tab bar the home tab showed for the push leaves while the finger drags towards the end. The portal
// is asked for no page past the last one, however often the user drags on there.
TEST_F(HomeIt, AtTheEndOfAFullListTheLastRowStandsWholeAndNoPageIsAskedPastIt) {
    openHome();
    ASSERT_TRUE(homeLoaded());
    sim.clearLog();
    RecommendedListViewController* list = openFullList(3);
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return list->dicData().size() == 10 && !list->dataIsLoading(); }, 10000));
    // The tab bar is shown right after the push; the drags below may hide it.
    ASSERT_TRUE(master->tabBarShow());
    // At rest: no list moves, and the tab bar neither comes nor goes.
    const auto atRest = [&] { return testsupport::runUntilAtRest(window(), {master->tabBar()}); };
    int calm = 0;
    // Drags until four drags in a row add no rows, capped at 30 drags. calm goes back to 0
    // whenever a drag still adds rows.
    for (int drag = 0; drag < 30 && calm < 4; ++drag) {
        const int before = int(list->dicData().size());
        nextPage(list);
        ASSERT_TRUE(waitUntil([&] { return !list->dataIsLoading(); }, 10000));
        ASSERT_TRUE(atRest());
        calm = int(list->dicData().size()) == before ? calm + 1 : 0;
    }
    ASSERT_EQ(calm, 4) << "the list kept growing";
    ASSERT_TRUE(atRest());

    const int rows = int(list->dicData().size());
    ui::TableViewCell* last = list->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, rows - 1));
    ASSERT_TRUE(last);
    // Both rects are converted to window coordinates so they can be compared. The 0.5 margins
    // below allow for half-point rounding.
    const QRectF row = last->convertRectToView(last->bounds(), nullptr);
    ui::TabBar* bar = master->tabBar();
    const QRectF barRect = bar->convertRectToView(bar->bounds(), nullptr);
    EXPECT_TRUE(!master->tabBarShow() || row.bottom() <= barRect.top() + 0.5)
        << "last row " << row.top() << "-" << row.bottom() << " under the tab bar from " << barRect.top();
    // A hidden bar must sit at or below the window's bottom edge, that is, off screen.
    if (!master->tabBarShow()) {
        EXPECT_GE(barRect.top(), window()->bounds().height() - 0.5);
    }
    EXPECT_LE(row.bottom(), window()->bounds().height() + 0.5);

    // The expected log is a first request without currentpage (a null QString), then pages 2 to
    // rows/10+1. For example, 35 rows give null, 2, 3, 4: page 4 brought the last five rows, and
    // later drags asked for nothing more.
    QStringList asked;
    for (const QJsonValue& entry : lists()) asked << field(entry, "currentpage");
    QStringList expected{QString()};
    for (int page = 2; page <= rows / 10 + 1; ++page) expected << QString::number(page);
    EXPECT_EQ(asked, expected);
}

// Offline, pushing a full list shows the no-network toast, logs no list request, and leaves the
// list empty.
TEST_F(HomeIt, AFullListOfflineSaysSoAndAsksNothing) {
    openHome();
    ASSERT_TRUE(homeLoaded());
    setOnline(false);
    sim.clearLog();
    RecommendedListViewController* list = openFullList(2);
    ASSERT_TRUE(list);
    EXPECT_TRUE(toastShown(kNoNetwork));
    // A short spin gives any request the push might start time to reach the log before the count.
    testsupport::spinFor(200);
    EXPECT_EQ(lists().size(), 0);
    EXPECT_TRUE(list->dicData().isEmpty());
}

}  // namespace

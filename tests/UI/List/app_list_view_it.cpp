// The paged app list against the stand-in portal: fields and pages, the cached copy, offline starts,
// rank lists, and the faults of the pattern it mends (failed pages asked again, bad replies that keep
// rows and cache, replaced requests, changed conditions).
#include <QFile>
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "UI/List/UIAppListView.h"
#include "support/PortalSim.h"

namespace {

using namespace listtest;
using testsupport::PortalSim;
using testsupport::waitUntil;

// Cache key shared by makeList, the stored copies the tests write and cached().
const QString kKey = QStringLiteral("testlistcache");

class AppListViewIt : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // Every test here talks to the portal simulator, so a test stops at once if it is not
        // running.
        ASSERT_TRUE(sim.isRunning());
        window()->makeKeyAndVisible();
    }

    // Creates a list for one endpoint, points its cache at kKey, sets the resource's category and
    // adds it to the window.
    UIAppListView* makeList(const char* endpoint, const QString& category = QStringLiteral("games")) {
        auto* list = new UIAppListView(QRectF(0, 20, 320, 440), QString::fromLatin1(endpoint));
        list->setCacheKey(kKey);
        list->appResource().category = category;
        window()->addSubview(list);
        return list;
    }
    QJsonArray requests(const char* endpoint) const { return sim.requestsTo(QString::fromLatin1(endpoint)); }
    static QString field(const QJsonValue& entry, const char* name) {
        return PortalSim::fieldValue(entry.toObject(), QString::fromLatin1(name));
    }
    // Waits up to 10 seconds for the resource to stop requesting; it returns false on timeout,
    // which the callers' asserts turn into a failure.
    bool settled(UIAppListView* list) { return waitUntil([list] { return !list->appResource().isRequesting(); }, 10000); }
    // The next page as the user asks it: a drag past the list's end.
    static void nextPage(UIAppListView* list) { dragPastEnd(list->listTable()); }
    // Skips the pull gesture: it marks the table as refreshing, then calls the list's refresh
    // trigger directly.
    static void refresh(UIAppListView* list) {
        list->listTable()->setRequestType(UIExtendedTableView::RequestRefresh);
        list->extendedTableDidTriggerRefresh(list->listTable());
    }
    static QList<int> ids(UIAppListView* list) {
        QList<int> out;
        for (const auto& app : list->listSource()) out.append(app->ID);
        return out;
    }
    // Returns a null array when nothing is stored under kKey; TheCachedCopyIs… relies on that.
    static QByteArray cached() { return KVDataCacheManager::sharedManager().dataFromKey(kKey); }

    PortalSim sim;
};

// The first request must carry exactly these ten fields in this order, asking for page 1 in pages
// of 10. Each later page adds ten rows, and a refresh goes back to page 1 with the same rows.
TEST_F(AppListViewIt, PagesByTenWithTheFieldsInOrderAndARefreshStartsAgain) {
    UIAppListView* list = makeList(UIAppListView::kAppListUrl);
    sim.clearLog();
    list->startAsyncRequest();
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10; }, 10000));
    QJsonArray log = requests(UIAppListView::kAppListUrl);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(PortalSim::fieldNames(log[0].toObject()),
              QStringList({"ishd", "platform", "category", "tag", "keyword", "company", "order", "isnetgame",
                           "currentpage", "pagesize"}));
    EXPECT_EQ(field(log[0], "currentpage"), QStringLiteral("1"));
    EXPECT_EQ(field(log[0], "pagesize"), QStringLiteral("10"));
    EXPECT_EQ(field(log[0], "category"), QStringLiteral("games"));
    EXPECT_EQ(field(log[0], "ishd"), QStringLiteral("1"));
    const QList<int> firstPage = ids(list);
    // Each next page is started only after the previous request has finished.
    ASSERT_TRUE(settled(list));

    for (int page = 2; page <= 3; ++page) {
        nextPage(list);
        ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10 * page; }, 10000));
        ASSERT_TRUE(settled(list));
        EXPECT_EQ(field(requests(UIAppListView::kAppListUrl).last(), "currentpage"), QString::number(page));
        EXPECT_EQ(list->currentPage(), page);
    }
    // Later pages are added after the first ten rows and leave those rows where they were.
    EXPECT_EQ(ids(list).mid(0, 10), firstPage);
    EXPECT_EQ(list->listTable()->numberOfRowsInSection(0), 30);

    refresh(list);
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10; }, 10000));
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(field(requests(UIAppListView::kAppListUrl).last(), "currentpage"), QStringLiteral("1"));
    EXPECT_EQ(ids(list), firstPage);
    // After the refresh the table's request type is back to none, so the next drag asks for page 2
    // again.
    EXPECT_EQ(list->listTable()->requestType(), UIExtendedTableView::RequestNone);
    nextPage(list);
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 20; }, 10000));
    EXPECT_EQ(field(requests(UIAppListView::kAppListUrl).last(), "currentpage"), QStringLiteral("2"));
}

TEST_F(AppListViewIt, TheCachedCopyIsThePageOneItemArrayWrittenOnlyWhenAReplyIsAccepted) {
    // The fault hits only the first matching request (count 1), so the refresh after it gets a
    // normal reply.
    sim.setFault(QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"errorStatus", 500}});
    UIAppListView* list = makeList(UIAppListView::kAppListUrl);
    list->startAsyncRequest();
    ASSERT_TRUE(waitUntil([&] { return requests(UIAppListView::kAppListUrl).size() == 1; }, 10000));
    ASSERT_TRUE(settled(list));
    // Pending cache writes are flushed first, so a write that was queued would show up as the
    // file.
    KVDataCacheManager::sharedManager().flushPendingWrites();
    EXPECT_TRUE(cached().isNull());
    EXPECT_FALSE(QFile::exists(KVDataCacheManager::sharedManager().cachePathForKey(kKey)));
    // The failure ended the first-load look.
    ASSERT_TRUE(list->loadingMask());
    EXPECT_TRUE(list->loadingMask()->isHidden());

    refresh(list);
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10; }, 10000));
    KVDataCacheManager::sharedManager().flushPendingWrites();
    EXPECT_TRUE(QFile::exists(KVDataCacheManager::sharedManager().cachePathForKey(kKey)));
    // The stored copy is the item array itself, ten entries long, and its first ID matches the
    // list's first row.
    const QJsonArray stored = QJsonDocument::fromJson(cached()).array();
    ASSERT_EQ(stored.size(), 10);
    EXPECT_EQ(stored[0].toObject().value(QStringLiteral("ID")).toInt(), list->listSource().first()->ID);

    // A next page never touches the cached copy.
    const QByteArray pageOne = cached();
    // Waits for the refresh to finish so that the drag starts a real next page.
    ASSERT_TRUE(settled(list));
    nextPage(list);
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 20; }, 10000));
    EXPECT_EQ(cached(), pageOne);
}

// Three kinds of failure, each for one request. After each one the list keeps its 10 rows, stays
// on page 1 and is no longer requesting. The next drag then asks for page 2 again, so the page
// count moves on only after a reply is accepted.
TEST_F(AppListViewIt, AFailedPageIsAskedAgainAndEndsThePagersLook) {
    UIAppListView* list = makeList(UIAppListView::kAppListUrl);
    list->startAsyncRequest();
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10; }, 10000));
    ASSERT_TRUE(settled(list));

    const struct {
        const char* what;
        QJsonObject fault;
    } faults[] = {
        {"error status", QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"errorStatus", 503}}},
        {"garbage body", QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"malformedBody", true}}},
        {"cut connection", QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"dropAfterBytes", 0}}},
    };
    for (const auto& f : faults) {
        sim.setFault(f.fault);
        nextPage(list);
        ASSERT_TRUE(settled(list)) << f.what;
        // The failed request was the one for page 2.
        EXPECT_EQ(field(requests(UIAppListView::kAppListUrl).last(), "currentpage"), QStringLiteral("2")) << f.what;
        EXPECT_EQ(list->listSource().size(), 10) << f.what;
        EXPECT_EQ(list->currentPage(), 1) << f.what;
        EXPECT_EQ(list->listTable()->requestType(), UIExtendedTableView::RequestNone) << f.what;
        EXPECT_FALSE(list->extendedTableDataSourceIsRequesting(list->listTable())) << f.what;
    }
    nextPage(list);
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 20; }, 10000));
    EXPECT_EQ(field(requests(UIAppListView::kAppListUrl).last(), "currentpage"), QStringLiteral("2"));
}

// A malformed body and a 404, each sent in reply to a refresh, must leave the rows, the cached
// bytes and the table's request type as they were.
TEST_F(AppListViewIt, ABadFirstPageKeepsRowsAndCache) {
    UIAppListView* list = makeList(UIAppListView::kAppListUrl);
    list->startAsyncRequest();
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10; }, 10000));
    ASSERT_TRUE(settled(list));
    const QByteArray good = cached();
    const QList<int> rows = ids(list);
    for (const QJsonObject& fault : {QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"malformedBody", true}},
                                     QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"errorStatus", 404}}}) {
        sim.setFault(fault);
        refresh(list);
        ASSERT_TRUE(settled(list));
        EXPECT_EQ(ids(list), rows);
        EXPECT_EQ(cached(), good);
        EXPECT_EQ(list->listTable()->requestType(), UIExtendedTableView::RequestNone);
    }
    // Well-formed JSON without the item array, and an empty body, are no pages either.
    for (const QByteArray& body : {QByteArray("{\"TotalCount\":3}"), QByteArray()}) {
        // One local server per body. The override sends the client there only until the end of
        // this iteration, and a request count of 1 shows that the refresh really reached it.
        FixedReplyServer server(200, body);
        ApiHostOverride host(server.host());
        refresh(list);
        ASSERT_TRUE(settled(list));
        EXPECT_EQ(server.requests(), 1);
        EXPECT_EQ(ids(list), rows);
        EXPECT_EQ(cached(), good);
        EXPECT_EQ(list->listTable()->requestType(), UIExtendedTableView::RequestNone);
    }
}

TEST_F(AppListViewIt, AReplacedRequestsReplyNeverReachesTheList) {
    UIAppListView* list = makeList(UIAppListView::kAppListUrl);
    list->startAsyncRequest();
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10; }, 10000));
    ASSERT_TRUE(settled(list));
    const QList<int> firstPage = ids(list);
    // The page-2 reply is held back 800 ms, long enough for the refresh to replace that request
    // while it is still on its way.
    sim.setFault(QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"delayMs", 800}});
    nextPage(list);
    // Waits until the page-2 request has been logged, so the refresh replaces a request that has
    // already gone out.
    ASSERT_TRUE(waitUntil([&] { return requests(UIAppListView::kAppListUrl).size() == 2; }, 10000));
    refresh(list);
    ASSERT_TRUE(settled(list));
    // Runs past the 800 ms delay, so a late page-2 reply would have arrived by now; it must not
    // add rows or move the page.
    testsupport::spinFor(1200);
    EXPECT_EQ(ids(list), firstPage);
    EXPECT_EQ(list->currentPage(), 1);
}

TEST_F(AppListViewIt, NewConditionsEmptyTheListBeforeTheirCachedCopyShows) {
    UIAppListView* list = makeList(UIAppListView::kAppListUrl);
    list->startAsyncRequest();
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10; }, 10000));
    ASSERT_TRUE(settled(list));

    const QString otherKey = QStringLiteral("testlistcache-soft");
    // The new key holds one cached app, and the next real reply is delayed 400 ms, so the cached
    // copy can be seen right after the start.
    KVDataCacheManager::sharedManager().storeData(jsonOf(QJsonArray{appJson(990001, QStringLiteral("缓存"))}), otherKey);
    sim.setFault(QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"delayMs", 400}});
    list->appResource().category = QStringLiteral("soft");
    list->setCacheKey(otherKey);
    list->startAsyncRequest();
    // Checked right after the start: the list shows only the cached app, and none of the ten old
    // rows remain.
    EXPECT_EQ(ids(list), QList<int>({990001}));
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10; }, 10000));
    // Once the delayed reply arrives, its ten rows replace the cached one.
    EXPECT_FALSE(ids(list).contains(990001));
    EXPECT_EQ(field(requests(UIAppListView::kAppListUrl).last(), "category"), QStringLiteral("soft"));
}

// Offline with nothing cached: the toast shows, there are no rows and no loading mask, yet a
// request still goes out.
TEST_F(AppListViewIt, OfflineItShowsTheToastAndTheCachedRowsAndStillAsks) {
    setOnline(false);
    UIAppListView* list = makeList(UIAppListView::kAppListUrl);
    sim.clearLog();
    list->startAsyncRequest();
    EXPECT_TRUE(toastShown(kNoNetwork));
    EXPECT_TRUE(list->listSource().isEmpty());
    EXPECT_FALSE(list->loadingMask());
    ASSERT_TRUE(waitUntil([&] { return requests(UIAppListView::kAppListUrl).size() == 1; }, 10000));
    // Lets the first toast end, so the check after the second start sees a new toast.
    settle(4000);

    KVDataCacheManager::sharedManager().storeData(
        jsonOf(QJsonArray{appJson(990001, QStringLiteral("一")), appJson(990002, QStringLiteral("二"))}), kKey);
    // The connection is cut, so the request fails; the two cached rows must still be there after
    // it finishes.
    sim.setFault(QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"dropAfterBytes", 0}});
    list->startAsyncRequest();
    EXPECT_TRUE(toastShown(kNoNetwork));
    EXPECT_EQ(ids(list), QList<int>({990001, 990002}));
    EXPECT_EQ(list->listTable()->numberOfRowsInSection(0), 2);
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(ids(list), QList<int>({990001, 990002}));
}

// A rank list asks with currentlimit equal to the rows it already shows: 0, 10, … 90. That makes
// ten requests for 100 rows, with a last limit of 90.
TEST_F(AppListViewIt, ARankListAsksFromItsRowCountAndStopsAtAHundred) {
    auto* list = new UIAppListView(QRectF(0, 20, 320, 440), QString::fromLatin1(UIAppListView::kRankListUrl));
    list->setCacheKey(kKey);
    list->setB_hasIndex(true);
    list->appResource().appType = QStringLiteral("Games");
    list->appResource().dateType = QStringLiteral("2");
    window()->addSubview(list);
    sim.clearLog();
    list->startAsyncRequest();
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10; }, 10000));
    for (int shown = 10; shown < 100; shown += 10) {
        ASSERT_TRUE(settled(list));
        nextPage(list);
        ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == shown + 10; }, 10000)) << shown;
    }
    const QJsonArray log = requests(UIAppListView::kRankListUrl);
    ASSERT_EQ(log.size(), 10);
    EXPECT_EQ(PortalSim::fieldNames(log[0].toObject()),
              QStringList({"ishd", "platform", "apptype", "datetype", "currentlimit"}));
    // Request i carries the limit i × 10, for example 30 for the fourth request.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(field(log[i], "currentlimit"), QString::number(i * 10));
    EXPECT_EQ(list->currentLimit(), 90);

    ASSERT_TRUE(settled(list));
    // At a hundred rows a drag past the end sends nothing, and the pager's look ends with it.
    UIExtendedTableView* table = list->listTable();
    // At 100 rows the drag sends nothing: the pager is hidden, its timer is paused and the table's
    // inset goes back to zero.
    nextPage(list);
    EXPECT_FALSE(list->appResource().isRequesting());
    EXPECT_EQ(table->requestType(), UIExtendedTableView::RequestNone);
    EXPECT_TRUE(table->pagerView()->isHidden());
    EXPECT_TRUE(table->pagerView()->timer().isPaused());
    EXPECT_EQ(table->contentInset(), ui::EdgeInsets());
    // Leaves time for any late request to appear; the log must still hold exactly ten requests.
    testsupport::spinFor(200);
    EXPECT_EQ(requests(UIAppListView::kRankListUrl).size(), 10);
    EXPECT_EQ(list->listSource().size(), 100);
}

TEST_F(AppListViewIt, ARowOpensItsAppThroughTheDetailRoute) {
    UIAppListView* list = makeList(UIAppListView::kAppListUrl);
    list->startAsyncRequest();
    ASSERT_TRUE(waitUntil([&] { return list->listSource().size() == 10; }, 10000));
    settle();
    // The cell at index path (0, 2) is expected to show listSource().at(2), the third app.
    ui::TableViewCell* row = list->listTable()->cellForRowAtIndexPath(ui::IndexPath(0, 2));
    ASSERT_TRUE(row);
    tap(row);
    // The detail route gets the tapped row's own app object, together with the list's title text.
    ASSERT_EQ(openedApps.size(), 1);
    EXPECT_EQ(openedApps[0], list->listSource().at(2));
    EXPECT_EQ(openedTitles[0], QStringLiteral("全部游戏"));
}

}  // namespace

// Topics against the stand-in portal: following and unfollowing reaches the favourites file, the
// notification and the pages that show it; a topic's apps paged against its TotalCount; the developer's
// apps paged by the reply's length; the origins' back titles; screens that go away with requests running.
#include <QFile>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "CategoryFixture.h"

namespace {

using namespace categorytest;
using testsupport::PortalSim;
using testsupport::waitUntil;

// Fixture for topics. SetUp opens the category tab, waits for its four groups and then clears the
// log, so each test sees only the requests it caused itself.
class TopicsIt : public CategoryTest {
protected:
    void SetUp() override {
        CategoryTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        openCategoryTab();
        ASSERT_TRUE(waitUntil([&] { return !allApps()->isRequesting() && allApps()->appsData().size() == 4; }, 10000));
        settle();
        sim.clearLog();
    }
    // Tapping the first group row pushes the topic list. EXPECT is used instead of ASSERT because
    // gtest's ASSERT cannot return a value from a function that returns a pointer. On failure it
    // returns nullptr, and each caller asserts on that.
    CategoryAppAttentionVC* openTopics() {
        tap(allApps()->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
        auto* topics = top<CategoryAppAttentionVC>();
        EXPECT_TRUE(topics);
        if (!topics)
            return nullptr;
        // The list counts as ready only when it holds topics and its request is over, which covers
        // both the cached copy and a fresh reply.
        EXPECT_TRUE(waitUntil([&] { return !topics->arrAttentions().isEmpty() && !topics->isRequesting(); }, 10000));
        settle();
        return topics;
    }
    AttentionCell* topicRow(CategoryAppAttentionVC* topics, int row) {
        // Returns nullptr when the row has no cell or the cell is not an AttentionCell.
        return qobject_cast<AttentionCell*>(topics->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, row)));
    }
    // Returns the pageindex field of each logged request in log order. For example, three paging
    // requests give "1", "2", "3".
    static QStringList pageIndexes(const QJsonArray& log) {
        QStringList pages;
        for (const QJsonValue& v : log) pages.append(PortalSim::fieldValue(v.toObject(), QStringLiteral("pageindex")));
        return pages;
    }

    PortalSim sim;
};

TEST_F(TopicsIt, FollowingFromAnOpenRowReachesTheFavouritesAndUnfollowingThereClearsTheMark) {
    CategoryAppAttentionVC* topics = openTopics();
    ASSERT_TRUE(topics);
    const QJsonArray asked = sim.requestsTo(QStringLiteral("TagGroupByJson.ashx"));
    ASSERT_EQ(asked.size(), 1);
    // The topic list request carries exactly the fields ishd, platform and isupdatecache.
    EXPECT_EQ(PortalSim::fieldNames(asked[0].toObject()),
              (QStringList{QStringLiteral("ishd"), QStringLiteral("platform"), QStringLiteral("isupdatecache")}));

    AttentionCell* row = topicRow(topics, 1);
    ASSERT_TRUE(row);
    // The swipe starts 60 px right of the row's centre and moves 80 px left, which opens the row
    // and shows its follow button.
    swipe(centreOf(row) + QPointF(60, 0), -80);
    ASSERT_TRUE(row->isOpen());
    // The closed-row image is category_attention_gz, and the followed state shows
    // category_attention_ygz.
    EXPECT_EQ(row->btnAttention->imageForState(ui::ControlStateNormal), ui::Image::named(QStringLiteral("category_attention_gz")));
    // The record is kept so the test can check that the reload caused by the notification reuses
    // the same object.
    const std::shared_ptr<Attention> topic = row->attention();
    tap(row->btnAttention);
    // The notification reloads the list; the row stays open and shows the followed button.
    row = topicRow(topics, 1);
    ASSERT_EQ(top<CategoryAppAttentionVC>(), topics);
    EXPECT_TRUE(topic->select);
    ASSERT_TRUE(row && row->isOpen());
    EXPECT_EQ(row->attention(), topic);
    EXPECT_EQ(row->btnAttention->imageForState(ui::ControlStateNormal), ui::Image::named(QStringLiteral("category_attention_ygz")));
    // Following adds the topic to the global list and writes AttentionLocal.plist into the
    // favourites directory.
    ASSERT_EQ(AppGlobal::getCurrentAttentions().size(), 1);
    EXPECT_EQ(AppGlobal::getCurrentAttentions().first()->ID, topic->ID);
    EXPECT_TRUE(QFile::exists(AppGlobal::getAttentionDirectorySavePath() + QStringLiteral("/AttentionLocal.plist")));
    // The favourites page follows through the notification.
    ASSERT_EQ(favourites()->attentions().size(), 1);
    EXPECT_EQ(favourites()->tableView()->numberOfRowsInSection(0), 1);

    // A long press on the open row closes it and leaves it closed.
    longPress(centreOf(row));
    EXPECT_FALSE(row->isOpen());
    EXPECT_FALSE(topic->select);

    // Deleting on the favourites page removes the row there and clears the mark in the open topic list.
    favourites()->tableView()->reloadData();
    auto* favRow = qobject_cast<AttentionCell*>(favourites()->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    ASSERT_TRUE(favRow);
    EXPECT_EQ(favRow->cellType(), AttentionCell::TypeFavorite);
    // Calling the button handler of the favourite row unfollows the topic, which empties the
    // global list and the favourites table.
    favRow->attentionButtonTaped();
    EXPECT_TRUE(AppGlobal::getCurrentAttentions().isEmpty());
    EXPECT_EQ(favourites()->tableView()->numberOfRowsInSection(0), 0);
    // Each topic in the still-open list must lose its followed mark. The topic's name is printed
    // when the check fails.
    for (const auto& a : topics->arrAttentions()) EXPECT_FALSE(a->isAttention) << a->name.toStdString();
}

TEST_F(TopicsIt, ALongPressOnAClosedRowClosesTheOtherOpenRowsAndOpensIt) {
    // The second visit shows the cached topics while the portal's answer is still on its way.
    ASSERT_TRUE(openTopics());
    tabNavigation()->popViewController(false);
    settle();
    // The count of 1 delays only the next topic reply, by 1500 ms, so the second screen is still
    // requesting while its cached rows are used.
    sim.setFault({{"path", "TagGroupByJson.ashx"}, {"delayMs", 1500}, {"count", 1}});
    tap(allApps()->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    auto* topics = top<CategoryAppAttentionVC>();
    ASSERT_TRUE(topics);
    settle();
    // Because the request is still running, the rows used below come from the cache.
    ASSERT_TRUE(topics->isRequesting());
    AttentionCell* first = topicRow(topics, 0);
    AttentionCell* second = topicRow(topics, 1);
    ASSERT_TRUE(first && second);
    swipe(centreOf(first) + QPointF(60, 0), -80);
    ASSERT_TRUE(first->isOpen());
    longPress(centreOf(second));
    EXPECT_FALSE(first->isOpen());
    EXPECT_TRUE(second->isOpen());
    // The answer that lands meanwhile keeps the open row open by its name.
    const auto before = topics->arrAttentions();
    ASSERT_TRUE(waitUntil([&] { return !topics->isRequesting(); }, 10000));
    // The record at index 1 is a new object, yet its select mark was carried over, which shows the
    // open row is matched by name.
    ASSERT_NE(topics->arrAttentions().value(1), before.value(1));
    EXPECT_TRUE(topics->arrAttentions().value(1)->select);
    EXPECT_FALSE(topics->arrAttentions().value(0)->select);
}

TEST_F(TopicsIt, ATopicsAppsArePagedUpToItsTotalCount) {
    CategoryAppAttentionVC* topics = openTopics();
    ASSERT_TRUE(topics);
    tap(topics->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    auto* detail = top<AttentionDetailVC>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(barTitle(detail->navigationItem()->leftBarButtonItem()), QStringLiteral("热门关注"));
    ASSERT_TRUE(waitUntil([&] { return !detail->isRequesting() && !detail->listData().isEmpty(); }, 10000));
    // The topic's total app count. Asserting more than 10 ensures that paging needs at least two
    // requests.
    const int total = detail->maxAppCount();
    ASSERT_GT(total, 10);
    const QByteArray page1 = KVDataCacheManager::sharedManager().dataFromKey(detail->cacheFileName());
    EXPECT_FALSE(page1.isEmpty());
    // The loop asks for the next page until extendedTableDataSourceIsRequesting reports true,
    // which the test expects once every page is in. The guard caps the loop at 20 rounds so a page
    // that never ends cannot hang the test.
    for (int guard = 0; guard < 20 && !detail->extendedTableDataSourceIsRequesting(detail->tableView()); ++guard) {
        detail->extendedTableDidTriggerLoadNextPage(detail->tableView());
        ASSERT_TRUE(waitUntil([&] { return !detail->isRequesting(); }, 10000));
    }
    // Pages of 10 rounded up. For example, a total of 23 gives (23+9)/10 = 3, so the expected page
    // indexes are "1", "2" and "3".
    const int pages = (total + 9) / 10;
    QStringList expected;
    for (int p = 1; p <= pages; ++p) expected.append(QString::number(p));
    EXPECT_EQ(pageIndexes(sim.requestsTo(QStringLiteral("ResultByTagGroupRule.ashx"))), expected);
    EXPECT_EQ(detail->listData().size(), total);
    EXPECT_EQ(detail->tableView()->numberOfRowsInSection(0), total);
    // Later pages appended and left the cached page 1 alone; once complete, neither paging nor a pull asks.
    EXPECT_EQ(KVDataCacheManager::sharedManager().dataFromKey(detail->cacheFileName()), page1);
    EXPECT_TRUE(detail->extendedTableDataSourceIsRequesting(detail->tableView()));
    // A pull on the complete list sends nothing either, so the request count stays at the page
    // count.
    detail->extendedTableDidTriggerRefresh(detail->tableView());
    testsupport::spinFor(200);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("ResultByTagGroupRule.ashx")).size(), pages);

    // A row opens its app with the topic's name.
    tap(detail->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    // shownApps and shownTitles come from the fixture. The tapped row opens the first app in the
    // list, titled with the topic's name.
    ASSERT_EQ(shownApps.size(), 1);
    EXPECT_EQ(shownApps.first(), detail->listData().first());
    EXPECT_EQ(shownTitles.first(), detail->attention()->name);
}

TEST_F(TopicsIt, TheDetailsFollowButtonFollowsAndUnfollows) {
    // The detail is pushed directly with origin "favorite", which gives the back button its title
    // 收藏.
    auto topic = topicRecord(QStringLiteral("1"), QStringLiteral("动作精选"));
    tabNavigation()->pushViewController(new AttentionDetailVC(topic, QStringLiteral("favorite")), false);
    settle();
    auto* detail = top<AttentionDetailVC>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(barTitle(detail->navigationItem()->leftBarButtonItem()), QStringLiteral("收藏"));
    EXPECT_EQ(barTitle(detail->btnKeep()), QStringLiteral("关注"));
    // Each tap toggles the bar button between 关注 and 已关注. It adds the topic to, or removes it
    // from, both the global list and the favourites page.
    tap(barButton(detail->btnKeep()));
    EXPECT_EQ(barTitle(detail->btnKeep()), QStringLiteral("已关注"));
    EXPECT_EQ(AppGlobal::getCurrentAttentions().size(), 1);
    EXPECT_EQ(favourites()->attentions().size(), 1);
    tap(barButton(detail->btnKeep()));
    EXPECT_EQ(barTitle(detail->btnKeep()), QStringLiteral("关注"));
    EXPECT_TRUE(AppGlobal::getCurrentAttentions().isEmpty());
    EXPECT_TRUE(favourites()->attentions().isEmpty());
}

TEST_F(TopicsIt, ScreensThatGoAwayWithARequestRunningHearNothingMore) {
    // No count is given, so every topic request in this test is delayed by 800 ms.
    sim.setFault({{"path", "TagGroupByJson.ashx"}, {"delayMs", 800}});
    tap(allApps()->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    // QPointer becomes null when the controller is deleted, which lets the test wait for the
    // popped screen to go away.
    QPointer<CategoryAppAttentionVC> topics = top<CategoryAppAttentionVC>();
    ASSERT_TRUE(topics);
    ASSERT_TRUE(topics->isRequesting());
    tabNavigation()->popViewController(false);
    settle();
    ASSERT_TRUE(waitUntil([&] { return topics.isNull(); }, 3000));
    // The delayed reply and a later notification find no screen to call.
    testsupport::spinFor(1200);
    AppGlobal::addAttention(topicRecord(QStringLiteral("9"), QStringLiteral("后来")));
    SUCCEED();
}

TEST_F(TopicsIt, TheTopicViewPagesLikeTheDetailAndOpensAppsByIdentifier) {
    CategoryAppAttentionVC* topics = openTopics();
    ASSERT_TRUE(topics);
    const std::shared_ptr<Attention> topic = topics->arrAttentions().first();
    sim.clearLog();
    // The view is built directly in a 320 by 400 frame with the first topic, outside any
    // controller.
    auto* view = new AttentionView(QRectF(0, 20, 320, 400), topic);
    window()->addSubview(view);
    ASSERT_TRUE(waitUntil([&] { return !view->listData().isEmpty() && !view->extendedTableDataSourceIsRequesting(view->tableView()); }, 10000));
    // A first page holds 10 apps, and the next page adds more, giving page requests "1" and "2".
    EXPECT_EQ(view->listData().size(), 10);
    view->extendedTableDidTriggerLoadNextPage(view->tableView());
    ASSERT_TRUE(waitUntil([&] { return view->listData().size() > 10 && !view->extendedTableDataSourceIsRequesting(view->tableView()); }, 10000));
    EXPECT_EQ(pageIndexes(sim.requestsTo(QStringLiteral("ResultByTagGroupRule.ashx"))), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Selecting row 1 opens the app by its ID and passes the title 关注.
    view->didSelectRowAtIndexPath(view->tableView(), ui::IndexPath(0, 1));
    ASSERT_EQ(shownIds.size(), 1);
    EXPECT_EQ(shownIds.first(), view->listData().value(1)->ID);
    EXPECT_EQ(shownTitles.first(), QStringLiteral("关注"));
    delete view;
}

// Replies that must leave the topic list and its cached copy as they were, and end the loading look.
struct BadTopics {
    const char* name;
    QJsonObject fault;
};

class TopicsBadReplyIt : public TopicsIt, public ::testing::WithParamInterface<BadTopics> {};

// The test notes the topic count and cached bytes from a good first visit, then reopens the list
// with the groups request faulted. Both the list and its cache must stay as they were.
TEST_P(TopicsBadReplyIt, KeepTheCachedTopics) {
    CategoryAppAttentionVC* topics = openTopics();
    ASSERT_TRUE(topics);
    const int before = int(topics->arrAttentions().size());
    const QByteArray cached = KVDataCacheManager::sharedManager().dataFromKey(QString::fromLatin1(CategoryAppAttentionVC::kCacheKey));
    tabNavigation()->popViewController(false);
    settle();
    QJsonObject fault = GetParam().fault;
    fault.insert(QStringLiteral("path"), QStringLiteral("TagGroupByJson.ashx"));
    sim.setFault(fault);
    // Opened again: the cached topics first, then the bad reply.
    topics = openTopics();
    ASSERT_TRUE(topics);
    // Two requests: the good first visit and the faulted second one.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("TagGroupByJson.ashx")).size(), 2);
    EXPECT_EQ(topics->arrAttentions().size(), before);
    EXPECT_EQ(topics->tableView()->numberOfRowsInSection(0), before);
    EXPECT_EQ(KVDataCacheManager::sharedManager().dataFromKey(QString::fromLatin1(CategoryAppAttentionVC::kCacheKey)), cached);
    settle(1000);
    // After the bad reply, the pull-down look must be undone, with no negative offset and no top
    // inset left.
    EXPECT_GE(topics->tableView()->contentOffset().y(), 0);
    EXPECT_EQ(topics->tableView()->contentInset().top, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, TopicsBadReplyIt,
                         ::testing::Values(BadTopics{"ServerError", {{"errorStatus", 500}}},
                                           BadTopics{"Malformed", {{"malformedBody", true}}}),
                         [](const ::testing::TestParamInfo<BadTopics>& info) { return std::string(info.param.name); });

TEST_F(TopicsIt, OfflineTheTopicListShowsItsCachedCopyAndAsksNothing) {
    CategoryAppAttentionVC* topics = openTopics();
    ASSERT_TRUE(topics);
    const int before = int(topics->arrAttentions().size());
    tabNavigation()->popViewController(false);
    settle();
    offline();
    tap(allApps()->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    topics = top<CategoryAppAttentionVC>();
    ASSERT_TRUE(topics);
    // Offline, the second visit starts no request and shows the cached topics. The log still holds
    // only the first visit's request.
    EXPECT_FALSE(topics->isRequesting());
    EXPECT_EQ(topics->arrAttentions().size(), before);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("TagGroupByJson.ashx")).size(), 1);
}

// A topic whose TotalCount says more than it holds: the short page ends the paging anyway.
class TopicsCannedIt : public CategoryTest {};

// Builds a compact JSON array of count apps with IDs from `from` to from+count-1, named 应用 plus
// the ID. For example, appsJson(200, 4) gives IDs 200 to 203.
QByteArray appsJson(int from, int count) {
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{QStringLiteral("ID"), from + i}, {QStringLiteral("Name"), QStringLiteral("应用%1").arg(from + i)}});
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

// Reads one field from a form-encoded body. A missing field gives an empty string, which toInt
// turns into 0.
QString formValue(const QByteArray& form, const QString& name) {
    return QUrlQuery(QString::fromUtf8(form)).queryItemValue(name);
}

TEST_F(TopicsCannedIt, AShortPageEndsTheTopicWhateverTotalCountSays) {
    CannedPortal portal;
    // Every request gets this answer. Page 1 holds 10 apps, every later page holds 4, and
    // TotalCount is always 500, so the short second page must end the paging even though far fewer
    // than 500 apps arrived.
    portal.answer = [](const QString&, const QByteArray& form) {
        const int page = formValue(form, QStringLiteral("pageindex")).toInt();
        const QJsonArray items = QJsonDocument::fromJson(appsJson(page * 100, page == 1 ? 10 : 4)).array();
        return QJsonDocument(QJsonObject{{QStringLiteral("AppItems"), items}, {QStringLiteral("TotalCount"), 500}})
            .toJson(QJsonDocument::Compact);
    };
    openCategoryTab();
    tabNavigation()->pushViewController(new AttentionDetailVC(topicRecord(QStringLiteral("7"), QStringLiteral("话题")),
                                                              QStringLiteral("attention")), false);
    settle();
    auto* detail = top<AttentionDetailVC>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitUntil([&] { return detail->listData().size() == 10 && !detail->isRequesting(); }, 10000));
    EXPECT_TRUE(detail->tableView()->supportPager());
    detail->extendedTableDidTriggerLoadNextPage(detail->tableView());
    ASSERT_TRUE(waitUntil([&] { return detail->listData().size() == 14 && !detail->isRequesting(); }, 10000));
    EXPECT_FALSE(detail->tableView()->supportPager());
    // Dragging to the end asks nothing more.
    detail->tableView()->setContentOffset(QPointF(0, detail->tableView()->contentSize().height()));
    detail->tableView()->exScrollViewDidScroll(detail->tableView());
    testsupport::spinFor(200);
    int asked = 0;
    // Each request whose endpoint is ResultByTagGroupRule.ashx adds 1 to the count.
    for (const auto& r : portal.requests) asked += r.first == QLatin1String("ResultByTagGroupRule.ashx");
    EXPECT_EQ(asked, 2);
}

struct CompanyCase {
    const char* name;
    // Number of apps in the reply to page 1. Every later page holds 3.
    int firstPage;
    // Whether the pager is expected to be on after page 1.
    bool pagerOn;
};

class CompanyAppsCannedIt : public CategoryTest, public ::testing::WithParamInterface<CompanyCase> {};

TEST_P(CompanyAppsCannedIt, TheFirstReplysLengthDecidesThePager) {
    CannedPortal portal;
    const int first = GetParam().firstPage;
    // The company list gets a plain JSON array. Its length decides the pager: 9 apps leave it off
    // and 10 turn it on.
    portal.answer = [first](const QString&, const QByteArray& form) {
        const int page = formValue(form, QStringLiteral("pageindex")).toInt();
        return appsJson(page * 100, page == 1 ? first : 3);
    };
    openCategoryTab();
    tabNavigation()->pushViewController(screenRoutes().makeCompanyApps(QStringLiteral("1001")), false);
    settle();
    auto* company = top<CompanyAppsViewController>();
    ASSERT_TRUE(company);
    ASSERT_TRUE(waitUntil([&] { return company->listData().size() == first && !company->isRequesting(); }, 10000));
    EXPECT_EQ(company->tableView()->supportPager(), GetParam().pagerOn);
    // Collects the form bodies of the company-apps requests, in order, each time it is called.
    const auto asked = [&portal] {
        QList<QByteArray> forms;
        for (const auto& r : portal.requests) {
            if (r.first == QLatin1String("CompanyAppsByJson.ashx"))
                forms.append(r.second);
        }
        return forms;
    };
    ASSERT_EQ(asked().size(), 1);
    // The appid sent is the ID given to makeCompanyApps.
    EXPECT_EQ(formValue(asked().first(), QStringLiteral("appid")), QStringLiteral("1001"));
    EXPECT_EQ(barTitle(company->navigationItem()->leftBarButtonItem()), QStringLiteral("详情"));
    EXPECT_EQ(company->navigationItem()->rightBarButtonItem(), nullptr);
    // Only when the pager is on does the test load page 2, which must add 3 apps and send
    // pageindex "2".
    if (GetParam().pagerOn) {
        company->extendedTableDidTriggerLoadNextPage(company->tableView());
        ASSERT_TRUE(waitUntil([&] { return company->listData().size() == first + 3 && !company->isRequesting(); }, 10000));
        ASSERT_EQ(asked().size(), 2);
        EXPECT_EQ(formValue(asked().last(), QStringLiteral("pageindex")), QStringLiteral("2"));
    }
    // A row pushes the app's detail on this stack.
    tap(company->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    settle();
    // FakeDetail comes from the fixture's routes. Tapping a row pushes it onto the same stack,
    // carrying the tapped app.
    auto* pushed = top<FakeDetail>();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->app, company->listData().first());
}

// The callback names the cases Nine and Ten, one on each side of a full first page of 10.
INSTANTIATE_TEST_SUITE_P(Lengths, CompanyAppsCannedIt,
                         ::testing::Values(CompanyCase{"Nine", 9, false}, CompanyCase{"Ten", 10, true}),
                         [](const ::testing::TestParamInfo<CompanyCase>& info) { return std::string(info.param.name); });

}  // namespace

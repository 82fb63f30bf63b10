// The category tab against the stand-in portal: the groups and the two menus asked once, the rows they
// give, replies that fail or do not decode, and the start without network.
#include <gtest/gtest.h>

#include "CategoryFixture.h"

namespace {

using namespace categorytest;
using testsupport::PortalSim;
using testsupport::waitUntil;

class CategoryTabIt : public CategoryTest {
protected:
    void SetUp() override {
        CategoryTest::SetUp();
        // Every later request count depends on the portal, so a portal that did not start stops
        // the test here rather than failing it in confusing ways further on.
        ASSERT_TRUE(sim.isRunning());
        // Requests made during CategoryTest::SetUp are dropped here, so a count of 1 means one
        // request from this test.
        sim.clearLog();
    }
    // The page once its first load and both menus are over.
    void openLoaded() {
        openCategoryTab();
        // The page is loaded only when it is idle and both static menu lists are filled. Checking
        // isRequesting alone would pass before the two menu replies arrive. The wait gives up
        // after 10000 ms.
        ASSERT_TRUE(waitUntil([&] {
            return !allApps()->isRequesting() && !CategoryViewController::getSoftCategorys().isEmpty() &&
                   !CategoryViewController::getGameCategorys().isEmpty();
        }, 10000));
        settle();
    }
    // Returns the raw bytes stored under the tab's cache key. An empty result means nothing was
    // stored.
    static QByteArray cached() {
        return KVDataCacheManager::sharedManager().dataFromKey(QString::fromLatin1(CategoryAppVC::kCacheKey));
    }
    // Builds the compact JSON the groups reply uses, with one object per name and NewCount 0. For
    // example {"旧一"} gives a one-element array whose object holds Name "旧一".
    static QByteArray groupsJson(const QStringList& names) {
        QJsonArray out;
        for (const QString& n : names) out.append(QJsonObject{{QStringLiteral("Name"), n}, {QStringLiteral("NewCount"), 0}});
        return QJsonDocument(out).toJson(QJsonDocument::Compact);
    }
    // What the category tab asked (the other tabs load on their own).
    int categoryRequests() const {
        int n = 0;
        // Sums the requests to all three category endpoints, so the offline tests can check that
        // nothing at all was asked with a single comparison to zero.
        for (const char* e : {"ClientCategoryByJson.ashx", "Categorybyjson.ashx", "Subjectbyjson.ashx"})
            n += int(sim.requestsTo(QString::fromLatin1(e)).size());
        return n;
    }
    // Group names in the order the table's data holds them, which is the order of its rows.
    static QStringList rowNames() {
        QStringList names;
        for (const auto& g : allApps()->appsData()) names.append(g->name);
        return names;
    }

    PortalSim sim;
};

TEST_F(CategoryTabIt, TheGroupsAndEachMenuAreAskedOnce) {
    openLoaded();
    // The groups are asked exactly once, and with exactly the fields client, ishd and type.
    const QJsonArray groups = sim.requestsTo(QStringLiteral("ClientCategoryByJson.ashx"));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(PortalSim::fieldNames(groups[0].toObject()),
              (QStringList{QStringLiteral("client"), QStringLiteral("ishd"), QStringLiteral("type")}));
    EXPECT_EQ(PortalSim::fieldValue(groups[0].toObject(), QStringLiteral("client")), QStringLiteral("iphone"));
    EXPECT_EQ(PortalSim::fieldValue(groups[0].toObject(), QStringLiteral("type")), QStringLiteral("Game"));
    const QJsonArray menus = sim.requestsTo(QStringLiteral("Categorybyjson.ashx"));
    ASSERT_EQ(menus.size(), 2);
    QStringList types;
    for (const QJsonValue& m : menus) types.append(PortalSim::fieldValue(m.toObject(), QStringLiteral("type")));
    // The two menu requests can be logged in either order, so their types are sorted before the
    // comparison.
    types.sort();
    EXPECT_EQ(types, (QStringList{QStringLiteral("Game"), QStringLiteral("Soft")}));

    // These four rows are the groups in the portal's reply, and the reply is also written to the
    // cache.
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("热门关注"), QStringLiteral("游戏"), QStringLiteral("网游"),
                                       QStringLiteral("软件")}));
    EXPECT_EQ(allApps()->tableView()->numberOfRowsInSection(0), 4);
    // The loading mask passes whether it was never created or is now hidden.
    EXPECT_TRUE(!allApps()->loadingMask() || allApps()->loadingMask()->isHidden());
    EXPECT_FALSE(cached().isEmpty());
    // The all-apps entry of each menu carries the tab's own name.
    const auto games = CategoryViewController::getGameCategorys();
    const auto soft = CategoryViewController::getSoftCategorys();
    EXPECT_EQ(games.first()->ID, QStringLiteral("36"));
    EXPECT_EQ(games.first()->name, QStringLiteral("全部游戏"));
    EXPECT_EQ(games.first()->englishName, QStringLiteral("games"));
    EXPECT_EQ(soft.first()->name, QStringLiteral("全部软件"));
    EXPECT_EQ(soft.first()->englishName, QStringLiteral("soft"));
    // The second menu entry is not another all-apps entry, so the tab adds that entry once, at the
    // front.
    EXPECT_NE(games.value(1)->name, QStringLiteral("全部游戏"));

    // A refresh asks the groups again but not the menus, which are filled.
    allApps()->extendedTableDidTriggerRefresh(allApps()->tableView());
    ASSERT_TRUE(waitUntil([&] { return !allApps()->isRequesting(); }));
    EXPECT_EQ(sim.requestsTo(QStringLiteral("ClientCategoryByJson.ashx")).size(), 2);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("Categorybyjson.ashx")).size(), 2);
}

TEST_F(CategoryTabIt, AFailedMenuIsAskedAgainAfterTheNextReplyOfThePage) {
    // "/api/" keeps the rule off ClientCategoryByJson.ashx, whose name ends the same way.
    sim.setFault({{"path", "/api/Categorybyjson.ashx"}, {"errorStatus", 500}, {"count", 2}});
    openCategoryTab();
    // The test waits for both failed attempts to be logged and for the page to finish its request
    // before it checks that the game menu is still empty.
    ASSERT_TRUE(waitUntil([&] { return sim.requestsTo(QStringLiteral("Categorybyjson.ashx")).size() == 2 &&
                                       !allApps()->isRequesting(); }, 10000));
    EXPECT_TRUE(CategoryViewController::getGameCategorys().isEmpty());
    // The refresh asks for the groups again. Its good reply sends the menus once more, and they
    // now succeed because the fault is used up, which brings the total to four menu requests.
    allApps()->extendedTableDidTriggerRefresh(allApps()->tableView());
    ASSERT_TRUE(waitUntil([&] { return !CategoryViewController::getGameCategorys().isEmpty() &&
                                       !CategoryViewController::getSoftCategorys().isEmpty(); }, 10000));
    EXPECT_EQ(sim.requestsTo(QStringLiteral("Categorybyjson.ashx")).size(), 4);
}

// Replies that must not replace the cached groups or the rows, and must end the loading look.
struct BadReply {
    // Used as the suffix of the test name, for example ServerError.
    const char* name;
    // Fault settings for the portal. The test adds the path, so the rule hits only the groups
    // request.
    QJsonObject fault;
};

class CategoryTabBadReplyIt : public CategoryTabIt, public ::testing::WithParamInterface<BadReply> {};

TEST_P(CategoryTabBadReplyIt, KeepsTheCachedGroupsAndEndsTheLoadingLook) {
    // The cache is filled before the tab opens, so the rows must come from it at once and the bad
    // reply must leave them and the cached bytes unchanged.
    const QByteArray old = groupsJson({QStringLiteral("旧一"), QStringLiteral("旧二")});
    KVDataCacheManager::sharedManager().storeData(old, QString::fromLatin1(CategoryAppVC::kCacheKey));
    QJsonObject fault = GetParam().fault;
    fault.insert(QStringLiteral("path"), QStringLiteral("ClientCategoryByJson.ashx"));
    sim.setFault(fault);
    openCategoryTab();
    // This check runs right after opening and before any reply arrives, which shows the cached
    // groups are shown first.
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("旧一"), QStringLiteral("旧二")}));
    ASSERT_TRUE(waitUntil([&] { return sim.requestsTo(QStringLiteral("ClientCategoryByJson.ashx")).size() == 1 &&
                                       !allApps()->isRequesting(); }, 10000));
    settle();
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("旧一"), QStringLiteral("旧二")}));
    EXPECT_EQ(allApps()->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(cached(), old);
    // The first-load look (the table's top inset) has gone back.
    settle(1000);
    EXPECT_EQ(allApps()->tableView()->contentInset().top, 0);
    // The menus come only after a good reply of the page.
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("Categorybyjson.ashx")).isEmpty());
}

// The callback names each case from the name field, giving the ServerError and Malformed test
// names.
INSTANTIATE_TEST_SUITE_P(Faults, CategoryTabBadReplyIt,
                         ::testing::Values(BadReply{"ServerError", {{"errorStatus", 500}}},
                                           BadReply{"Malformed", {{"malformedBody", true}}}),
                         [](const ::testing::TestParamInfo<BadReply>& info) { return std::string(info.param.name); });

TEST_F(CategoryTabIt, OfflineWithACacheShowsItAndAsksNothing) {
    KVDataCacheManager::sharedManager().storeData(groupsJson({QStringLiteral("旧一")}),
                                                  QString::fromLatin1(CategoryAppVC::kCacheKey));
    offline();
    openCategoryTab();
    // Gives any request that might wrongly start time to reach the portal log before the count is
    // checked.
    testsupport::spinFor(300);
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("旧一")});
    EXPECT_EQ(categoryRequests(), 0);
    // A pull-down offline sends nothing either.
    allApps()->extendedTableDidTriggerRefresh(allApps()->tableView());
    testsupport::spinFor(200);
    EXPECT_EQ(categoryRequests(), 0);
}

TEST_F(CategoryTabIt, OfflineWithoutACacheShowsAnEmptyPageWithoutMask) {
    offline();
    openCategoryTab();
    testsupport::spinFor(300);
    EXPECT_TRUE(allApps()->appsData().isEmpty());
    // Offline with nothing cached, no loading mask is created at all, which is a stricter check
    // than a hidden one.
    EXPECT_EQ(allApps()->loadingMask(), nullptr);
    EXPECT_EQ(categoryRequests(), 0);
}

}  // namespace

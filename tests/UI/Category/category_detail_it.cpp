// The category detail against the stand-in portal: each group's three pages with their fields, the side
// menu's sub-category change with a cache key of its own, the rank page's bar button, the back button.
#include <gtest/gtest.h>

#include "CategoryFixture.h"
#include "Service/ApiRequests.h"
#include "support/ListGestures.h"

namespace {

using namespace categorytest;
using testsupport::PortalSim;
using testsupport::waitUntil;

class CategoryDetailIt : public CategoryTest {
protected:
    void SetUp() override {
        CategoryTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        openCategoryTab();
        ASSERT_TRUE(waitUntil([&] {
            return !allApps()->isRequesting() && !CategoryViewController::getGameCategorys().isEmpty() &&
                   !CategoryViewController::getSoftCategorys().isEmpty();
        }, 10000));
        settle();
        sim.clearLog();
    }
    CategoryAppDetailVC* openRow(int row) {
        allApps()->tableView()->scrollToRowAtIndexPath(ui::IndexPath(0, row), ui::TableViewScrollPosition::Top, false);
        settle();
        tap(allApps()->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, row)));
        auto* detail = top<CategoryAppDetailVC>();
        EXPECT_TRUE(detail);
        if (detail) {
            EXPECT_TRUE(waitUntil([&] { return loaded(detail); }, 10000));
            settle();
        }
        return detail;
    }
    static bool loaded(CategoryAppDetailVC* d) {
        for (CategoryAppAll* p : {d->appAll(), d->appHot(), d->appRank()})
            if (p->listView()->listSource().isEmpty() || p->listView()->extendedTableDataSourceIsRequesting(p->listView()->listTable()))
                return false;
        return true;
    }
    // The value of a field in every request to an endpoint, in order.
    QStringList fields(const char* endpoint, const char* field) const {
        QStringList out;
        for (const QJsonValue& v : sim.requestsTo(QString::fromLatin1(endpoint)))
            out.append(PortalSim::fieldValue(v.toObject(), QString::fromLatin1(field)));
        return out;
    }

    PortalSim sim;
};

struct GroupCase {
    const char* name;
    int row;
    const char* title;
    const char* back;
    bool menu;
    // Fields of the all page's and the hot page's applistbyjson.ashx requests, and the rank page's app type.
    const char* allCategory;
    const char* allTag;
    const char* hotCategory;
    const char* hotNetGame;
    const char* rankType;
};

class CategoryGroupsIt : public CategoryDetailIt, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(CategoryGroupsIt, ThreePagesAskWithTheGroupsFields) {
    const GroupCase& c = GetParam();
    CategoryAppDetailVC* detail = openRow(c.row);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->category(), c.row == 1 ? 1 : c.row == 2 ? 2 : 3);
    EXPECT_EQ(detail->navigationItem()->title(), QString::fromUtf8(c.title));
    EXPECT_EQ(barTitle(detail->menuBarButtonItem()), QString::fromUtf8(c.back));
    EXPECT_EQ(detail->navigationItem()->rightBarButtonItem() != nullptr, c.menu);
    EXPECT_EQ(detail->menuView() != nullptr, c.menu);
    EXPECT_EQ(detail->currentAppCategory() != nullptr, c.menu);

    const QJsonArray lists = sim.requestsTo(QStringLiteral("applistbyjson.ashx"));
    ASSERT_EQ(lists.size(), 2);
    // The two pages ask at once; the hot page's request is the one ordered by "hot".
    const bool hotFirst = PortalSim::fieldValue(lists[0].toObject(), QStringLiteral("order")) == QLatin1String("hot");
    const QJsonObject all = lists[hotFirst ? 1 : 0].toObject(), hot = lists[hotFirst ? 0 : 1].toObject();
    EXPECT_EQ(PortalSim::fieldValue(all, QStringLiteral("category")), QString::fromUtf8(c.allCategory));
    // Free-text filters are escaped once before the form encoding.
    EXPECT_EQ(PortalSim::fieldValue(all, QStringLiteral("tag")), urlEncodeString(QString::fromUtf8(c.allTag)));
    EXPECT_EQ(PortalSim::fieldValue(hot, QStringLiteral("category")), QString::fromUtf8(c.hotCategory));
    EXPECT_EQ(PortalSim::fieldValue(hot, QStringLiteral("tag")), QStringLiteral("recommend"));
    EXPECT_EQ(PortalSim::fieldValue(hot, QStringLiteral("order")), QStringLiteral("hot"));
    EXPECT_EQ(PortalSim::fieldValue(hot, QStringLiteral("isnetgame")), QString::fromUtf8(c.hotNetGame));
    EXPECT_EQ(fields("RankListByJson.ashx", "apptype"), QStringList{QString::fromLatin1(c.rankType)});
    EXPECT_EQ(fields("RankListByJson.ashx", "datetype"), QStringList{QStringLiteral("2")});

    // The rank page shows rank numbers on its first ten rows.
    UIAppListView* rank = detail->appRank()->listView();
    EXPECT_TRUE(rank->b_hasIndex());
    auto* first = qobject_cast<AppListCell*>(rank->listTable()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->labelIndex->isHidden());
    EXPECT_EQ(first->labelIndex->text(), QStringLiteral("1"));
    EXPECT_EQ(rank->cacheKey(), QStringLiteral("AppListRank_%1").arg(detail->category()));
}

INSTANTIATE_TEST_SUITE_P(
    Groups, CategoryGroupsIt,
    ::testing::Values(GroupCase{"Games", 1, "全部游戏", "游戏", true, "games", "", "games", "", "Games"},
                      GroupCase{"OnlineGames", 2, "网游", "网游", false, "", "网游", "", "1", "TGames_Net"},
                      GroupCase{"Software", 3, "全部软件", "软件", true, "soft", "", "soft", "", "Soft"}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST_F(CategoryDetailIt, ASubCategoryReloadsTheAllAndHotPagesUnderAKeyOfItsOwn) {
    CategoryAppDetailVC* detail = openRow(1);
    ASSERT_TRUE(detail);
    const QByteArray defaultPage = KVDataCacheManager::sharedManager().dataFromKey(QStringLiteral("AppListAll_1"));
    ASSERT_FALSE(defaultPage.isEmpty());
    sim.clearLog();

    tap(barButton(detail->rightButtonItem()));
    CategoryMenuView* menu = detail->menuView();
    ASSERT_TRUE(menu->menuUnfold());
    EXPECT_EQ(barTitle(detail->menuBarButtonItem()), QStringLiteral("返回"));
    const std::shared_ptr<AppCategory> sub = menu->arrData().value(2);
    ASSERT_TRUE(sub);
    tap(menu->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 2)));
    EXPECT_FALSE(menu->menuUnfold());
    EXPECT_EQ(barTitle(detail->menuBarButtonItem()), QStringLiteral("游戏"));
    EXPECT_EQ(detail->navigationItem()->title(), sub->name);
    EXPECT_EQ(detail->currentAppCategory(), sub);
    EXPECT_TRUE(sub->selected);
    EXPECT_FALSE(menu->arrData().first()->selected);
    ASSERT_TRUE(waitUntil([&] { return loaded(detail); }, 10000));
    // All and hot asked again with the sub-category; the rank page keeps its list.
    EXPECT_EQ(fields("applistbyjson.ashx", "category"), (QStringList{sub->englishName, sub->englishName}));
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("RankListByJson.ashx")).isEmpty());
    // The sub-category's first page has its own key: the default page stays as it was.
    EXPECT_EQ(detail->appAll()->listView()->cacheKey(), QStringLiteral("AppListAll_1_") + sub->englishName);
    EXPECT_EQ(KVDataCacheManager::sharedManager().dataFromKey(QStringLiteral("AppListAll_1")), defaultPage);
    EXPECT_FALSE(KVDataCacheManager::sharedManager().dataFromKey(QStringLiteral("AppListAll_1_") + sub->englishName).isEmpty());
    EXPECT_FALSE(detail->appAll()->listView()->listSource().isEmpty());

    // Picking the current entry closes the menu and reloads nothing.
    sim.clearLog();
    tap(barButton(detail->rightButtonItem()));
    tap(menu->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 2)));
    EXPECT_FALSE(menu->menuUnfold());
    testsupport::spinFor(200);
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("applistbyjson.ashx")).isEmpty());
}

// The tab bar's place in the window, and whether it shows.
QRectF tabBarRect(MasterViewController* master) {
    ui::TabBar* bar = master ? master->tabBar() : nullptr;
    return bar ? bar->convertRectToView(bar->bounds(), nullptr) : QRectF();
}

// The last row of a list, in the window.
QRectF lastRowRect(UIAppListView* list) {
    UIExtendedTableView* table = list->listTable();
    const int rows = table->numberOfRowsInSection(0);
    ui::TableViewCell* cell = rows > 0 ? table->cellForRowAtIndexPath(ui::IndexPath(0, rows - 1)) : nullptr;
    return cell ? cell->convertRectToView(cell->bounds(), nullptr) : QRectF();
}

// At the end of each page of a sub-category, once the finger lifted and the list came to rest, the last row
// stands whole: the tab bar left while the finger dragged and stays away. The portal is asked for no page
// past the last one, however often the user drags on there.
TEST_F(CategoryDetailIt, AtTheEndOfEachPageTheLastRowStandsWholeAndNoPageIsAskedPastIt) {
    CategoryAppDetailVC* detail = openRow(1);
    ASSERT_TRUE(detail);
    tap(barButton(detail->rightButtonItem()));
    CategoryMenuView* menu = detail->menuView();
    int action = -1;
    for (int i = 0; i < menu->arrData().size(); ++i)
        if (menu->arrData().at(i)->name == QStringLiteral("动作")) action = i;
    ASSERT_GE(action, 0);
    tap(menu->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, action)));
    ASSERT_TRUE(waitUntil([&] { return loaded(detail); }, 10000));
    // At rest: no list moves, and the tab bar neither comes nor goes.
    const auto atRest = [&] { return testsupport::runUntilAtRest(window(), {master->tabBar()}); };
    ASSERT_TRUE(atRest());

    const QStringList titles{QStringLiteral("全部"), QStringLiteral("热门推荐"), QStringLiteral("周榜")};
    CategoryAppAll* pages[] = {detail->appAll(), detail->appHot(), detail->appRank()};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(titles[index].toStdString());
        detail->segmentBar()->setSelectedSegmentIndex(index, true);
        ASSERT_TRUE(atRest());
        UIAppListView* list = pages[index]->listView();
        // Drags at the end until the list stops growing, then three more.
        int calm = 0;
        for (int drag = 0; drag < 30 && calm < 4; ++drag) {
            const int before = int(list->listSource().size());
            testsupport::dragPastEnd(window(), list->listTable());
            ASSERT_TRUE(waitUntil([&] { return !list->extendedTableDataSourceIsRequesting(list->listTable()); }, 10000));
            ASSERT_TRUE(atRest());
            calm = int(list->listSource().size()) == before ? calm + 1 : 0;
        }
        ASSERT_EQ(calm, 4) << "the list kept growing";
        ASSERT_TRUE(atRest());

        const QRectF row = lastRowRect(list);
        ASSERT_FALSE(row.isEmpty());
        const QRectF bar = tabBarRect(master);
        EXPECT_TRUE(!master->tabBarShow() || row.bottom() <= bar.top() + 0.5)
            << "last row " << row.top() << "-" << row.bottom() << " under the tab bar from " << bar.top();
        if (!master->tabBarShow()) {
            EXPECT_GE(bar.top(), window()->bounds().height() - 0.5);
        }
        EXPECT_LE(row.bottom(), window()->bounds().height() + 0.5);
    }

    // Each list asked its pages once, up to the first short or empty one.
    const QString english = menu->arrData().at(action)->englishName;
    const int rows = int(detail->appAll()->listView()->listSource().size());
    QStringList allPages;
    for (const QJsonValue& v : sim.requestsTo(QStringLiteral("applistbyjson.ashx"))) {
        const QJsonObject entry = v.toObject();
        if (PortalSim::fieldValue(entry, QStringLiteral("order")).isEmpty() &&
            PortalSim::fieldValue(entry, QStringLiteral("category")) == english)
            allPages << PortalSim::fieldValue(entry, QStringLiteral("currentpage"));
    }
    QStringList expected;
    for (int page = 1; page <= rows / 10 + 1; ++page) expected << QString::number(page);
    EXPECT_EQ(allPages, expected);
    // The rank list asks from the rows it holds, up to 100 rows or an empty batch.
    const int ranked = int(detail->appRank()->listView()->listSource().size());
    QStringList rankFrom, rankExpected;
    for (const QJsonValue& v : sim.requestsTo(QStringLiteral("RankListByJson.ashx")))
        rankFrom << PortalSim::fieldValue(v.toObject(), QStringLiteral("currentlimit"));
    for (int from = 0; from < ranked; from += 10) rankExpected << QString::number(from);
    if (ranked < UIAppListView::kRankRowLimit) rankExpected << QString::number(ranked);
    EXPECT_EQ(rankFrom, rankExpected);
}

// The side menu opens under the navigation bar, over the page bar, and ends above the tab bar.
TEST_F(CategoryDetailIt, TheMenuStandsBetweenTheNavigationBarAndTheTabBar) {
    CategoryAppDetailVC* detail = openRow(1);
    ASSERT_TRUE(detail);
    ASSERT_TRUE(master->tabBarShow());
    tap(barButton(detail->rightButtonItem()));
    settle();
    CategoryMenuView* menu = detail->menuView();
    ASSERT_TRUE(menu->menuUnfold());
    const QRectF shown = menu->convertRectToView(menu->bounds(), nullptr);
    ui::NavigationBar* navBar = tabNavigation()->navigationBar();
    EXPECT_EQ(shown.top(), navBar->convertRectToView(navBar->bounds(), nullptr).bottom());
    const QRectF entries = menu->tableView()->convertRectToView(menu->tableView()->bounds(), nullptr);
    EXPECT_LE(entries.bottom(), tabBarRect(master).top());
    EXPECT_GE(entries.bottom(), tabBarRect(master).top() - 1);
}

TEST_F(CategoryDetailIt, TheRankPageTakesTheMenuButtonAwayAndGivesItBack) {
    CategoryAppDetailVC* detail = openRow(3);
    ASSERT_TRUE(detail);
    QPointer<ui::BarButtonItem> menuItem = detail->rightButtonItem();
    ASSERT_TRUE(menuItem);
    tap(detail->segmentBar()->segmentButton(2));
    EXPECT_EQ(detail->scrollView()->contentOffset().x(), 2 * detail->scrollView()->bounds().width());
    EXPECT_EQ(detail->navigationItem()->rightBarButtonItem(), nullptr);
    flushPosted();
    ASSERT_TRUE(menuItem);
    // Back by swiping the strip to the hot page.
    swipe(QPointF(40, 300), 240);
    ui::ScrollView* strip = detail->scrollView();
    ASSERT_TRUE(waitUntil([&] { settle(100); return !strip->isDecelerating(); }, 3000));
    EXPECT_EQ(detail->segmentBar()->selectedSegmentIndex(), 1);
    EXPECT_EQ(detail->navigationItem()->rightBarButtonItem(), menuItem.data());
}

TEST_F(CategoryDetailIt, TheBackButtonClosesAnOpenMenuBeforeItLeaves) {
    CategoryAppDetailVC* detail = openRow(1);
    ASSERT_TRUE(detail);
    tap(barButton(detail->rightButtonItem()));
    ASSERT_TRUE(detail->menuView()->menuUnfold());
    tap(barButton(detail->menuBarButtonItem()));
    EXPECT_FALSE(detail->menuView()->menuUnfold());
    EXPECT_EQ(top<CategoryAppDetailVC>(), detail);
    tap(barButton(detail->menuBarButtonItem()));
    settle();
    EXPECT_EQ(tabNavigation()->topViewController(), root());
    EXPECT_TRUE(master->tabBarShow());
}

TEST_F(CategoryDetailIt, TheMenuKeepsItsOwnCopyAndWorksEmpty) {
    QList<std::shared_ptr<AppCategory>> list = CategoryViewController::getGameCategorys();
    auto* menu = new CategoryMenuView(QRectF(320, 0, 320, 300), list);
    window()->addSubview(menu);
    CategoryViewController::getGameCategorys().clear();
    EXPECT_EQ(menu->arrData().size(), list.size());
    EXPECT_EQ(menu->tableView()->numberOfRowsInSection(0), int(list.size()));
    delete menu;

    auto* empty = new CategoryMenuView(QRectF(320, 0, 320, 300), {});
    window()->addSubview(empty);
    empty->menuViewOpenOrClose();
    settle();
    EXPECT_TRUE(empty->menuUnfold());
    EXPECT_EQ(empty->frame().x(), 0);
    EXPECT_EQ(empty->tableView()->numberOfRowsInSection(0), 0);
    empty->menuViewOpenOrClose();
    settle();
    EXPECT_EQ(empty->frame().x(), 320);
    delete empty;
}

}  // namespace

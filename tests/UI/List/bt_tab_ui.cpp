// The BT tab against the stand-in portal: its banner row and the "bt" list paging, refreshing and paging
// again, its picture, and the tab bar leaving while the list is dragged towards its end.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "Platform/Ui/NavigationController.h"
#include "UI/List/AppListCell.h"
#include "UI/List/BtListView.h"
#include "support/PortalSim.h"
#include "support/ScreenCheck.h"

namespace {

using namespace listtest;
using testsupport::PortalSim;
using testsupport::waitUntil;

// The BT tab is selected on a fresh master controller, and its screen is taken from the top of
// that tab's navigation stack.
class BTTab : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        // The log is cleared before the master is built, so only requests made by this test's
        // screens are counted.
        sim.clearLog();
        master = new MasterViewController();
        window()->makeKeyAndVisible();
        window()->setRootViewController(master);
        master->setSelectedIndex(MasterViewController::kBTTab);
        settle();
        auto* navigation = dynamic_cast<ui::NavigationController*>(master->selectedViewController());
        ASSERT_TRUE(navigation);
        screen = dynamic_cast<BTViewController*>(navigation->topViewController());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->listView());
    }
    BtListView* list() const { return screen->listView(); }
    QJsonArray pages() const { return sim.requestsTo(QStringLiteral("applistbyjson.ashx")); }
    static QString field(const QJsonValue& entry, const char* name) {
        return PortalSim::fieldValue(entry.toObject(), QString::fromLatin1(name));
    }
    // The BT banner's requests (the home tab asks for its own adverts too).
    QJsonArray btBanners() const {
        QJsonArray out;
        for (const QJsonValue& entry : sim.requestsTo(QStringLiteral("IndexAd.ashx"))) {
            if (field(entry, "adname") == QStringLiteral("IOS客户端BT应用推荐2.1")) out.append(entry);
        }
        return out;
    }
    // Waits up to 10 s for exactly `apps` rows with no request in flight, so rows from an earlier
    // reply are not mistaken for the expected result.
    bool settledWith(int apps) {
        return waitUntil([&] { return list()->listSource().size() == apps && !list()->appResource().isRequesting(); }, 10000);
    }

    PortalSim sim;
    QPointer<MasterViewController> master;
    BTViewController* screen = nullptr;
};

TEST_F(BTTab, FirstPageNextPageRefreshAndNextPageAgain) {
    // Before any reply the banner row stands alone.
    EXPECT_EQ(list()->listTable()->numberOfRowsInSection(0), int(list()->listSource().size()) + 1);
    ASSERT_TRUE(settledWith(10));
    QJsonArray log = pages();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(field(log[0], "tag"), QStringLiteral("bt"));
    EXPECT_EQ(field(log[0], "category"), QString());
    EXPECT_EQ(field(log[0], "currentpage"), QStringLiteral("1"));
    EXPECT_EQ(list()->cacheKey(), QStringLiteral("btviewlistcacha"));
    // The banner starts below the navigation bar, not under it.
    ui::NavigationBar* bar = screen->navigationController()->navigationBar();
    // Compares window coordinates: the list's top must be at or below the bottom edge of the
    // navigation bar.
    EXPECT_GE(list()->convertPointToView(QPointF(0, 0), nullptr).y(),
              bar->convertPointToView(QPointF(0, bar->bounds().height()), nullptr).y());
    // Ten apps plus the banner row.
    EXPECT_EQ(list()->listTable()->numberOfRowsInSection(0), 11);
    ASSERT_EQ(btBanners().size(), 1);
    // Checks both the names and the order of the banner request's fields.
    EXPECT_EQ(PortalSim::fieldNames(btBanners()[0].toObject()), QStringList({"ishd", "type", "adname", "client"}));

    // Row 0 is the banner, row 1 the first app without a rank number.
    EXPECT_EQ(list()->listTable()->cellForRowAtIndexPath(ui::IndexPath(0, 0)), list()->ascrolldview());
    auto* first = qobject_cast<AppListCell*>(list()->listTable()->cellForRowAtIndexPath(ui::IndexPath(0, 1)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->appInfoLite(), list()->listSource().first());
    EXPECT_TRUE(first->labelIndex->isHidden());
    tap(first);
    ASSERT_EQ(openedApps.size(), 1);
    EXPECT_EQ(openedApps[0], list()->listSource().first());
    EXPECT_EQ(openedTitles[0], QStringLiteral("全部游戏"));

    // The request type is set before the delegate callback, as a real pull or end drag would set
    // it. Each step then checks the page asked for, the tag, and the row count with the banner
    // included.
    const auto step = [&](bool refresh, int expectedApps, const char* page) {
        UIExtendedTableView* table = list()->listTable();
        table->setRequestType(refresh ? UIExtendedTableView::RequestRefresh : UIExtendedTableView::RequestNextPage);
        if (refresh) {
            list()->extendedTableDidTriggerRefresh(table);
        } else {
            list()->extendedTableDidTriggerLoadNextPage(table);
        }
        ASSERT_TRUE(settledWith(expectedApps)) << page;
        EXPECT_EQ(field(pages().last(), "currentpage"), QString::fromLatin1(page));
        EXPECT_EQ(field(pages().last(), "tag"), QStringLiteral("bt"));
        EXPECT_EQ(table->numberOfRowsInSection(0), expectedApps + 1);
    };
    // The next page appends to give 20, the refresh replaces the rows with page 1's 10, and paging
    // again returns to 20.
    step(false, 20, "2");
    step(true, 10, "1");
    step(false, 20, "2");
    // The banner survived every reload.
    list()->listTable()->setContentOffset(QPointF(0, 0));
    settle();
    EXPECT_EQ(list()->listTable()->cellForRowAtIndexPath(ui::IndexPath(0, 0)), list()->ascrolldview());
    // The list reloads never asked for the banner again.
    EXPECT_EQ(btBanners().size(), 1);
}

TEST_F(BTTab, ThePictureOfTheTabAndTheTabBarLeavingOnADrag) {
    ASSERT_TRUE(settledWith(10));
    ASSERT_TRUE(waitUntil([&] { return list()->ascrolldview()->PAGENUM() > 0; }, 10000));
    // A fixed 1.5 s wait, since the condition is never true.
    waitUntil([] { return false; }, 1500);   // the pictures in sight arrive
    settle();
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("list"), QStringLiteral("bt_tab")));

    ASSERT_TRUE(master->tabBarShow());
    // Dragging 120 upward hides the tab bar, and dragging 60 back down shows it again.
    drag(QPointF(160, 400), -120);
    EXPECT_FALSE(master->tabBarShow());
    drag(QPointF(160, 200), 60);
    EXPECT_TRUE(master->tabBarShow());
}

}  // namespace

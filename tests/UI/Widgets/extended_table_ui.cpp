// The extended table under a synthetic finger: the refresh trigger comes from the slime's tear, the
// next-page trigger from dragging past the end, and nothing is triggered offline.
#include <gtest/gtest.h>

#include "Platform/Core/UserDefaults.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "UI/Widgets/UIExtendedTableView.h"
#include "WidgetsFixture.h"

namespace {

using widgetstest::WidgetsTest;

// A list screen as the common list pattern builds it: forwards the scroll callbacks and answers
// "requesting" from the moment a trigger arrives until it reports the end.
class ListOwner : public ui::TableViewDataSource, public ui::TableViewDelegate, public UIExtendedTableViewDelegate {
public:
    // The row count reported to the table; a test raises it to simulate a page arriving.
    int rows = 30;
    // The answer given when the table asks whether a request is in flight.
    bool requesting = false;
    // When false, the triggers leave requesting false, modelling an owner that never reports a
    // request.
    bool answersRequestingAfterTrigger = true;
    int refreshTriggers = 0;
    int nextPageTriggers = 0;
    // The table's requestType read inside the refresh callback, or -1 before any refresh.
    int requestTypeSeenAtRefresh = -1;
    // No value means the owner dates no refresh; the table then stores no last-update text.
    std::optional<QDateTime> lastUpdate;
    // Set by makeTable; the scroll forwards dereference it, so it must be set before any
    // scrolling.
    UIExtendedTableView* table = nullptr;

    int numberOfRowsInSection(ui::TableView*, int) override { return rows; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tv, const ui::IndexPath& path) override {
        // Cells are reused by the "row" identifier; a new one is made only when none is free.
        ui::TableViewCell* cell = tv->dequeueReusableCell(QStringLiteral("row"));
        if (!cell)
            cell = new ui::TableViewCell(ui::TableViewCellStyle::Default, QStringLiteral("row"));
        cell->textLabel()->setText(QStringLiteral("第 %1 行").arg(path.row + 1));
        return cell;
    }
    // The owner forwards the scroll, end-dragging and end-decelerating callbacks to the extended
    // table, as the list pattern does; these forwards are the table's only source of scroll events
    // in these tests.
    void scrollViewDidScroll(ui::ScrollView* sv) override { table->exScrollViewDidScroll(sv); }
    void scrollViewDidEndDragging(ui::ScrollView* sv, bool) override { table->exScrollViewDidEndDragging(sv); }
    void scrollViewDidEndDecelerating(ui::ScrollView* sv) override { table->extendTableViewDidEndDecelerating(sv); }

    void extendedTableDidTriggerRefresh(UIExtendedTableView* t) override {
        ++refreshTriggers;
        // Reading requestType inside the callback shows whether the table set it before telling
        // the delegate.
        requestTypeSeenAtRefresh = t->requestType();
        requesting = answersRequestingAfterTrigger;
    }
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView*) override {
        ++nextPageTriggers;
        requesting = answersRequestingAfterTrigger;
    }
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView*) override { return requesting; }
    std::optional<QDateTime> extendedTableDataSourceLastUpdate(UIExtendedTableView*) override { return lastUpdate; }

    // The reply arrived (or failed): rows in, then the table told.
    void finishRequest() {
        // requesting is cleared before the table is told, so any question the table asks while
        // finishing gets false; rows are reloaded first.
        requesting = false;
        table->reloadData();
        table->dataSourceDidFinishedRequesting(table);
    }
};

class ExtendedTableTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // The table is 320 × 400 at y = 20, placed in the window.
        makeTable(new UIExtendedTableView(QRectF(0, 20, 320, 400)));
    }

    void makeTable(UIExtendedTableView* t) {
        // On the first call table is null and the delete does nothing; later calls destroy the
        // previous table before the new one is added.
        delete table;
        table = t;
        owner.table = table;
        // The one owner serves as data source, table delegate and extended delegate.
        table->setDataSource(&owner);
        table->setDelegate(&owner);
        table->setExtendedDelegate(&owner);
        table->reloadData();
        window->addSubview(table);
    }

    qreal offsetY() const { return table->contentOffset().y(); }
    // Worked: content 30 rows tall C minus the 400-pt bounds gives the largest resting offset, C −
    // 400.
    qreal maxOffsetY() const { return table->contentSize().height() - table->bounds().height(); }

    // Pulls the list down (finger in the table's upper part) until the offset reaches `y` (negative).
    void pullTo(qreal y) {
        // The finger starts at y = 60 and moves 2 pt per frame, for at most 440 pt of travel.
        dragUntil({160, 60}, {0, 1}, [&] { return offsetY() <= y; });
    }
    // Drags the list up (finger in the lower part), from 40 pt before its end, until the offset reaches `y`.
    void pushTo(qreal y) {
        // Starts 40 pt before the end, clamped at 0, then moves the finger up 1 pt per frame from
        // y = 400, for at most 380 pt.
        table->setContentOffset({0, std::max<qreal>(0, maxOffsetY() - 40)});
        dragUntil({160, 400}, {0, -1}, [&] { return offsetY() >= y; }, 380, 1);
    }

    ListOwner owner;
    UIExtendedTableView* table = nullptr;   // owned by the window
};

TEST_F(ExtendedTableTest, CreatedWithHeaderAbovePagerAndPagerOutOfSight) {
    EXPECT_TRUE(table->supportRefresh());
    EXPECT_TRUE(table->supportPager());
    EXPECT_TRUE(table->networkConnected());
    // The 40-pt bottom inset is the gap the pager uses at the content's end.
    EXPECT_EQ(table->pagerInset(), ui::EdgeInsets(0, 0, 40, 0));
    const QList<ui::View*> subs = table->subviews();
    // The header is in front of the pager: a higher subview index is drawn later.
    EXPECT_GT(subs.indexOf(table->refreshView()), subs.indexOf(table->pagerView()));
    // The pager is parked at y = −400, far out of the content; the 32-pt header sits just above
    // the content at −32.
    EXPECT_EQ(table->pagerView()->frame(), QRectF(0, -400, 320, 40));
    EXPECT_EQ(table->refreshView()->frame(), QRectF(0, -32, 320, 32));
    EXPECT_TRUE(table->refreshView()->loadingView()->isHidden());
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
}

TEST_F(ExtendedTableTest, AShortPullSpringsBackWithoutARefresh) {
    pullTo(-50);
    EXPECT_TRUE(table->refreshView()->loadingView()->isHidden());   // header state 1
    EXPECT_NEAR(table->refreshView()->alpha(), 1.0, 1e-9);          // pulled past the header's height
    lift();
    // lift waits 300 ms so there is no fling; then the clock runs until the bounce ends and 500 ms
    // more.
    ASSERT_TRUE(runUntil([&] { return !table->isDecelerating(); }));
    advance(500);
    EXPECT_EQ(owner.refreshTriggers, 0);
    EXPECT_EQ(table->requestType(), 0);
    // The bounce returns the offset to 0, and no request type is set.
    EXPECT_EQ(offsetY(), 0);
}

TEST_F(ExtendedTableTest, LoadingDotsShowPast65ButTheRefreshWaitsForTheTear) {
    // At −70, past 65 pt, the loading dots show, but the slime is still whole and no refresh
    // follows.
    pullTo(-70);
    EXPECT_FALSE(table->refreshView()->loadingView()->isHidden());
    EXPECT_FALSE(table->refreshView()->broken());
    advance(100);
    EXPECT_EQ(owner.refreshTriggers, 0);
}

TEST_F(ExtendedTableTest, TheTearTriggersOneRefreshOnTheNextTurnAndTheHeaderHoldsUntilTheReply) {
    BLRefreshView* header = table->refreshView();
    window->touchDown({160, 60});
    finger = {160, 60};
    bool sawTearInsideScroll = false;
    // The drag stops at the tear or when the finger reaches y = 470.
    while (!header->broken() && finger.y() < 470) {
        advance(16);
        finger += QPointF(0, 2);
        window->touchMove(finger);
        // The scroll event that tore the slime has returned; the delegate has not been told yet.
        if (header->broken())
            sawTearInsideScroll = owner.refreshTriggers == 0;
    }
    ASSERT_TRUE(header->broken());
    EXPECT_TRUE(sawTearInsideScroll);
    // The tear comes between −77 and −80 pt of offset.
    EXPECT_LE(offsetY(), -77);
    EXPECT_GT(offsetY(), -80);
    // One millisecond later the deferred trigger has run, and the table had set requestType to 1
    // before calling it.
    advance(1);
    EXPECT_EQ(owner.refreshTriggers, 1);
    EXPECT_EQ(owner.requestTypeSeenAtRefresh, 1);
    EXPECT_EQ(table->requestType(), 1);

    // Keep pulling: no second trigger.
    for (int i = 0; i < 20; ++i) {
        advance(16);
        finger += QPointF(0, 2);
        window->touchMove(finger);
    }
    // The header now rests in sight, so the offset settles at −32, matching the 32-pt top inset.
    lift();
    ASSERT_TRUE(runUntil([&] { return !table->isDecelerating(); }));
    advance(500);
    EXPECT_EQ(owner.refreshTriggers, 1);
    // Released while loading: the content settles with the header and its dots in sight.
    EXPECT_EQ(table->contentInset().top, 32);
    EXPECT_EQ(offsetY(), -32);
    EXPECT_TRUE(header->loading());
    EXPECT_FALSE(header->loadingView()->isHidden());
    // The dots' timer keeps running while loading.
    EXPECT_FALSE(header->loadingView()->timer().isPaused());

    owner.finishRequest();
    // One second after the reply the inset, offset, dots and slime are all back to their resting
    // state.
    advance(1000);
    EXPECT_EQ(table->requestType(), 0);
    EXPECT_FALSE(header->loading());
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(offsetY(), 0);
    EXPECT_TRUE(header->loadingView()->isHidden());
    EXPECT_EQ(header->slime()->state(), BLSlimeView::Normal);
    EXPECT_FALSE(header->slime()->isHidden());
}

TEST_F(ExtendedTableTest, ARefreshDuringANextPageRequestOverwritesTheRequestType) {
    // 20 pt past the end triggers the next page, and requestType becomes 2.
    pushTo(maxOffsetY() + 20);
    lift();
    ASSERT_TRUE(runUntil([&] { return !table->isDecelerating(); }));
    ASSERT_EQ(owner.nextPageTriggers, 1);
    ASSERT_EQ(table->requestType(), 2);
    // The page request is left unfinished and the owner still answers requesting, yet the tear
    // triggers a refresh and requestType goes from 2 to 1.
    table->setContentOffset({0, 0});
    BLRefreshView* header = table->refreshView();
    dragUntil({160, 60}, {0, 1}, [&] { return header->broken(); });
    advance(1);
    EXPECT_EQ(owner.refreshTriggers, 1);
    EXPECT_EQ(table->requestType(), 1);
    lift();
}

// Dragging past the end: 8 pt does nothing, 12 pt moves the pager to the content's end and triggers.
TEST_F(ExtendedTableTest, DraggingPastTheEndTriggersTheNextPageOnceWhileTheOwnerRequests) {
    // 8 pt past the end is not enough: no trigger, and the pager stays hidden.
    pushTo(maxOffsetY() + 8);
    EXPECT_EQ(owner.nextPageTriggers, 0);
    EXPECT_TRUE(table->pagerView()->isHidden());
    const int before = owner.nextPageTriggers;
    // Ten more 1-pt moves take the offset past max + 10; because the owner now answers requesting,
    // exactly one trigger fires.
    for (int i = 0; i < 10; ++i) {
        advance(16);
        finger += QPointF(0, -1);
        window->touchMove(finger);
    }
    EXPECT_GT(offsetY(), maxOffsetY() + 10);
    EXPECT_EQ(owner.nextPageTriggers - before, 1);
    EXPECT_EQ(table->requestType(), 2);
    // The pager moves to the content's end, shows, and runs its dots.
    EXPECT_EQ(table->pagerView()->frame(), QRectF(0, table->contentSize().height(), 320, 40));
    EXPECT_FALSE(table->pagerView()->isHidden());
    EXPECT_FALSE(table->pagerView()->timer().isPaused());
    lift();
    ASSERT_TRUE(runUntil([&] { return !table->isDecelerating(); }));
    EXPECT_EQ(owner.nextPageTriggers, 1);

    // The page arrives: ten more rows, pager back out of sight.
    owner.rows += 10;
    owner.finishRequest();
    // With the page in, the pager is parked at −400 again and the 40-pt inset is gone.
    advance(500);
    EXPECT_EQ(table->requestType(), 0);
    EXPECT_TRUE(table->pagerView()->isHidden());
    EXPECT_EQ(table->pagerView()->frame().y(), -400);
    EXPECT_EQ(table->contentInset(), ui::EdgeInsets());
}

// A list that holds all its rows ends the request inside the trigger (nothing to send); the pager's dots
// and its 40-pt gap must end with it, not stay armed for good.
TEST_F(ExtendedTableTest, ARequestEndedInsideTheTriggerLeavesNoPagerLook) {
    // The fixture owner is set the same way, though `ending` serves the table in this test.
    owner.answersRequestingAfterTrigger = false;
    // This owner finishes the request inside the trigger callback itself.
    struct EndsAtOnce : ListOwner {
        void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* t) override {
            ListOwner::extendedTableDidTriggerLoadNextPage(t);
            finishRequest();
        }
    } ending;
    ending.rows = owner.rows;
    ending.answersRequestingAfterTrigger = false;
    // `ending` needs the table pointer for finishRequest and its scroll forwards.
    ending.table = table;
    table->setDataSource(&ending);
    table->setDelegate(&ending);
    table->setExtendedDelegate(&ending);
    table->reloadData();

    pushTo(maxOffsetY() + 30);
    // `ending` never reports a request, so more than one trigger may come during the drag.
    ASSERT_GE(ending.nextPageTriggers, 1);
    // The request already ended inside the trigger, so even with the finger down there is no
    // request type and the dots are paused.
    EXPECT_EQ(table->requestType(), UIExtendedTableView::RequestNone);
    EXPECT_TRUE(table->pagerView()->timer().isPaused());
    lift();
    ASSERT_TRUE(runUntil([&] { return !table->isDecelerating(); }));
    advance(500);
    EXPECT_EQ(table->requestType(), UIExtendedTableView::RequestNone);
    EXPECT_TRUE(table->pagerView()->isHidden());
    EXPECT_TRUE(table->pagerView()->timer().isPaused());
    EXPECT_EQ(table->contentInset(), ui::EdgeInsets());
    // The table lives until the window is destroyed, after `ending` goes out of scope, so it is
    // handed back to the fixture owner here.
    table->setDataSource(&owner);
    table->setDelegate(&owner);
    table->setExtendedDelegate(&owner);
}

TEST_F(ExtendedTableTest, AnOwnerThatDeniesRequestingGetsTheTriggerOnEveryScrollEvent) {
    owner.answersRequestingAfterTrigger = false;
    // The owner never answers requesting, so every scroll event past 12 pt triggers: five 2-pt
    // moves give at least five triggers.
    pushTo(maxOffsetY() + 12);
    for (int i = 0; i < 5; ++i) {
        advance(16);
        finger += QPointF(0, -2);
        window->touchMove(finger);
    }
    EXPECT_GE(owner.nextPageTriggers, 5);
    lift();
}

TEST_F(ExtendedTableTest, WithoutPagerSupportNothingIsTriggeredAtTheEnd) {
    // Turning pager support off hides the pager at once, and dragging past the end triggers
    // nothing.
    table->setSupportPager(false);
    EXPECT_TRUE(table->pagerView()->isHidden());
    pushTo(maxOffsetY() + 30);
    lift();
    EXPECT_EQ(owner.nextPageTriggers, 0);
    EXPECT_TRUE(table->pagerView()->isHidden());
}

TEST_F(ExtendedTableTest, OfflineHeaderAndPagerHideAndNoDragTriggersAnything) {
    // Losing the network hides the header and the pager at once, not at the next drag.
    setNetwork(platform::NetworkStatus::NotReachable);
    EXPECT_FALSE(table->networkConnected());
    EXPECT_TRUE(table->refreshView()->isHidden());
    EXPECT_TRUE(table->pagerView()->isHidden());

    pullTo(-120);
    // One millisecond gives any deferred trigger its turn before the finger lifts.
    advance(1);
    lift();
    ASSERT_TRUE(runUntil([&] { return !table->isDecelerating(); }));
    pushTo(maxOffsetY() + 30);
    lift();
    ASSERT_TRUE(runUntil([&] { return !table->isDecelerating(); }));
    EXPECT_EQ(owner.refreshTriggers, 0);
    EXPECT_EQ(owner.nextPageTriggers, 0);
    EXPECT_FALSE(table->refreshView()->broken());

    // A mobile connection counts as connected, and both views show again.
    setNetwork(platform::NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(table->networkConnected());
    EXPECT_FALSE(table->refreshView()->isHidden());
    EXPECT_FALSE(table->pagerView()->isHidden());
}

TEST_F(ExtendedTableTest, ATableMadeOfflineStartsWithHeaderAndPagerHidden) {
    setNetwork(platform::NetworkStatus::NotReachable);
    // A table built while offline starts with both views hidden.
    makeTable(new UIExtendedTableView(QRectF(0, 20, 320, 400)));
    EXPECT_FALSE(table->networkConnected());
    EXPECT_TRUE(table->refreshView()->isHidden());
    EXPECT_TRUE(table->pagerView()->isHidden());
}

TEST_F(ExtendedTableTest, NetworkLostDuringADragHidesAtOnceAndTriggersNothing) {
    pullTo(-60);
    // The header hides during the drag; the 80 pt pulled afterwards pass the tear depth, yet
    // nothing triggers.
    setNetwork(platform::NetworkStatus::NotReachable);
    EXPECT_TRUE(table->refreshView()->isHidden());
    for (int i = 0; i < 40; ++i) {
        advance(16);
        finger += QPointF(0, 2);
        window->touchMove(finger);
    }
    advance(1);
    lift();
    EXPECT_EQ(owner.refreshTriggers, 0);
    EXPECT_TRUE(table->refreshView()->isHidden());
}

TEST_F(ExtendedTableTest, FirstRefreshShowsTheLoadingLookAndAnEndWithoutRequestOnlyRestoresIt) {
    // Without any drag, the first refresh shows the loading look: the slime is hidden, the dots
    // show, and the top inset is 40.
    table->firstRefreshTable();
    EXPECT_TRUE(table->refreshView()->slime()->isHidden());
    EXPECT_FALSE(table->refreshView()->loadingView()->isHidden());
    EXPECT_EQ(table->contentInset(), ui::EdgeInsets(40, 0, 0, 0));

    // Finishing with no request type only restores the look, and requestType stays 0.
    table->dataSourceDidFinishedRequesting(table);
    advance(500);
    EXPECT_FALSE(table->refreshView()->slime()->isHidden());
    EXPECT_TRUE(table->refreshView()->loadingView()->isHidden());
    EXPECT_EQ(table->contentInset(), ui::EdgeInsets());
    EXPECT_EQ(table->requestType(), 0);
}

TEST_F(ExtendedTableTest, TheLastUpdateTextIsStoredOnlyWhenTheOwnerDatesItsRefresh) {
    // With no date from the owner, the text stays null and nothing is stored under the key.
    table->setHeaderState(1);
    EXPECT_TRUE(table->lastUpdateText().isNull());
    EXPECT_FALSE(platform::UserDefaults::objectForKey(QStringLiteral("extendedTable_LastRefresh")).isValid());

    owner.lastUpdate = QDateTime(QDate(2013, 5, 4), QTime(15, 7));
    table->setHeaderState(1);
    // Month, day, year, then 12-hour time: hour 15 is shown as 03, followed by the afternoon
    // marker.
    EXPECT_EQ(table->lastUpdateText(), QStringLiteral("最后更新: 05/04/2013 03:07:下午"));
    // The same text is saved in user defaults; the fresh sandbox ensures the key was absent
    // before.
    EXPECT_EQ(platform::UserDefaults::stringForKey(QStringLiteral("extendedTable_LastRefresh")), table->lastUpdateText());
}

// The comments tab's table rests below an inset: the pull is measured from there.
TEST_F(ExtendedTableTest, TheHackedTableMeasuresThePullFromItsRestingInset) {
    auto* hacked = new UIExtendedTableView_Hacked(QRectF(0, 20, 320, 400));
    makeTable(hacked);
    // The resting inset is 200 pt, and an offset of −200 is the resting position.
    hacked->setExEdgeInsets(ui::EdgeInsets(200, 0, 0, 0));
    hacked->setContentOffset({0, -200});
    EXPECT_EQ(hacked->refreshView()->upInset(), 200);

    // 30 pt below the resting position counts as y = -30: the header fades in with it, no loading look.
    dragUntil({160, 260}, {0, 1}, [&] { return offsetY() <= -230; });
    // Worked: an offset of −230 gives (230 − 200) / 32 ≈ 0.94.
    EXPECT_NEAR(hacked->refreshView()->alpha(), (-offsetY() - 200) / 32, 1e-6);
    EXPECT_TRUE(hacked->refreshView()->loadingView()->isHidden());
    EXPECT_EQ(hacked->contentInset().top, 200);   // the resting inset is kept during the drag
    lift();
    ASSERT_TRUE(runUntil([&] { return !hacked->isDecelerating(); }));
    EXPECT_EQ(owner.refreshTriggers, 0);
    // The bounce returns the table to its resting −200, not to 0.
    EXPECT_EQ(offsetY(), -200);
}

}  // namespace

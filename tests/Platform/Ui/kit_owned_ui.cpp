// Kit behaviour that screens owning their pieces rely on: bar items a screen keeps survive being removed,
// cells a data source hid stay hidden, setting the same table header again lays the table out, and a
// row's swipe or long press inside a table on a paging strip goes to the row, not to the strip.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/TableView.h"
#include "UiCoreFixture.h"

namespace {

using namespace ui;

void flushDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class KitOwnedTest : public uitest::UiCoreTest {};

TEST_F(KitOwnedTest, ARemovedBarItemItsOwnerKeepsCanBeSetAgain) {
    NavigationItem navItem;
    QObject owner;
    auto* kept = new BarButtonItem(QStringLiteral("分类"), BarButtonItem::Style::Plain, {});
    kept->setParent(&owner);
    QPointer<BarButtonItem> keptRef(kept);
    auto* loose = new BarButtonItem(QStringLiteral("x"), BarButtonItem::Style::Plain, {});
    QPointer<BarButtonItem> looseRef(loose);

    navItem.setRightBarButtonItem(kept);
    navItem.setRightBarButtonItem(nullptr);
    flushDeferredDeletes();
    ASSERT_TRUE(keptRef);
    EXPECT_EQ(kept->parent(), &owner);
    navItem.setRightBarButtonItem(kept);
    EXPECT_EQ(navItem.rightBarButtonItem(), kept);

    // An item nobody keeps is the navigation item's and goes when it is replaced.
    navItem.setLeftBarButtonItem(loose);
    navItem.setLeftBarButtonItem(nullptr);
    flushDeferredDeletes();
    EXPECT_FALSE(looseRef);
}

class SpacerRows : public TableViewDataSource, public TableViewDelegate {
public:
    int rows = 40;
    bool hide = true;
    int numberOfRowsInSection(TableView*, int) override { return rows; }
    TableViewCell* cellForRowAtIndexPath(TableView* tv, const IndexPath&) override {
        TableViewCell* cell = tv->dequeueReusableCell(QStringLiteral("spacer"));
        if (!cell)
            cell = new TableViewCell(TableViewCellStyle::Default, QStringLiteral("spacer"));
        cell->setHidden(hide);
        return cell;
    }
};

TEST_F(KitOwnedTest, CellsTheDataSourceHidStayHiddenThroughReuse) {
    SpacerRows rows;
    auto* table = new TableView(QRectF(0, 20, 320, 460));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    window->addSubview(table);
    table->reloadData();
    ASSERT_FALSE(table->visibleCells().isEmpty());
    for (TableViewCell* c : table->visibleCells()) EXPECT_TRUE(c->isHidden());
    // Scrolled far enough that every cell in sight is a reused one.
    table->setContentOffset({0, 44 * 20});
    for (TableViewCell* c : table->visibleCells()) EXPECT_TRUE(c->isHidden());

    // A shown cell taken back from the pool shows again.
    rows.hide = false;
    table->reloadData();
    for (TableViewCell* c : table->visibleCells()) EXPECT_FALSE(c->isHidden());
}

TEST_F(KitOwnedTest, SettingTheSameHeaderAgainLaysTheRowsOutForItsHeight) {
    SpacerRows rows;
    rows.hide = false;
    rows.rows = 5;
    auto* table = new TableView(QRectF(0, 20, 320, 460));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    window->addSubview(table);
    auto* header = new View(QRectF(0, 0, 320, 100));
    table->setTableHeaderView(header);
    table->reloadData();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).top(), 100);

    header->setFrame(QRectF(0, 0, 320, 160));
    table->setTableHeaderView(header);
    EXPECT_EQ(table->tableHeaderView(), header);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).top(), 160);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->frame().top(), 160);
    EXPECT_EQ(table->contentSize().height(), 160 + 5 * 44);
}

// A table of rows with a reveal swipe (to the left) and a long press, on page 0 of a paging strip.
class RowGesturesTest : public uitest::UiCoreTest {
protected:
    class Rows : public TableViewDataSource, public TableViewDelegate {
    public:
        RowGesturesTest* test = nullptr;
        int numberOfRowsInSection(TableView*, int) override { return 3; }
        qreal heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 100; }
        TableViewCell* cellForRowAtIndexPath(TableView* tv, const IndexPath&) override {
            TableViewCell* cell = tv->dequeueReusableCell(QStringLiteral("row"));
            if (cell)
                return cell;
            cell = new TableViewCell(TableViewCellStyle::Default, QStringLiteral("row"));
            auto* swipe = new SwipeGestureRecognizer([t = test](GestureRecognizer*) { ++t->swipes; });
            swipe->direction = SwipeGestureRecognizer::Left;
            cell->addGestureRecognizer(swipe);
            auto* press = new LongPressGestureRecognizer([t = test](GestureRecognizer* g) {
                if (g->state() == GestureRecognizer::State::Began)
                    ++t->presses;
            });
            press->minimumPressDuration = 0.3;
            cell->addGestureRecognizer(press);
            return cell;
        }
    };

    void SetUp() override {
        UiCoreTest::SetUp();
        rows.test = this;
        strip = new ScrollView(QRectF(0, 20, 320, 460));
        strip->setPagingEnabled(true);
        strip->setContentSize(QSizeF(640, 460));
        window->addSubview(strip);
        table = new TableView(QRectF(0, 0, 320, 460));
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        strip->addSubview(table);
        table->reloadData();
    }

    Rows rows;
    ScrollView* strip = nullptr;
    TableView* table = nullptr;
    int swipes = 0;
    int presses = 0;
};

TEST_F(RowGesturesTest, ASwipeInTheRowsDirectionRevealsTheRowAndLeavesTheStrip) {
    drag({280, 70}, {180, 72}, 8, 16);
    EXPECT_EQ(swipes, 1);
    runUntil([&] { return !strip->isDecelerating(); });
    EXPECT_EQ(strip->contentOffset().x(), 0);
}

TEST_F(RowGesturesTest, TheOtherDirectionStillPagesTheStrip) {
    strip->setContentOffset({320, 0});
    drag({40, 70}, {300, 72}, 10, 16);
    EXPECT_EQ(swipes, 0);
    runUntil([&] { return !strip->isDecelerating(); });
    EXPECT_EQ(strip->contentOffset().x(), 0);
}

TEST_F(RowGesturesTest, ASlowDragTowardsTheRevealIsTheStripsOnceTheSwipeGivesUp) {
    // Too slow for a swipe (under 40 pt in half a second): the swipe fails and the strip follows the finger.
    drag({300, 70}, {200, 72}, 60, 25, false);
    EXPECT_EQ(swipes, 0);
    EXPECT_GT(strip->contentOffset().x(), 20);
    window->touchUp({200, 72});
}

TEST_F(RowGesturesTest, ALongPressOnARowIsTheFallbackAndLeavesTheStripOnItsPage) {
    strip->setContentOffset({320, 0});
    table->setFrame(QRectF(320, 0, 320, 460));
    window->touchDown({160, 170});
    advance(350);
    window->touchUp({160, 170});
    runUntil([&] { return !strip->isDecelerating(); });
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(strip->contentOffset().x(), 320);
    EXPECT_EQ(table->contentOffset().y(), 0);
}

}  // namespace

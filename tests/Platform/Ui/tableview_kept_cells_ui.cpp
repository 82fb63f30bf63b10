// Cells their owner keeps (a banner row, fixed sections): they survive reloads, scrolling out of sight
// and the table itself, are never handed to another row, and may be deleted by their owner at any time.
#include <gtest/gtest.h>

#include <QPointer>

#include "Platform/Ui/TableView.h"
#include "UiCoreFixture.h"

namespace {

using namespace ui;

// Row 0 is the owner's kept cell; the other rows are ordinary reused cells.
class Owner : public TableViewDataSource, public TableViewDelegate {
public:
    Owner() {
        kept = new TableViewCell(TableViewCellStyle::Default, QStringLiteral("row"));
        kept->setKeptByOwner(true);
    }
    ~Owner() override { delete kept.data(); }

    int numberOfRowsInSection(TableView*, int) override { return rows; }
    TableViewCell* cellForRowAtIndexPath(TableView* tv, const IndexPath& ip) override {
        if (ip.row == 0) return kept.data();
        TableViewCell* cell = tv->dequeueReusableCell(QStringLiteral("row"));
        if (!cell) cell = new TableViewCell(TableViewCellStyle::Default, QStringLiteral("row"));
        cell->setTag(ip.row);
        return cell;
    }
    qreal heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 80; }

    int rows = 200;
    QPointer<TableViewCell> kept;
};

class KeptCellsTest : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        UiCoreTest::SetUp();
        table = new TableView(QRectF(0, 20, 320, 460));
        table->setDataSource(&owner);
        table->setDelegate(&owner);
        window->addSubview(table);
        table->reloadData();
    }

    Owner owner;
    QPointer<TableView> table;
};

TEST_F(KeptCellsTest, SurvivesReloadsAndScrollingAndIsNeverReusedForAnotherRow) {
    ASSERT_EQ(table->cellForRowAtIndexPath(IndexPath(0, 0)), owner.kept.data());
    for (int i = 0; i < 3; ++i) {
        table->reloadData();
        ASSERT_TRUE(owner.kept);
        EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath(0, 0)), owner.kept.data());
        EXPECT_FALSE(owner.kept->isHidden());
    }
    // Far away and back: the pool of reused cells fills up and overflows on the way.
    table->setContentOffset(QPointF(0, 8000));
    ASSERT_TRUE(owner.kept);
    EXPECT_TRUE(owner.kept->isHidden());
    for (TableViewCell* cell : table->visibleCells()) EXPECT_NE(cell, owner.kept.data());
    table->setContentOffset(QPointF(0, 0));
    ASSERT_TRUE(owner.kept);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath(0, 0)), owner.kept.data());
    EXPECT_FALSE(owner.kept->isHidden());
}

TEST_F(KeptCellsTest, TheTableGoingAwayHandsTheCellBack) {
    delete table.data();
    ASSERT_TRUE(owner.kept);
    EXPECT_EQ(owner.kept->superview(), nullptr);
}

TEST_F(KeptCellsTest, TheOwnerMayDeleteItsCellWhileTheTableShowsIt) {
    delete owner.kept.data();
    EXPECT_FALSE(table->visibleCells().isEmpty());
    for (TableViewCell* cell : table->visibleCells()) EXPECT_GT(cell->tag(), 0);   // the deleted one is gone
    table->setContentOffset(QPointF(0, 2000));
    table->setContentOffset(QPointF(0, 0));
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath(0, 1))->tag(), 1);
}

}  // namespace

// The table view: only rows in sight have cells (reused by identifier), per-row heights, hit rows,
// floating section headers, selection by tap (not by drag), the row swipe, and free subviews.
#include <gtest/gtest.h>

#include <QStringList>

#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "UiCoreFixture.h"

namespace {

using namespace ui;

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    QList<int> counts{1000};
    std::function<qreal(const IndexPath&)> height;
    int made = 0;
    int heightAsks = 0;
    QList<IndexPath> selected;
    QList<IndexPath> editingAsks;
    bool commits = false;
    QString headerPrefix;

    // Each entry of counts is one section's row count; QList::value gives 0 for a section past the
    // end, so such a section has no rows.
    int numberOfSectionsInTableView(TableView*) override { return int(counts.size()); }
    int numberOfRowsInSection(TableView*, int section) override { return counts.value(section); }
    TableViewCell* cellForRowAtIndexPath(TableView* tv, const IndexPath& ip) override {
        TableViewCell* cell = tv->dequeueReusableCell(QStringLiteral("row"));
        if (!cell) {
            cell = new TableViewCell(TableViewCellStyle::Default, QStringLiteral("row"));
            ++made;
        }
        // The tag encodes where the cell was last placed, section times 100000 plus row (section
        // 1, row 7 gives 100007), so expectCellsMatchRows can tell a reused cell that still shows
        // an old row.
        cell->setTag(ip.section * 100000 + ip.row);
        return cell;
    }
    QString titleForHeaderInSection(TableView*, int section) override {
        return headerPrefix.isEmpty() ? QString() : headerPrefix + QString::number(section);
    }
    bool respondsToCommitEditingStyle() const override { return commits; }
    qreal heightForRowAtIndexPath(TableView*, const IndexPath& ip) override {
        ++heightAsks;
        // With no height function the answer is -1, and the tests then expect 44-point rows (1000
        // rows give a content height of 44000).
        return height ? height(ip) : -1;
    }
    void didSelectRowAtIndexPath(TableView*, const IndexPath& ip) override { selected.append(ip); }
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView*, const IndexPath& ip) override {
        editingAsks.append(ip);
        // Only the ask is recorded; answering None leaves the swipe with no editing action.
        return TableViewCellEditingStyle::None;
    }
};

// Each test calls reloadData itself, after setting counts, heights or headers on rows.
class TableViewTest : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        UiCoreTest::SetUp();
        table = new TableView(QRectF(0, 20, 320, 460));
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        window->addSubview(table);
    }

    // Every visible cell shows the row it stands at, and the rows in sight are exactly those with cells.
    void expectCellsMatchRows() {
        // The part in sight, in content coordinates: the content offset as origin, the table's
        // bounds size as size.
        const QRectF sight(table->contentOffset(), table->bounds().size());
        const QList<IndexPath> expected = table->indexPathsForRowsInRect(sight);
        // Equality means no cell is kept for a row out of sight and no row in sight lacks one.
        EXPECT_EQ(table->indexPathsForVisibleRows(), expected);
        for (const IndexPath& ip : expected) {
            TableViewCell* cell = table->cellForRowAtIndexPath(ip);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->tag(), ip.section * 100000 + ip.row);
            EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(ip));
            EXPECT_FALSE(cell->isHidden());
        }
    }

    TableView* table = nullptr;
    Rows rows;
};

TEST_F(TableViewTest, ALongListKeepsAboutAScreenfulOfCellsWhileScrolledThrough) {
    table->reloadData();
    EXPECT_EQ(table->contentSize().height(), 1000 * 44);
    // ceil(460 / 44) is 11 rows, plus one because a row can be cut at both the top and the bottom
    // edge, so 12.
    const int screenful = int(std::ceil(460.0 / 44)) + 1;
    int most = 0;
    // By finger: flicks down the list.
    for (int i = 0; i < 8; ++i) {
        drag({160, 440}, {160, 100}, 6, 16);
        // Deceleration runs for at most 60 frames of 16 ms, and the cell count is checked on every
        // frame.
        for (int t = 0; t < 60 && table->isDecelerating(); ++t) {
            advance(16);
            most = std::max(most, table->cellCount());
            ASSERT_LE(int(table->visibleCells().size()), screenful);
        }
        expectCellsMatchRows();
    }
    EXPECT_GT(table->contentOffset().y(), 2000);
    // By code, in jumps, to the end.
    for (qreal y = table->contentOffset().y(); y <= table->maximumContentOffset().y(); y += 333) {
        table->setContentOffset({0, y});
        most = std::max(most, table->cellCount());
    }
    // The 333-point steps seldom land on the maximum, so the last offset is set exactly.
    table->setContentOffset(table->maximumContentOffset());
    expectCellsMatchRows();
    EXPECT_EQ(table->indexPathsForVisibleRows().last(), IndexPath(0, 999));
    // Both the peak cell count and the cells ever made stay within 16, four above a screenful,
    // however the list was scrolled.
    EXPECT_LE(most, screenful + 4);
    EXPECT_LE(rows.made, screenful + 4);
}

// A subtitle row without a subtitle shows its title in the middle of the row, one with a subtitle above
// it; cells are reused between the two kinds as the list scrolls.
TEST_F(TableViewTest, ASubtitleRowWithoutSubtitleCentresItsTitle) {
    // Only the data source is swapped; rows stays the delegate, so the row heights are still 44.
    struct SubtitleRows : TableViewDataSource {
        int numberOfSectionsInTableView(TableView*) override { return 1; }
        int numberOfRowsInSection(TableView*, int) override { return 200; }
        TableViewCell* cellForRowAtIndexPath(TableView* tv, const IndexPath& ip) override {
            TableViewCell* cell = tv->dequeueReusableCell(QStringLiteral("sub"));
            if (!cell) cell = new TableViewCell(TableViewCellStyle::Subtitle, QStringLiteral("sub"));
            cell->textLabel()->setText(QStringLiteral("第%1行").arg(ip.row));
            // Every third row has a subtitle, so a cell takes either kind after the other.
            cell->detailTextLabel()->setText(ip.row % 3 == 0 ? QStringLiteral("说明") : QString());
            return cell;
        }
    } subtitleRows;
    table->setDataSource(&subtitleRows);
    table->reloadData();
    // The label's text rectangle within its bounds, converted to the cell's coordinates, is where
    // the title or subtitle is actually drawn.
    const auto shownIn = [](TableViewCell* cell, Label* label) {
        return label->convertRectToView(label->textRectForBounds(label->bounds(), 1), cell);
    };
    // 97 is not a multiple of 44, so offsets land mid-row; reaching 3000 reuses each cell many
    // times across both kinds of row.
    for (qreal y = 0; y < 3000; y += 97) {
        table->setContentOffset({0, y});
        for (const IndexPath& ip : table->indexPathsForVisibleRows()) {
            SCOPED_TRACE(ip.row);
            TableViewCell* cell = table->cellForRowAtIndexPath(ip);
            ASSERT_NE(cell, nullptr);
            const QRectF title = shownIn(cell, cell->textLabel());
            if (ip.row % 3 == 0) {
                EXPECT_LT(title.center().y(), cell->bounds().center().y());
                EXPECT_LT(title.center().y(), shownIn(cell, cell->detailTextLabel()).center().y());
            } else {
                EXPECT_NEAR(title.center().y(), cell->bounds().center().y(), 1.0);
            }
        }
    }
    // subtitleRows is a local that dies with this test while the table outlives it, so the table
    // must get rows back first.
    table->setDataSource(&rows);
}

TEST_F(TableViewTest, HeightsAreAskedPerRowAndPlaceTheRows) {
    rows.counts = {30};
    rows.height = [](const IndexPath& ip) { return ip.row % 3 == 0 ? 80.0 : 30.0; };
    table->reloadData();
    // One ask per row: 30 asks for 30 rows.
    EXPECT_EQ(rows.heightAsks, 30);
    // Row 3 starts after rows 0, 1 and 2: 80 + 30 + 30 = 140, and as a row with row % 3 == 0 it is
    // 80 high.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), QRectF(0, 80 + 30 + 30, 320, 80));
    // Rows 0, 3, ..., 27 are ten rows of 80 and the other twenty are 30, giving 1400.
    EXPECT_EQ(table->contentSize().height(), 10 * 80 + 20 * 30);

    struct Hit {
        qreal y;
        std::optional<IndexPath> row;
    };
    // The top edge of a row belongs to it and the bottom edge to the next row: 79.5 is row 0, 80
    // is row 1, 140 is row 3's top. 1400 is the end of the content and -5 lies above it, so
    // neither hits a row.
    for (const Hit& h : {Hit{0, IndexPath(0, 0)}, Hit{79.5, IndexPath(0, 0)}, Hit{80, IndexPath(0, 1)},
                         Hit{140, IndexPath(0, 3)}, Hit{1399, IndexPath(0, 29)}, Hit{1400, std::nullopt},
                         Hit{-5, std::nullopt}})
        EXPECT_EQ(table->indexPathForRowAtPoint({100, h.y}), h.row) << "y=" << h.y;
    expectCellsMatchRows();
}

TEST_F(TableViewTest, SectionHeadersFloatWhileTheirSectionScrolls) {
    rows.counts = {20, 20};
    rows.headerPrefix = QStringLiteral("S");
    table->reloadData();
    const qreal s1 = table->rectForSection(1).top();
    // Section 1 starts after a 22-point header for section 0 and 20 rows of 44: 22 + 880 = 902.
    EXPECT_EQ(s1, 22 + 20 * 44);

    table->setContentOffset({0, 300});
    ASSERT_NE(table->headerViewForSection(0), nullptr);
    // A pinned header's frame top equals the content offset, because frames are in content
    // coordinates.
    EXPECT_EQ(table->headerViewForSection(0)->frame().top(), 300);   // pinned at the top
    // Near the end of section 0 the next header pushes it up.
    table->setContentOffset({0, s1 - 10});
    // Header 1 sits at s1, and header 0 is pushed up so that its bottom meets it: s1 - 22.
    EXPECT_EQ(table->headerViewForSection(0)->frame().top(), s1 - 22);
    EXPECT_EQ(table->headerViewForSection(1)->frame().top(), s1);
    table->setContentOffset({0, s1 + 100});
    // Once section 0 is wholly out of sight, it has no header view at all.
    EXPECT_EQ(table->headerViewForSection(0), nullptr);
    EXPECT_EQ(table->headerViewForSection(1)->frame().top(), s1 + 100);
    // Pulled down past the top, the first header stays with its section.
    table->setContentOffset({0, -50});
    // At a negative offset the header stays at its own place, 0, and does not follow the offset.
    EXPECT_EQ(table->headerViewForSection(0)->frame().top(), 0);
}

TEST_F(TableViewTest, ATapSelectsItsRowADragDoesNot) {
    rows.counts = {50};
    table->reloadData();
    // Window y 118 is table y 98, inside row 2 (88 to 132).
    window->tap({100, 20 + 44 * 2 + 10});
    EXPECT_EQ(rows.selected, QList<IndexPath>({IndexPath(0, 2)}));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 2));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());

    drag({100, 300}, {100, 150}, 10, 16, true);
    // The drag adds no selection; there is still one entry from the tap.
    EXPECT_EQ(rows.selected.size(), 1);
    // Deceleration ends before the deselect, so the list is at rest for the checks that follow.
    runUntil([&] { return !table->isDecelerating(); });

    table->deselectRowAtIndexPath({0, 2}, /*animated=*/true);
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
    table->reloadData();
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
}

TEST_F(TableViewTest, ASwipeAsksTheEditingStyleOncePerSwipe) {
    rows.counts = {10};
    table->reloadData();
    // Window y 84 is table y 64, inside row 1; the finger moves 190 points sideways and only 2
    // down.
    drag({250, 20 + 44 + 20}, {60, 20 + 44 + 22}, 12, 16);
    // While the data source does not commit edits, a swipe never asks for an editing style.
    EXPECT_TRUE(rows.editingAsks.isEmpty());   // the data source does not commit edits

    rows.commits = true;
    drag({250, 20 + 44 + 20}, {60, 20 + 44 + 22}, 12, 16);
    // A swipe of 12 moves brings exactly one ask, for the row it began on.
    EXPECT_EQ(rows.editingAsks, QList<IndexPath>({IndexPath(0, 1)}));
    EXPECT_TRUE(rows.selected.isEmpty());
    // The offset stays at 0, so the swipe did not also scroll the list.
    EXPECT_EQ(table->contentOffset(), QPointF(0, 0));
    // A swipe from left to right on row 3 (table y 152, inside 132 to 176) asks as well.
    drag({60, 20 + 44 * 3 + 20}, {250, 20 + 44 * 3 + 20}, 12, 16);
    EXPECT_EQ(rows.editingAsks, QList<IndexPath>({IndexPath(0, 1), IndexPath(0, 3)}));
}

TEST_F(TableViewTest, ADragBesideTheRowsIsLeftToTheViewsAround) {
    // The table stands in a horizontal paging container, as a two-page screen holds its lists.
    table->removeFromSuperview();
    auto* pages = new ScrollView(QRectF(0, 20, 320, 460));
    pages->setPagingEnabled(true);
    pages->setContentSize(QSizeF(640, 460));
    window->addSubview(pages);
    table->setFrame(QRectF(0, 0, 320, 460));
    pages->addSubview(table);
    rows.counts = {3};
    rows.commits = true;
    table->reloadData();

    // Table y 264 lies below the three rows, which end at 132, so no row takes the drag and the
    // paging container scrolls.
    drag({250, 20 + 44 * 6}, {60, 20 + 44 * 6 + 2}, 12, 16);
    EXPECT_TRUE(rows.editingAsks.isEmpty());
    EXPECT_GT(pages->contentOffset().x(), 0);
}

TEST_F(TableViewTest, HeaderFooterAndFreeSubviewsSitInContentCoordinates) {
    rows.counts = {10};
    auto* header = new View(QRectF(0, 0, 320, 100));
    auto* footer = new View(QRectF(0, 0, 320, 50));
    table->setTableHeaderView(header);
    table->setTableFooterView(footer);
    auto* pager = new View(QRectF(0, -460, 320, 40));
    table->addSubview(pager);
    table->reloadData();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).top(), 100);
    // The footer follows the header (100) and ten rows of 44 (440).
    EXPECT_EQ(footer->frame(), QRectF(0, 100 + 440, 320, 50));
    EXPECT_EQ(table->contentSize().height(), 100 + 440 + 50);
    // The owner's subview stays above the rows and moves with the content.
    table->setContentOffset({0, 80});
    // The pager's content y of -460, less the 80-point offset, plus the table's window y of 20,
    // gives -520.
    EXPECT_EQ(pager->convertPointToView({0, 0}, window.get()), QPointF(0, 20 - 460 - 80));
    const QList<View*> subs = table->subviews();
    // The pager comes after the cells in subview order, so it is drawn above the rows.
    EXPECT_GT(subs.indexOf(pager), subs.indexOf(table->visibleCells().first()));
}

}  // namespace

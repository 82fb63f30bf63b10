// The slime header and its drop: the drawing at a few pull distances (screenshots), the tear and the
// shrinking on the common-mode timer, and pull ratios that stay within 0..1 without dividing by zero.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>

#include <cmath>

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/Snapshot.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "UI/Widgets/BLRefreshView.h"
#include "UI/Widgets/UIExtendedTableView.h"
#include "WidgetsFixture.h"
#include "support/ScreenCheck.h"

namespace {

using widgetstest::WidgetsTest;

bool isFinite(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

// Rows of the picture holding a pixel that is not fully transparent.
int paintedRows(const QImage& image) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

class Recorder : public BLRefreshDelegate {
public:
    int starts = 0;
    void slimeRefreshStartRefresh(BLRefreshView*) override { ++starts; }
};

// A header on a bare scroll view, moved in code: the scroll view stands in for the table.
class SlimeHeaderTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        scroll = new ui::ScrollView(QRectF(0, 20, 320, 400));
        scroll->setContentSize(QSizeF(320, 1000));
        scroll->setBackgroundColor(Qt::white);
        window->addSubview(scroll);
        header = new BLRefreshView();
        header->setDelegate(&recorder);
        header->setSlimeMissWhenGoingBack(true);
        scroll->addSubview(header);
    }

    // The list pulled to offset y by code (no finger: the drop only follows shrinking pulls).
    void scrollTo(qreal y) {
        scroll->setContentOffset({0, y});
        header->scrollViewDidScroll();
    }

    ui::ScrollView* scroll = nullptr;
    BLRefreshView* header = nullptr;
    Recorder recorder;
};

TEST_F(SlimeHeaderTest, JoiningAScrollViewPlacesTheHeaderAboveTheContent) {
    EXPECT_EQ(header->scrollView(), scroll);
    EXPECT_EQ(header->frame(), QRectF(0, -32, 320, 32));
    EXPECT_EQ(header->alpha(), 0);   // fades in with the pull
    EXPECT_EQ(header->slime()->startPoint(), QPointF(160, 16));
    EXPECT_EQ(header->refleshView()->frame().size(), QSizeF(17, 17));
    EXPECT_FALSE(header->refleshView()->image().isNull());
}

TEST_F(SlimeHeaderTest, TheHeaderFadesInWithThePullAndFillsTheGapBeyondIt) {
    struct Case {
        qreal offset;
        qreal alpha;
        QRectF frame;
    };
    const Case cases[] = {
        {-8, 0.25, QRectF(0, -32, 320, 32)},
        {-16, 0.5, QRectF(0, -32, 320, 32)},
        {-32, 1.0, QRectF(0, -32, 320, 32)},
        {-60.5, 1.0, QRectF(0, -60.5, 320, 61)},
    };
    for (const Case& c : cases) {
        scrollTo(c.offset);
        EXPECT_DOUBLE_EQ(header->alpha(), c.alpha) << c.offset;
        EXPECT_EQ(header->frame(), c.frame) << c.offset;
    }
}

TEST_F(SlimeHeaderTest, APullThatGrowsWithoutAFingerDoesNotStretchTheDrop) {
    scrollTo(-50);
    scrollTo(-70);
    EXPECT_EQ(header->slime()->toPoint(), header->slime()->startPoint());
    EXPECT_FALSE(header->broken());
    EXPECT_EQ(recorder.starts, 0);
}

// The drop at rest, at two stretches and torn: each drawn, longer with the pull, and saved for a person.
TEST_F(SlimeHeaderTest, TheDropIsDrawnLongerWithThePull) {
    BLSlimeView* slime = header->slime();
    slime->setBodyColor(QColor(0x80, 0x00, 0x80));
    slime->setShadowColor(Qt::black);
    slime->setShadowBlur(4);
    const QPointF start = slime->startPoint();
    const qreal stretches[] = {0, 15, 30, 44};
    int lastRows = 0;
    qreal lastHeight = 0;
    for (qreal s : stretches) {
        // The header as it is when the list is pulled 32 + 45 + 10 points: room for the whole drop.
        header->setFrame(QRectF(0, -90, 320, 90));
        slime->setToPoint(start + QPointF(0, s));
        slime->displayIfNeeded();
        ASSERT_EQ(slime->state(), BLSlimeView::Normal) << s;
        const QPainterPath path = slime->currentPath();
        ASSERT_TRUE(isFinite(path));
        EXPECT_GT(path.boundingRect().height(), lastHeight) << s;
        lastHeight = path.boundingRect().height();
        const QImage shot = ui::snapshotView(slime);
        const int rows = paintedRows(shot);
        EXPECT_GT(rows, lastRows) << s;
        lastRows = rows;
        shot.save(testsupport::outputDir(QStringLiteral("widgets")) + QStringLiteral("/slime_stretch_%1.png").arg(int(s)));
    }
}

TEST_F(SlimeHeaderTest, TheDropTearsOnceAtItsViscosityThenShrinksAwayOnTheCommonModeTimer) {
    BLSlimeView* slime = header->slime();
    int tears = 0;
    slime->setPullApartTarget(header, [&](BLSlimeView* s) {
        ++tears;
        header->pullApart(s);
    });
    slime->setToPoint(slime->startPoint() + QPointF(0, 44));
    slime->displayIfNeeded();
    EXPECT_EQ(tears, 0);
    slime->setToPoint(slime->startPoint() + QPointF(0, 45));
    slime->displayIfNeeded();
    EXPECT_EQ(tears, 1);
    EXPECT_EQ(slime->state(), BLSlimeView::Shrinking);
    EXPECT_TRUE(header->broken());
    EXPECT_TRUE(header->loading());
    EXPECT_EQ(recorder.starts, 0);   // on the next turn, not inside the drawing
    EXPECT_FALSE(header->loadingView()->isHidden());

    // A list being dragged holds default-mode timers; the shrinking goes on.
    platform::Scheduler::shared().beginTracking();
    advance(1);
    EXPECT_EQ(recorder.starts, 1);
    const qreal before = slime->currentPath().boundingRect().height();
    advance(BLSlimeView::kScalingIntervalMs * 3);
    EXPECT_LT(slime->currentPath().boundingRect().height(), before);
    // 0.8 per 20 ms from 45 pt to below 0.45 pt: about 21 steps.
    advance(BLSlimeView::kScalingIntervalMs * 25);
    EXPECT_EQ(slime->state(), BLSlimeView::Gone);
    EXPECT_TRUE(slime->isHidden());
    platform::Scheduler::shared().endTracking();
    EXPECT_EQ(tears, 1);
    EXPECT_EQ(recorder.starts, 1);
}

TEST_F(SlimeHeaderTest, EndRefreshWithoutARunningRefreshOnlyShowsTheDropAndHidesTheDots) {
    header->slime()->setHidden(true);
    header->loadingView()->show();
    header->endRefresh();
    EXPECT_FALSE(header->slime()->isHidden());
    EXPECT_TRUE(header->loadingView()->isHidden());
    EXPECT_FALSE(header->loading());
    advance(1000);
    EXPECT_EQ(scroll->contentInset().top, 0);
}

// Degenerate settings must not divide by zero or leave the 0..1 range.
TEST(SlimeRatios, StayWithinRangeAndFiniteForAnySettings) {
    struct Case {
        qreal viscous;
        qreal radius;
        qreal stretch;
    };
    const Case cases[] = {
        {45, 13, 0}, {45, 13, 20}, {45, 13, 45}, {45, 13, 200},   // past the limit in one jump
        {0, 13, 0},  {0, 13, 10},  {45, 0, 20},  {-5, 13, 10},    // no viscosity, no radius
    };
    for (const Case& c : cases) {
        BLSlimeView slime(QRectF(0, 0, 320, 100));
        slime.setViscous(c.viscous);
        slime.setRadius(c.radius);
        slime.setToPoint(slime.startPoint() + QPointF(0, c.stretch));
        const qreal ratio = slime.stretchRatio();
        EXPECT_GE(ratio, 0.0) << c.viscous << " " << c.stretch;
        EXPECT_LE(ratio, 1.0) << c.viscous << " " << c.stretch;
        EXPECT_TRUE(isFinite(slime.currentPath())) << c.viscous << " " << c.radius << " " << c.stretch;
        slime.displayIfNeeded();
        EXPECT_TRUE(isFinite(slime.currentPath())) << c.viscous << " " << c.radius << " " << c.stretch;
        const bool shouldTear = c.stretch >= (c.viscous > 0 ? c.viscous : 1);
        EXPECT_EQ(slime.state() == BLSlimeView::Shrinking, shouldTear) << c.viscous << " " << c.stretch;
        slime.scaling();
        EXPECT_TRUE(isFinite(slime.currentPath()));
        // The waist between two circles of no size.
        EXPECT_TRUE(isFinite(slime.bodyPath(0, 0, 0.5)));
    }
}

TEST_F(SlimeHeaderTest, AHeaderWithNoHeightKeepsItsAlphaInRange) {
    auto* flat = new BLRefreshView(0);
    flat->setSlimeMissWhenGoingBack(true);
    scroll->addSubview(flat);
    for (qreal y : {0.0, -0.5, -10.0}) {
        scroll->setContentOffset({0, y});
        flat->scrollViewDidScroll();
        EXPECT_GE(flat->alpha(), 0.0) << y;
        EXPECT_LE(flat->alpha(), 1.0) << y;
        EXPECT_FALSE(std::isnan(flat->alpha())) << y;
    }
}

// The pulled header in a real list, as a person sees it.
class PulledListTest : public WidgetsTest, public ui::TableViewDataSource, public ui::TableViewDelegate {
protected:
    int numberOfRowsInSection(ui::TableView*, int) override { return 20; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) override {
        auto* cell = new ui::TableViewCell();
        cell->textLabel()->setText(QStringLiteral("应用 %1").arg(path.row + 1));
        return cell;
    }
    void scrollViewDidScroll(ui::ScrollView* sv) override { table->exScrollViewDidScroll(sv); }
    void scrollViewDidEndDragging(ui::ScrollView* sv, bool) override { table->exScrollViewDidEndDragging(sv); }

    UIExtendedTableView* table = nullptr;
};

TEST_F(PulledListTest, APulledSlimeHeaderScreenshot) {
    window->setBackgroundColor(QColor(0xee, 0xee, 0xec));
    table = new UIExtendedTableView(QRectF(0, 20, 320, 460));
    table->setDataSource(this);
    table->setDelegate(this);
    table->reloadData();
    window->addSubview(table);
    dragUntil({160, 60}, {0, 1}, [&] { return table->contentOffset().y() <= -65; });
    const QImage shot = window->snapshot();
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("widgets"), QStringLiteral("slime_header_pulled")));
    // The drop is stretched and drawn in the gap above the rows.
    BLSlimeView* slime = table->refreshView()->slime();
    EXPECT_GT(slime->toPoint().y(), slime->startPoint().y());
    EXPECT_GT(paintedRows(ui::snapshotView(slime)), 26);
    EXPECT_FALSE(table->refreshView()->broken());
    lift();
}

}  // namespace

// The scroll view under synthetic fingers: drag states and delegate calls, pulls past the top, flicks
// and their deceleration, paging, insets changed mid-drag, and the scheduler held while it moves.
#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

#include "Platform/Ui/ScrollView.h"
#include "UiCoreFixture.h"

namespace {

using namespace ui;

// Records the delegate calls with the states the view reports at each one.
class Recorder : public ScrollViewDelegate {
public:
    QStringList calls;
    QList<QPointF> offsets;
    int scrolls = 0;
    std::function<void(ScrollView*)> onScroll;
    std::function<void(ScrollView*, bool)> onEndDrag;

    void scrollViewDidScroll(ScrollView* sv) override {
        ++scrolls;
        offsets.append(sv->contentOffset());
        if (onScroll)
            onScroll(sv);
    }
    void scrollViewWillBeginDragging(ScrollView* sv) override {
        calls << QStringLiteral("willBeginDragging(tracking=%1)").arg(sv->isTracking());
    }
    void scrollViewDidEndDragging(ScrollView* sv, bool willDecelerate) override {
        calls << QStringLiteral("didEndDragging(%1)").arg(willDecelerate);
        if (onEndDrag)
            onEndDrag(sv, willDecelerate);
    }
    void scrollViewWillBeginDecelerating(ScrollView* sv) override {
        calls << QStringLiteral("willBeginDecelerating(%1)").arg(sv->isDecelerating());
    }
    void scrollViewDidEndDecelerating(ScrollView* sv) override {
        calls << QStringLiteral("didEndDecelerating(%1)").arg(sv->isDecelerating());
    }
    void scrollViewDidEndScrollingAnimation(ScrollView*) override { calls << QStringLiteral("didEndScrollingAnimation"); }
};

class ScrollViewTest : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        UiCoreTest::SetUp();
        sv = new ScrollView(QRectF(0, 20, 320, 400));
        sv->setContentSize(QSizeF(320, 2000));
        sv->setDelegate(&rec);
        window->addSubview(sv);
    }

    ScrollView* sv = nullptr;   // owned by the window
    Recorder rec;
};

TEST_F(ScrollViewTest, SlowDragFollowsTheFingerAndEndsWithoutDeceleration) {
    drag({160, 400}, {160, 200}, 20, 16, /*lift=*/false, /*holdMs=*/200);
    // The hysteresis is taken out: the content moved as far as the finger after the pan began.
    EXPECT_TRUE(sv->isTracking());
    EXPECT_TRUE(sv->isDragging());
    EXPECT_NEAR(sv->contentOffset().y(), 190, 11);
    window->touchUp({160, 200});
    EXPECT_FALSE(sv->isTracking());
    EXPECT_FALSE(sv->isDragging());
    EXPECT_FALSE(sv->isDecelerating());
    EXPECT_EQ(rec.calls, QStringList({"willBeginDragging(tracking=1)", "didEndDragging(0)"}));
    EXPECT_EQ(rec.scrolls, rec.offsets.size());
    EXPECT_GT(rec.scrolls, 5);
}

TEST_F(ScrollViewTest, FlickDeceleratesInsideTheContentAndReportsTheEnd) {
    drag({160, 400}, {160, 250}, 5, 16);
    EXPECT_TRUE(sv->isDecelerating());
    const qreal atRelease = sv->contentOffset().y();
    ASSERT_TRUE(runUntil([&] { return !sv->isDecelerating(); }));
    EXPECT_GT(sv->contentOffset().y(), atRelease + 100);   // momentum carried it on
    EXPECT_LE(sv->contentOffset().y(), sv->maximumContentOffset().y());
    EXPECT_EQ(rec.calls, QStringList({"willBeginDragging(tracking=1)", "didEndDragging(1)",
                                      "willBeginDecelerating(1)", "didEndDecelerating(0)"}));
    // Offsets moved monotonically and slowed down: later frames move less than early ones.
    const int n = int(rec.offsets.size());
    ASSERT_GT(n, 10);
    const qreal early = rec.offsets[6].y() - rec.offsets[5].y();
    const qreal late = rec.offsets[n - 2].y() - rec.offsets[n - 3].y();
    EXPECT_GT(early, late);
}

TEST_F(ScrollViewTest, PullPastTheTopGoesNegativeWithResistanceThenBouncesBack) {
    drag({160, 100}, {160, 300}, 20, 16, /*lift=*/false, /*holdMs=*/200);
    // 200 points of finger past the top, less the hysteresis, at half speed.
    EXPECT_LT(sv->contentOffset().y(), -85);
    EXPECT_GT(sv->contentOffset().y(), -101);
    window->touchUp({160, 300});
    EXPECT_TRUE(sv->isDecelerating());
    EXPECT_EQ(rec.calls.value(1), QStringLiteral("didEndDragging(1)"));
    ASSERT_TRUE(runUntil([&] { return !sv->isDecelerating(); }, 2000));
    EXPECT_EQ(sv->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(rec.calls.last(), QStringLiteral("didEndDecelerating(0)"));
}

TEST_F(ScrollViewTest, ShortContentBouncesOnlyWhenAskedTo) {
    sv->setContentSize(QSizeF(320, 100));
    drag({160, 100}, {160, 250}, 10);
    EXPECT_EQ(sv->contentOffset(), QPointF(0, 0));
    EXPECT_TRUE(rec.calls.isEmpty());

    sv->setAlwaysBounceVertical(true);
    drag({160, 100}, {160, 250}, 10, 16, /*lift=*/false);
    EXPECT_LT(sv->contentOffset().y(), -50);
    window->touchUp({160, 250});
    ASSERT_TRUE(runUntil([&] { return !sv->isDecelerating(); }));
    EXPECT_EQ(sv->contentOffset(), QPointF(0, 0));
}

TEST_F(ScrollViewTest, OverdragPastTheEndIsDampedAndSettlesAtTheEnd) {
    sv->setContentOffset({0, 1600});   // the end: 2000 - 400
    rec.calls.clear();
    drag({160, 400}, {160, 200}, 20, 16, /*lift=*/false, 200);
    EXPECT_GT(sv->contentOffset().y(), 1600 + 85);
    EXPECT_LT(sv->contentOffset().y(), 1600 + 101);
    window->touchUp({160, 200});
    ASSERT_TRUE(runUntil([&] { return !sv->isDecelerating(); }));
    EXPECT_EQ(sv->contentOffset(), QPointF(0, 1600));
}

TEST_F(ScrollViewTest, InsetChangedDuringADragKeepsTheContentWhereItIs) {
    QList<qreal> seen;
    bool insetSet = false;
    rec.onScroll = [&](ScrollView* s) {
        seen.append(s->contentOffset().y());
        if (!insetSet && s->isDragging() && s->contentOffset().y() < -40) {
            insetSet = true;
            s->setContentInset(EdgeInsets(60, 0, 0, 0));
        }
    };
    drag({160, 100}, {160, 300}, 40, 16, /*lift=*/false);
    ASSERT_TRUE(insetSet);
    // No jump between two successive offsets: every step is at most a finger step's worth.
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_LT(std::abs(seen[i] - seen[i - 1]), 6) << "step " << i;
    window->touchUp({160, 300});
    ASSERT_TRUE(runUntil([&] { return !sv->isDecelerating(); }));
    // It rests with the inset showing.
    EXPECT_EQ(sv->contentOffset(), QPointF(0, -60));
}

TEST_F(ScrollViewTest, InsetChangeAtRestBringsTheOffsetIntoRange) {
    sv->setContentInset(EdgeInsets(40, 0, 0, 0));
    sv->setContentOffset({0, -40});
    rec.offsets.clear();
    sv->setContentInset(EdgeInsets());
    EXPECT_EQ(sv->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(rec.offsets, QList<QPointF>({QPointF(0, 0)}));
}

TEST_F(ScrollViewTest, DidScrollComesForChangesInCodeToo) {
    sv->setContentOffset({0, 30});
    sv->setBounds(QRectF(0, 50, 320, 400));
    sv->setContentOffset({0, 50});   // no change, no call
    EXPECT_EQ(rec.offsets, QList<QPointF>({QPointF(0, 30), QPointF(0, 50)}));
}

TEST_F(ScrollViewTest, AnimatedOffsetStepsWithDidScrollAndEndsWithItsOwnCall) {
    sv->setContentOffset({0, 300}, /*animated=*/true);
    EXPECT_EQ(sv->contentOffset(), QPointF(0, 0));
    advance(1000);
    EXPECT_EQ(sv->contentOffset(), QPointF(0, 300));
    EXPECT_GT(rec.scrolls, 10);
    EXPECT_EQ(rec.calls, QStringList({"didEndScrollingAnimation"}));
    EXPECT_FALSE(platform::Scheduler::shared().isTracking());
}

TEST_F(ScrollViewTest, ATouchStopsDecelerationAndDoesNotReachTheContent) {
    struct Content : View {
        using View::View;
        int began = 0;
        void touchesBegan(const TouchSet&, Event*) override { ++began; }
    };
    auto* content = new Content(QRectF(0, 0, 320, 2000));
    sv->addSubview(content);
    drag({160, 400}, {160, 250}, 5, 16);
    content->began = 0;
    advance(100);
    ASSERT_TRUE(sv->isDecelerating());
    const QPointF at = sv->contentOffset();
    window->touchDown({160, 200});
    EXPECT_FALSE(sv->isDecelerating());
    advance(200);
    EXPECT_EQ(sv->contentOffset(), at);
    window->touchUp({160, 200});
    EXPECT_EQ(content->began, 0);
    // A tap on a view at rest does reach it.
    window->tap({160, 200});
    EXPECT_EQ(content->began, 1);
}

TEST_F(ScrollViewTest, AnOffsetAnimationGoesOnUnderATapWhichReachesTheContentAndADragTakesOver) {
    // A tab sliding into place by code takes taps on what it shows: the tap reaches the content under the
    // finger and the slide ends where code sent it. A drag stops the slide and moves the content itself.
    struct Content : View {
        using View::View;
        int began = 0;
        int ended = 0;
        void touchesBegan(const TouchSet&, Event*) override { ++began; }
        void touchesEnded(const TouchSet&, Event*) override { ++ended; }
    };
    struct Case {
        const char* name;
        bool paging;
        QPointF to;
    };
    const Case cases[] = {{"AList", false, {0, 600}}, {"APager", true, {640, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sv->setContentOffset({0, 0});
        sv->setPagingEnabled(c.paging);
        sv->setContentSize(c.paging ? QSizeF(320 * 3, 400) : QSizeF(320, 2000));
        auto* content = new Content(QRectF(QPointF(0, 0), sv->contentSize()));
        sv->addSubview(content);

        rec.calls.clear();
        sv->setContentOffset(c.to, /*animated=*/true);
        advance(150);
        ASSERT_NE(sv->contentOffset(), c.to);
        window->tap({160, 200});
        EXPECT_EQ(content->began, 1);
        EXPECT_EQ(content->ended, 1);
        ASSERT_TRUE(runUntil([&] { return sv->contentOffset() == c.to && !sv->isDecelerating(); }));
        runUntil([] { return false; }, 300);
        EXPECT_EQ(sv->contentOffset(), c.to);
        EXPECT_EQ(rec.calls, QStringList({"didEndScrollingAnimation"}));

        // A drag during the slide: the finger moves the content from where the slide stood.
        sv->setContentOffset({0, 0});
        rec.calls.clear();
        sv->setContentOffset(c.to, /*animated=*/true);
        advance(100);
        const QPointF fingerDelta = c.paging ? QPointF(60, 0) : QPointF(0, 60);
        drag(QPointF(160, 200), QPointF(160, 200) + fingerDelta, 10, 16, /*lift=*/false);
        const QPointF held = sv->contentOffset();
        advance(300);
        EXPECT_EQ(sv->contentOffset(), held) << "the slide stopped under the finger";
        EXPECT_LT(c.paging ? held.x() : held.y(), c.paging ? c.to.x() : c.to.y());
        window->touchUp(QPointF(160, 200) + fingerDelta);
        runUntil([&] { return !sv->isDecelerating(); });
        EXPECT_FALSE(rec.calls.contains(QStringLiteral("didEndScrollingAnimation")));
        EXPECT_EQ(rec.calls.first(), QStringLiteral("willBeginDragging(tracking=1)"));
        delete content;
    }
}

TEST_F(ScrollViewTest, ATapLeavesAnOffsetCodeSetOutOfRangeAndSettlesAStoppedBounce) {
    // Code may put a resting list past its edges (room above a keyboard); a tap on it is a tap on its
    // content and moves nothing. A touch that stopped a bounce still lets the list settle at the edge.
    enum class Start { SetByCode, AnimatedByCode, StoppedBounce };
    struct Case {
        const char* name;
        Start start;
        QPointF offset;   // where code puts it (Set/Animated)
        QPointF rest;     // where it stands after the tap
        QStringList calls;
    };
    const Case cases[] = {
        {"PastTheEndSetByCode", Start::SetByCode, {0, 1700}, {0, 1700}, {}},
        {"BeforeTheTopSetByCode", Start::SetByCode, {0, -80}, {0, -80}, {}},
        {"PastTheEndAnimatedByCode", Start::AnimatedByCode, {0, 1700}, {0, 1700}, {}},
        {"StoppedBounce", Start::StoppedBounce, {}, {0, 0}, {QStringLiteral("didEndDecelerating(0)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sv->setContentOffset({0, 0});
        switch (c.start) {
        case Start::SetByCode:
            sv->setContentOffset(c.offset);
            break;
        case Start::AnimatedByCode:
            sv->setContentOffset(c.offset, /*animated=*/true);
            ASSERT_TRUE(runUntil([&] { return sv->contentOffset() == c.offset; }));
            break;
        case Start::StoppedBounce:
            drag({160, 100}, {160, 300}, 20, 16, /*lift=*/false, 200);
            window->touchUp({160, 300});
            ASSERT_TRUE(runUntil([&] { return sv->contentOffset().y() > -50; }));
            ASSERT_TRUE(sv->isDecelerating());
            ASSERT_LT(sv->contentOffset().y(), -5);
            break;
        }
        rec.calls.clear();
        window->tap({160, 200});
        runUntil([] { return false; }, 1000);
        EXPECT_EQ(sv->contentOffset(), c.rest);
        EXPECT_FALSE(sv->isDecelerating());
        EXPECT_EQ(rec.calls, c.calls);
    }
}

struct PagingCase {
    const char* name;
    qreal fingerDx;    // negative: towards the next page
    int steps;         // fewer steps: a faster flick
    qreal expectedX;
};

class ScrollViewPagingTest : public ScrollViewTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(ScrollViewPagingTest, SettlesOnAWholePage) {
    const PagingCase& c = GetParam();
    sv->setFrame(QRectF(0, 20, 320, 400));
    sv->setContentSize(QSizeF(320 * 3, 400));
    sv->setPagingEnabled(true);
    sv->setContentOffset({320, 0});
    rec.calls.clear();
    drag({160, 200}, {160 + c.fingerDx, 200}, c.steps, 16);
    ASSERT_TRUE(runUntil([&] { return !sv->isDecelerating(); }));
    EXPECT_EQ(sv->contentOffset(), QPointF(c.expectedX, 0));
    EXPECT_EQ(rec.calls.last(), QStringLiteral("didEndDecelerating(0)"));
}

INSTANTIATE_TEST_SUITE_P(Pages, ScrollViewPagingTest,
                         ::testing::Values(PagingCase{"SlowShortDragStays", -60, 30, 320},
                                           PagingCase{"SlowLongDragGoesOn", -200, 30, 640},
                                           PagingCase{"QuickShortFlickGoesOn", -60, 3, 640},
                                           PagingCase{"QuickFlickBackGoesBack", 60, 3, 0},
                                           PagingCase{"PastTheLastPageStaysOnIt", -900, 20, 640}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollViewTest, ATapOnAPagingViewMovesItOnlyWhenItStandsBetweenPages) {
    // A tap on a pager resting on a page is a tap on its content: no motion, no deceleration calls (a
    // screen that changes tabs on didEndDecelerating would take the tap for a page turn). A touch that
    // stopped a page turn lets it settle on a page and report the end, also when the turn was in its last
    // frames and stood all but on the page.
    enum class Stop { AtRest, HalfWay, InTheLastFrames };
    struct Case {
        const char* name;
        Stop stop;
        QStringList calls;
        qreal x;
    };
    const Case cases[] = {
        {"OnAPage", Stop::AtRest, {}, 320},
        {"StoppedBetweenPages", Stop::HalfWay, {QStringLiteral("didEndDecelerating(0)")}, 640},
        {"StoppedInTheLastFrames", Stop::InTheLastFrames, {QStringLiteral("didEndDecelerating(0)")}, 640},
    };
    sv->setContentSize(QSizeF(320 * 3, 400));
    sv->setPagingEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sv->setContentOffset({320, 0});
        if (c.stop != Stop::AtRest) {
            drag({250, 200}, {130, 200}, 3, 16);
            const qreal within = c.stop == Stop::HalfWay ? 140 : 0.25;
            ASSERT_TRUE(runUntil([&] { return 640 - sv->contentOffset().x() < within; }));
            ASSERT_TRUE(sv->isDecelerating());
        }
        rec.calls.clear();
        window->tap({160, 200});
        runUntil([] { return false; }, 500);
        EXPECT_EQ(rec.calls, c.calls);
        EXPECT_EQ(sv->contentOffset(), QPointF(c.x, 0));
    }
}

TEST_F(ScrollViewTest, DefaultTimersHoldWhileTheViewMovesAndFireOnceAfter) {
    int defaultFires = 0, commonFires = 0, firedWhileMoving = 0;
    platform::Scheduler::shared().schedule(50, [&] {
        ++defaultFires;
        if (sv->isTracking() || sv->isDecelerating())
            ++firedWhileMoving;
    }, platform::RunLoopMode::Default, 50);
    platform::Scheduler::shared().schedule(50, [&] { ++commonFires; }, platform::RunLoopMode::Common, 50);

    window->touchDown({160, 400});
    EXPECT_TRUE(platform::Scheduler::shared().isTracking());   // a finger down holds already
    for (int i = 1; i <= 20; ++i) {
        advance(16);
        window->touchMove({160, 400 - 8.0 * i});
    }
    window->touchUp({160, 240});
    ASSERT_TRUE(sv->isDecelerating());
    EXPECT_TRUE(platform::Scheduler::shared().isTracking());
    ASSERT_TRUE(runUntil([&] { return !sv->isDecelerating(); }));
    EXPECT_GT(commonFires, 5);
    EXPECT_FALSE(platform::Scheduler::shared().isTracking());
    advance(1);
    // Held through the whole drag and deceleration, then once, not once per missed period.
    EXPECT_EQ(firedWhileMoving, 0);
    EXPECT_EQ(defaultFires, 1);
}

TEST_F(ScrollViewTest, DirectionalLockKeepsTheDragOnItsFirstAxis) {
    sv->setContentSize(QSizeF(2000, 2000));
    sv->setDirectionalLockEnabled(true);
    drag({300, 400}, {100, 380}, 20, 16, /*lift=*/false, 200);
    EXPECT_GT(sv->contentOffset().x(), 150);
    EXPECT_EQ(sv->contentOffset().y(), 0);
    window->touchUp({100, 380});
}

TEST_F(ScrollViewTest, NestedScrollViewsSplitTheAxes) {
    // A vertical list inside a horizontal pager: each takes the drags along its own axis.
    auto* pager = new ScrollView(QRectF(0, 0, 320, 460));
    pager->setContentSize(QSizeF(640, 460));
    pager->setPagingEnabled(true);
    window->addSubview(pager);
    auto* list = new ScrollView(QRectF(0, 0, 320, 460));
    list->setContentSize(QSizeF(320, 3000));
    pager->addSubview(list);

    drag({160, 400}, {160, 200}, 15, 16, /*lift=*/false);
    EXPECT_GT(list->contentOffset().y(), 100);
    EXPECT_EQ(pager->contentOffset().x(), 0);
    EXPECT_FALSE(pager->isDragging());
    window->touchUp({160, 200});
    runUntil([&] { return !list->isDecelerating(); });

    drag({300, 300}, {100, 300}, 15, 16, /*lift=*/false);
    EXPECT_TRUE(pager->isDragging());
    EXPECT_FALSE(list->isDragging());
    window->touchUp({100, 300});
    ASSERT_TRUE(runUntil([&] { return !pager->isDecelerating(); }));
    EXPECT_EQ(pager->contentOffset().x(), 320);
}

// A pager on its page that a drag of the list inside it did not move tells its delegate nothing; one a
// touch stopped between pages still settles on a page and says so.
TEST_F(ScrollViewTest, APagerOnItsPageStaysStillWhenTheListInsideItIsDragged) {
    auto* pager = new ScrollView(QRectF(0, 0, 320, 460));
    pager->setContentSize(QSizeF(960, 460));
    pager->setPagingEnabled(true);
    pager->setContentOffset({320, 0});
    Recorder pagerCalls;
    pager->setDelegate(&pagerCalls);
    window->addSubview(pager);
    auto* list = new ScrollView(QRectF(320, 0, 320, 460));
    list->setContentSize(QSizeF(320, 3000));
    pager->addSubview(list);

    drag({160, 400}, {160, 200}, 15, 16);
    runUntil([&] { return !list->isDecelerating() && !pager->isDecelerating(); });
    window->tap({160, 300});
    advance(500);
    EXPECT_GT(list->contentOffset().y(), 100);
    EXPECT_EQ(pager->contentOffset(), QPointF(320, 0));
    EXPECT_EQ(pagerCalls.calls, QStringList());
    EXPECT_EQ(pagerCalls.scrolls, 0);

    drag({300, 300}, {100, 300}, 15, 16, /*lift=*/false);
    window->touchUp({100, 300});
    advance(50);
    ASSERT_TRUE(pager->isDecelerating());
    window->touchDown({160, 300});
    window->touchUp({160, 300});
    ASSERT_TRUE(runUntil([&] { return !pager->isDecelerating(); }));
    EXPECT_EQ(std::fmod(pager->contentOffset().x(), 320.0), 0.0);
    EXPECT_EQ(pagerCalls.calls.last(), QStringLiteral("didEndDecelerating(0)"));
}

}  // namespace

// Animations on the scheduler's clock: block animations (model at once, screen over time), completions,
// take-overs, delays and repeats, layer animations by key, key-frame paths, and transitions.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QPainterPath>

#include "Platform/Ui/Animation.h"
#include "Platform/Ui/ScrollView.h"
#include "UiCoreFixture.h"

namespace {

using namespace ui;

class AnimationTest : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        UiCoreTest::SetUp();
        view = new View(QRectF(0, 0, 100, 100));
        window->addSubview(view);
    }
    View* view = nullptr;
};

TEST_F(AnimationTest, ModelChangesAtOnceTheScreenFollowsOverTheDuration) {
    QList<bool> done;
    animate(0.3, [&] {
        view->setFrame(QRectF(200, 0, 100, 100));
        view->setAlpha(0.2);
    }, [&](bool finished) { done.append(finished); });
    EXPECT_EQ(view->frame(), QRectF(200, 0, 100, 100));
    EXPECT_DOUBLE_EQ(view->alpha(), 0.2);
    EXPECT_EQ(view->presentationFrame(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(view->pos(), QPointF(0, 0));   // what is drawn
    EXPECT_TRUE(isAnimating(view));

    advance(150);
    const qreal mid = view->presentationFrame().left();
    EXPECT_GT(mid, 60);
    EXPECT_LT(mid, 140);
    EXPECT_GT(view->opacity(), 0.2);
    EXPECT_LT(view->opacity(), 1.0);
    // Hit testing follows the model.
    EXPECT_EQ(window->hitTest({250, 50}), view);
    EXPECT_TRUE(done.isEmpty());

    advance(200);
    EXPECT_EQ(view->presentationFrame(), QRectF(200, 0, 100, 100));
    EXPECT_DOUBLE_EQ(view->opacity(), 0.2);
    EXPECT_EQ(done, QList<bool>({true}));
    EXPECT_FALSE(isAnimating(view));
}

TEST_F(AnimationTest, ALaterAnimationOfTheSamePropertyTakesOverFromWhereItIs) {
    QList<bool> first, second;
    animate(0.4, [&] { view->setCenter({250, 50}); }, [&](bool f) { first.append(f); });
    advance(200);
    const QPointF shown = view->presentationFrame().center();
    animate(0.4, [&] { view->setCenter({50, 250}); }, [&](bool f) { second.append(f); });
    advance(0);
    EXPECT_EQ(first, QList<bool>({false}));
    EXPECT_EQ(view->presentationFrame().center(), shown);   // no jump
    advance(500);
    EXPECT_EQ(second, QList<bool>({true}));
    EXPECT_EQ(view->presentationFrame().center(), QPointF(50, 250));
}

TEST_F(AnimationTest, NothingToAnimateCompletesInALaterTurnAndZeroDurationIsImmediate) {
    QList<bool> done;
    animate(0.3, [] {}, [&](bool f) { done.append(f); });
    EXPECT_TRUE(done.isEmpty());
    advance(0);
    EXPECT_EQ(done, QList<bool>({true}));

    animate(0, [&] { view->setAlpha(0.5); });
    EXPECT_DOUBLE_EQ(view->opacity(), 0.5);
}

TEST_F(AnimationTest, DelayAndCurve) {
    AnimationOptions o;
    o.delay = 0.1;
    o.curve = AnimationCurve::Linear;
    animate(0.2, o, [&] { view->setCenter({150, 50}); });
    advance(96);
    EXPECT_EQ(view->presentationFrame().center(), QPointF(50, 50));
    advance(112);   // 100 ms into the 200: half way, linearly
    EXPECT_NEAR(view->presentationFrame().center().x(), 100, 6);
}

TEST_F(AnimationTest, TheOlderBeginCommitFormReportsItsIdOnStop) {
    QString stopped;
    ViewAnimation::begin(QStringLiteral("slide"));
    ViewAnimation::setDuration(0.25);
    ViewAnimation::setDidStop([&](const QString& id, bool finished) {
        if (finished)
            stopped = id;
    });
    view->setTransform(makeScale(2, 2));
    ViewAnimation::commit();
    EXPECT_EQ(view->transform(), makeScale(2, 2));
    advance(300);
    EXPECT_EQ(stopped, QStringLiteral("slide"));
}

TEST_F(AnimationTest, RepeatingUntilRemovedThenRemovalReportsUnfinished) {
    QList<bool> done;
    AnimationOptions o;
    o.repeat = true;
    o.autoreverse = true;
    animate(0.2, o, [&] { view->setAlpha(0); }, [&](bool f) { done.append(f); });
    advance(2000);
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(isAnimating(view));
    view->layer()->removeAllAnimations();
    advance(0);
    EXPECT_EQ(done, QList<bool>({false}));
    EXPECT_DOUBLE_EQ(view->opacity(), 0.0);
}

TEST_F(AnimationTest, NamedLayerAnimationsReplaceAndRemoveByKey) {
    auto spin = BasicAnimation::animationWithKeyPath(QStringLiteral("transform.rotation.z"));
    spin->fromValue = 0.0;
    spin->toValue = 2 * M_PI;
    spin->duration = 1.0;
    spin->repeatCount = 1e30;
    QList<bool> stops;
    spin->didStop = [&](bool f) { stops.append(f); };
    view->layer()->addAnimation(spin, QStringLiteral("spin"));
    advance(250);
    EXPECT_NEAR(rotationOf(view->QGraphicsItem::transform()), M_PI / 2, 0.15);
    EXPECT_EQ(view->transform(), QTransform());   // the model is untouched
    EXPECT_EQ(view->layer()->animationKeys(), QStringList({"spin"}));

    auto again = BasicAnimation::animationWithKeyPath(QStringLiteral("opacity"));
    again->toValue = 0.0;
    view->layer()->addAnimation(again, QStringLiteral("spin"));   // same key: replaces
    EXPECT_EQ(stops, QList<bool>({false}));
    view->layer()->removeAnimation(QStringLiteral("spin"));
    EXPECT_TRUE(view->layer()->animationKeys().isEmpty());
    EXPECT_EQ(view->QGraphicsItem::transform(), QTransform());
    EXPECT_DOUBLE_EQ(view->opacity(), 1.0);
}

TEST_F(AnimationTest, KeyframePathMovesAlongThePathAndTurnsWithIt) {
    auto move = KeyframeAnimation::animationWithKeyPath(QStringLiteral("position"));
    QPainterPath path({50, 50});
    path.lineTo(250, 50);
    path.lineTo(250, 250);
    move->path = path;
    move->rotationMode = QStringLiteral("auto");
    move->duration = 1.0;
    bool ended = false;
    move->didStop = [&](bool f) { ended = f; };
    view->layer()->addAnimation(move, QStringLiteral("move"));
    advance(250);
    EXPECT_NEAR(view->presentationFrame().center().x(), 150, 8);
    EXPECT_NEAR(rotationOf(view->QGraphicsItem::transform()), 0, 0.01);
    advance(500);
    EXPECT_NEAR(view->presentationFrame().center().y(), 150, 8);
    EXPECT_NEAR(rotationOf(view->QGraphicsItem::transform()), M_PI / 2, 0.01);   // heading down
    advance(300);
    EXPECT_TRUE(ended);
    EXPECT_EQ(view->presentationFrame().center(), QPointF(50, 50));   // removed: back to the model
}

TEST_F(AnimationTest, RippleTransitionRunsItsDurationOverTheChangeThenGoes) {
    view->setBackgroundColor(Qt::red);
    auto t = Transition::animation();
    t->type = QStringLiteral("rippleEffect");
    t->subtype = QStringLiteral("fromLeft");
    t->duration = 1.0;
    int stops = 0;
    t->didStop = [&](bool f) { stops += f ? 1 : 100; };
    view->layer()->addAnimation(t);
    view->setBackgroundColor(Qt::blue);   // the change the transition shows
    advance(500);
    EXPECT_FALSE(view->isVisible());      // drawn by the transition meanwhile
    const QImage mid = window->snapshot();
    EXPECT_EQ(stops, 0);
    advance(520);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(view->isVisible());
    const QImage after = window->snapshot();
    EXPECT_EQ(QColor(after.pixel(100, 100)), QColor(Qt::blue));
    // Half way the old look still shows far from where the ripple starts.
    EXPECT_EQ(QColor(mid.pixel(190, 190)), QColor(Qt::red));
}

TEST_F(AnimationTest, ATransitionAddedAfterTheChangeStartsFromWhatTheScreenLastShowed) {
    // As the detail screen does with its gallery: add the view, then the transition on the window.
    view->setBackgroundColor(Qt::red);
    window->graphicsView()->viewport()->update();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window->lastShownImage(view).isNull(); }, 3000));
    auto* gallery = new View(window->bounds());
    gallery->setBackgroundColor(Qt::green);
    window->addSubview(gallery);
    auto t = Transition::animation();
    t->type = QStringLiteral("rippleEffect");
    t->subtype = QStringLiteral("fromLeft");
    t->duration = 1.0;
    window->layer()->addAnimation(t, QStringLiteral("animation"));
    advance(100);
    const QImage early = window->snapshot();
    EXPECT_EQ(QColor(early.pixel(180, 100)), QColor(Qt::red));        // the old look, far from the ripple
    EXPECT_EQ(QColor(early.pixel(4, 480)), QColor(Qt::green));        // the new one where it starts
    advance(1000);
    EXPECT_EQ(QColor(window->snapshot().pixel(180, 100)), QColor(Qt::green));
}

// The window closes (the client quits) while a transition of its own runs, as the gallery's ripple does:
// the scene takes the transition's drawing with it, and the window's end must not take it a second time.
TEST_F(AnimationTest, AWindowClosedDuringItsTransitionGoesCleanly) {
    auto t = Transition::animation();
    t->type = QStringLiteral("rippleEffect");
    t->duration = 1.0;
    window->layer()->addAnimation(t, QStringLiteral("animation"));
    window->addSubview(new View(window->bounds()));
    advance(100);
    ASSERT_FALSE(window->isVisible()) << "the transition draws in the window's place";
    window.reset();
    advance(1000);
}

TEST_F(AnimationTest, OffsetAndInsetChangesAnimateInABlock) {
    auto* sv = new ScrollView(QRectF(0, 0, 320, 400));
    sv->setContentSize(QSizeF(320, 1000));
    window->addSubview(sv);
    sv->setContentInset(EdgeInsets(60, 0, 0, 0));
    sv->setContentOffset({0, -60});
    animate(0.3, [&] { sv->setContentInset(EdgeInsets()); });
    // The model moves into the new range at once; the content slides there.
    EXPECT_EQ(sv->contentOffset(), QPointF(0, 0));
    advance(150);
    auto* probe = new View(QRectF(0, 0, 10, 10));
    sv->addSubview(probe);
    const qreal y = probe->mapToScene(QPointF(0, 0)).y();
    EXPECT_GT(y, 0);
    EXPECT_LT(y, 60);
    advance(200);
    EXPECT_EQ(probe->mapToScene(QPointF(0, 0)).y(), 0);
}

TEST_F(AnimationTest, ADeletedViewEndsItsAnimationsQuietly) {
    bool done = false;
    animate(0.3, [&] { view->setAlpha(0); }, [&](bool) { done = true; });
    auto spin = BasicAnimation::animationWithKeyPath(QStringLiteral("transform.rotation"));
    spin->toValue = 1.0;
    view->layer()->addAnimation(spin, QStringLiteral("spin"));
    delete view;
    view = nullptr;
    advance(400);
    EXPECT_TRUE(done);   // the block still ends on time for whoever waits on it
}

}  // namespace

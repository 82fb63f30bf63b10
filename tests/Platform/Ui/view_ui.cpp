// Views: geometry in points with the bounds origin shifting subviews, subview order, tags, hit testing,
// transforms about the centre, autoresizing, the owning controller, and snapshots.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPointer>

#include "Platform/Ui/Snapshot.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/ViewController.h"
#include "UiCoreFixture.h"

namespace {

using namespace ui;

QList<int> tags(const View* v) {
    QList<int> out;
    for (View* s : v->subviews())
        out.append(s->tag());
    return out;
}

View* tagged(int tag, const QRectF& frame = QRectF(0, 0, 10, 10)) {
    auto* v = new View(frame);
    v->setTag(tag);
    return v;
}

class ViewTest : public uitest::UiCoreTest {};

TEST_F(ViewTest, FrameBoundsAndCenterAgreeAndTheBoundsOriginShiftsSubviews) {
    auto* p = new View(QRectF(10, 20, 200, 100));
    window->addSubview(p);
    View& parent = *p;
    EXPECT_EQ(parent.bounds(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(parent.center(), QPointF(110, 70));
    parent.setCenter({100, 100});
    EXPECT_EQ(parent.frame(), QRectF(0, 50, 200, 100));
    parent.setFrame(QRectF(5, 5, 50, 60));
    EXPECT_EQ(parent.bounds().size(), QSizeF(50, 60));

    auto* child = new View(QRectF(10, 10, 20, 20));
    parent.addSubview(child);
    EXPECT_EQ(child->convertPointToView({0, 0}, &parent), QPointF(10, 10));
    parent.setBounds(QRectF(0, 8, 50, 60));   // what a scroll view does to scroll
    EXPECT_EQ(child->frame(), QRectF(10, 10, 20, 20));
    EXPECT_EQ(child->convertPointToView({0, 0}, nullptr), QPointF(5 + 10, 5 + 10 - 8));
    EXPECT_EQ(child->mapToScene(QPointF(0, 0)), QPointF(15, 7));   // what is drawn agrees
    EXPECT_EQ(parent.convertPointFromView({15, 7}, nullptr), QPointF(10, 10));
}

TEST_F(ViewTest, TransformTurnsAboutTheCentre) {
    View v(QRectF(100, 100, 40, 20));
    v.setTransform(makeRotation(M_PI / 2));
    EXPECT_EQ(v.center(), QPointF(120, 110));
    const QRectF f = v.frame();
    EXPECT_NEAR(f.width(), 20, 1e-9);
    EXPECT_NEAR(f.height(), 40, 1e-9);
    EXPECT_NEAR(f.center().x(), 120, 1e-9);
    v.setTransform(makeScale(2, 2));
    EXPECT_NEAR(v.frame().left(), 80, 1e-9);
    EXPECT_EQ(v.bounds(), QRectF(0, 0, 40, 20));   // the bounds stay
}

struct OrderCase {
    const char* name;
    std::function<void(View&, QList<View*>&)> act;
    QList<int> expected;
};

class ViewOrderTest : public ViewTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ViewOrderTest, SubviewOrder) {
    View root;
    QList<View*> v;
    for (int i = 1; i <= 4; ++i) {
        v.append(tagged(i));
        root.addSubview(v.last());
    }
    GetParam().act(root, v);
    EXPECT_EQ(tags(&root), GetParam().expected);
    // What is drawn stacks the same way.
    const QList<View*> subs = root.subviews();
    for (int i = 1; i < subs.size(); ++i)
        EXPECT_LT(subs[i - 1]->zValue(), subs[i]->zValue());
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ViewOrderTest,
    ::testing::Values(
        OrderCase{"BringToFront", [](View& r, QList<View*>& v) { r.bringSubviewToFront(v[0]); }, {2, 3, 4, 1}},
        OrderCase{"SendToBack", [](View& r, QList<View*>& v) { r.sendSubviewToBack(v[3]); }, {4, 1, 2, 3}},
        OrderCase{"InsertAtIndex", [](View& r, QList<View*>&) { r.insertSubview(tagged(9), 1); }, {1, 9, 2, 3, 4}},
        OrderCase{"InsertAbove", [](View& r, QList<View*>& v) { r.insertSubviewAbove(tagged(9), v[1]); }, {1, 2, 9, 3, 4}},
        OrderCase{"InsertBelow", [](View& r, QList<View*>& v) { r.insertSubviewBelow(tagged(9), v[1]); }, {1, 9, 2, 3, 4}},
        OrderCase{"MoveExistingAbove", [](View& r, QList<View*>& v) { r.insertSubviewAbove(v[0], v[2]); }, {2, 3, 1, 4}},
        OrderCase{"ReAddGoesOnTop", [](View& r, QList<View*>& v) { r.addSubview(v[1]); }, {1, 3, 4, 2}},
        OrderCase{"Exchange", [](View& r, QList<View*>&) { r.exchangeSubview(0, 3); }, {4, 2, 3, 1}},
        OrderCase{"RemoveHandsBack",
                  [](View&, QList<View*>& v) {
                      v[2]->removeFromSuperview();
                      EXPECT_EQ(v[2]->superview(), nullptr);
                      EXPECT_EQ(v[2]->scene(), nullptr);
                      delete v[2];
                  },
                  {1, 2, 4}},
        OrderCase{"DeleteRemoves", [](View&, QList<View*>& v) { delete v[0]; }, {2, 3, 4}},
        OrderCase{"MoveToAnotherParent",
                  [](View& r, QList<View*>& v) {
                      v[1]->addSubview(v[3]);
                      EXPECT_EQ(v[3]->superview(), v[1]);
                      EXPECT_TRUE(v[3]->isDescendantOfView(&r));
                  },
                  {1, 2, 3}},
        OrderCase{"NoCycles", [](View&, QList<View*>& v) { v[0]->addSubview(v[0]); }, {1, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, ViewWithTagSearchesDepthFirstSelfFirst) {
    View root;
    root.setTag(7);
    auto* a = tagged(1);
    auto* deep = tagged(5);
    a->addSubview(deep);
    root.addSubview(a);
    auto* b = tagged(5);
    root.addSubview(b);
    EXPECT_EQ(root.viewWithTag(7), &root);
    EXPECT_EQ(root.viewWithTag(5), deep);   // the first subtree is searched before the next sibling
    EXPECT_EQ(root.viewWithTag(42), nullptr);
}

struct HitCase {
    const char* name;
    std::function<void(View* back, View* front)> setup;
    int expectedTag;   // 0: the window itself
};

class ViewHitTest : public ViewTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(ViewHitTest, SkipsViewsThatDoNotTakeTouches) {
    auto* back = tagged(1, QRectF(0, 0, 200, 200));
    auto* front = tagged(2, QRectF(50, 50, 100, 100));
    auto* inner = tagged(3, QRectF(10, 10, 20, 20));
    front->addSubview(inner);
    window->addSubview(back);
    window->addSubview(front);
    GetParam().setup(back, front);
    View* hit = window->hitTest({65, 65});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->tag(), GetParam().expectedTag);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewHitTest,
    ::testing::Values(HitCase{"FrontmostDeepest", [](View*, View*) {}, 3},
                      HitCase{"HiddenSkipped", [](View*, View* f) { f->setHidden(true); }, 1},
                      HitCase{"TransparentSkipped", [](View*, View* f) { f->setAlpha(0.005); }, 1},
                      HitCase{"FaintStillHit", [](View*, View* f) { f->setAlpha(0.02); }, 3},
                      HitCase{"NoInteractionSkipsSubtree", [](View*, View* f) { f->setUserInteractionEnabled(false); }, 1},
                      HitCase{"OrderCounts", [](View* b, View*) { b->superview()->bringSubviewToFront(b); }, 1},
                      HitCase{"OutsideTheParentNotHit",
                              [](View*, View* f) { f->viewWithTag(3)->setFrame(QRectF(-40, -40, 20, 20)); }, 2},
                      HitCase{"NothingHitsTheWindow",
                              [](View* b, View* f) {
                                  b->setHidden(true);
                                  f->setHidden(true);
                              },
                              0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, OverlayLevelTakesTouchesOnlyWhereItsViewsAre) {
    auto* content = tagged(1, QRectF(0, 0, 320, 480));
    window->addSubview(content);
    auto* alert = tagged(2, QRectF(40, 100, 240, 100));
    window->overlayLevel()->addSubview(alert);
    window->addSubview(tagged(3, QRectF(0, 0, 320, 480)));   // a modal screen added later
    EXPECT_EQ(window->hitTest({100, 150})->tag(), 2);
    EXPECT_EQ(window->hitTest({100, 300})->tag(), 3);
    EXPECT_GT(alert->mapToScene(QPointF(0, 0)).y(), 0);
    EXPECT_EQ(alert->window(), window.get());
}

TEST_F(ViewTest, AutoresizingFollowsTheSuperviewsSize) {
    View parent(QRectF(0, 0, 100, 100));
    auto* fill = new View(QRectF(10, 10, 80, 80));
    fill->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto* pinnedBottom = new View(QRectF(0, 90, 100, 10));
    pinnedBottom->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    auto* fixed = new View(QRectF(5, 5, 10, 10));
    parent.addSubview(fill);
    parent.addSubview(pinnedBottom);
    parent.addSubview(fixed);
    parent.setFrame(QRectF(0, 0, 200, 300));
    EXPECT_EQ(fill->frame(), QRectF(10, 10, 180, 280));
    EXPECT_EQ(pinnedBottom->frame(), QRectF(0, 290, 200, 10));
    EXPECT_EQ(fixed->frame(), QRectF(5, 5, 10, 10));
}

TEST_F(ViewTest, LayoutRunsOnceForManyChangesInATurn) {
    struct Counting : View {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    };
    auto* v = new Counting;
    window->addSubview(v);
    v->layoutIfNeeded();
    v->layouts = 0;
    v->setFrame(QRectF(0, 0, 50, 50));
    v->setFrame(QRectF(0, 0, 60, 60));
    v->addSubview(new View);
    EXPECT_EQ(v->layouts, 0);
    testsupport::spinFor(20);
    EXPECT_EQ(v->layouts, 1);
}

TEST_F(ViewTest, TheOwningControllerIsTheNearestOneUp) {
    ViewController vc;
    View* root = vc.view();
    auto* inner = new View;
    auto* leaf = new View;
    inner->addSubview(leaf);
    root->addSubview(inner);
    EXPECT_EQ(leaf->viewController(), &vc);
    EXPECT_EQ(root->viewController(), &vc);
    View loose;
    EXPECT_EQ(loose.viewController(), nullptr);
    // The controller is the next responder of its view.
    EXPECT_EQ(root->nextResponder(), &vc);
    EXPECT_EQ(leaf->nextResponder(), inner);
}

TEST_F(ViewTest, DeletingAParentDeletesItsSubviews) {
    auto* parent = new View;
    QPointer<View> child = new View;
    parent->addSubview(child);
    window->addSubview(parent);
    delete parent;
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(window->subviews().isEmpty());
}

TEST_F(ViewTest, SnapshotOfASmallTreeGoesToPng) {
    View root(QRectF(0, 0, 120, 80));
    root.setBackgroundColor(QColor(20, 40, 200));
    auto* card = new View(QRectF(10, 10, 60, 40));
    card->setBackgroundColor(Qt::white);
    card->layer()->setCornerRadius(8);
    card->layer()->setBorderWidth(2);
    card->layer()->setBorderColor(Qt::red);
    root.addSubview(card);
    auto* clipped = new View(QRectF(80, 20, 30, 30));
    clipped->setClipsToBounds(true);
    auto* spill = new View(QRectF(10, 10, 100, 100));
    spill->setBackgroundColor(Qt::green);
    clipped->addSubview(spill);
    root.addSubview(clipped);
    auto* hidden = new View(QRectF(0, 60, 120, 20));
    hidden->setBackgroundColor(Qt::black);
    hidden->setHidden(true);
    root.addSubview(hidden);

    const QImage img = snapshotView(&root, 2.0);
    ASSERT_EQ(img.size(), QSize(240, 160));
    EXPECT_EQ(QColor(img.pixel(4, 4)), QColor(20, 40, 200));
    EXPECT_EQ(QColor(img.pixel(80, 60)), QColor(Qt::white));        // card middle
    EXPECT_EQ(QColor(img.pixel(21, 60)), QColor(Qt::red));          // card border
    EXPECT_EQ(QColor(img.pixel(190, 70)), QColor(Qt::green));       // inside the clip
    EXPECT_EQ(QColor(img.pixel(230, 120)), QColor(20, 40, 200));    // spill clipped away
    EXPECT_EQ(QColor(img.pixel(100, 150)), QColor(20, 40, 200));    // hidden view not drawn

    const QString path = testsupport::outputDir(QStringLiteral("ui")) + QStringLiteral("/view_tree.png");
    ASSERT_TRUE(saveSnapshot(&root, path));
    QImage back(path);
    EXPECT_EQ(back.size(), QSize(240, 160));
}

}  // namespace

namespace {

// A 2 x 2 point tile in 4 x 4 pixels: red on the left half, blue on the right.
QImage halfRedHalfBlue() {
    QImage tile(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tile.setPixel(x, y, x < 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return tile;
}

// A pattern repeats every tile-width in points, whether its scale came from an "@2x" file name or was
// given in code.
TEST_F(ViewTest, APatternBackgroundTilesAtItsSizeInPoints) {
    const QString path = home() + QStringLiteral("/tile@2x.png");
    ASSERT_TRUE(halfRedHalfBlue().save(path));
    for (const Image& pattern : {Image::fromFile(path), Image(halfRedHalfBlue(), 2.0)}) {
        ASSERT_EQ(pattern.size(), QSizeF(2, 2));
        View view(QRectF(0, 0, 8, 2));
        view.setBackgroundImage(pattern);
        const QImage shot = snapshotView(&view, 2.0);
        ASSERT_EQ(shot.width(), 16);
        // Pixels 0-1 red, 2-3 blue, then again from pixel 4: one tile is 2 points, 4 pixels.
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(QColor(shot.pixel(x, 1)), x % 4 < 2 ? QColor(Qt::red) : QColor(Qt::blue))
                << "pixel " << x << " of " << qPrintable(pattern.sourcePath());
    }
}

}  // namespace

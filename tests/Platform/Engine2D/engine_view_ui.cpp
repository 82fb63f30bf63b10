// The engine's view in the kit's window: it paints the running scene with y up and hands the window's
// touches to the engine in its own coordinates.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include <memory>

#include "Platform/Core/Scheduler.h"
#include "Platform/Engine2D/Director.h"
#include "Platform/Engine2D/GLView.h"
#include "Platform/Engine2D/Node.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"

using namespace engine2d;

namespace {

// A filled square of its content size.
class Block : public Node {
public:
    // The square is filled from the node's own origin over its content size, so a Block at
    // position (10, 10) covers 10 to 30 on both axes in engine coordinates.
    static std::shared_ptr<Block> create(QColor color) {
        auto b = make<Block>();
        b->color = color;
        b->setContentSize(QSizeF(20, 20));
        return b;
    }
    void draw(QPainter* painter) override { painter->fillRect(QRectF(QPointF(0, 0), contentSize()), color); }
    QColor color;
};

// Remembers where touches began and ended, in engine coordinates.
class Pad : public Layer {
public:
    // Touch is switched on when the Pad is made, so both handlers below can be expected to run
    // once it joins a scene.
    static std::shared_ptr<Pad> create() {
        auto p = make<Pad>();
        p->setTouchEnabled(true);
        return p;
    }
    // Returns true to take the touch. The test expects touchEnded to reach this same Pad
    // afterwards.
    bool touchBegan(Touch* t) override {
        began = Director::sharedDirector().convertToGL(t->locationInView());
        return true;
    }
    void touchEnded(Touch* t) override {
        ended = Director::sharedDirector().convertToGL(t->locationInView());
    }
    // (-1, -1) is a point no test expects, so a handler that never ran shows up as a failed
    // comparison.
    QPointF began{-1, -1};
    QPointF ended{-1, -1};
};

class EngineViewTest : public testsupport::SandboxTest {
protected:
    // The clock is manual, so nothing the scheduler holds runs in real time. The view spans the
    // window's bounds and is added to the window before the director is given it.
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        window = std::make_unique<ui::Window>();
        window->makeKeyAndVisible();
        view = new GLView(window->bounds());
        window->addSubview(view);
        Director::sharedDirector().setView(view);
    }
    // The director is ended first, while the window and its view still exist.
    void TearDown() override {
        Director::sharedDirector().end();
        window.reset();
        SandboxTest::TearDown();
    }
    std::unique_ptr<ui::Window> window;
    GLView* view = nullptr;
};

TEST_F(EngineViewTest, PaintsTheRunningSceneWithTheOriginAtTheBottomLeft) {
    auto scene = Scene::create();
    auto block = Block::create(Qt::red);
    block->setPosition(QPointF(10, 10));
    scene->addChild(block);
    Director::sharedDirector().pushScene(scene);

    const QImage shot = window->snapshotView(view);
    // Pixels per point in the snapshot. For example, a 640-pixel shot of a 320-point view gives 2.
    const qreal scale = shot.width() / view->bounds().width();
    const qreal h = view->bounds().height();
    // 10 points from the left and from the bottom.
    EXPECT_EQ(shot.pixelColor(int(20 * scale), int((h - 20) * scale)), QColor(Qt::red));
    // The same point measured from the top must not be red, which rules out a picture drawn with y
    // down.
    EXPECT_NE(shot.pixelColor(int(20 * scale), int(20 * scale)), QColor(Qt::red));
    EXPECT_EQ(view->pixelFormat(), GLView::PixelFormat::RGB565);
    EXPECT_EQ(view->depthFormat(), 0);
}

TEST_F(EngineViewTest, WindowTouchesReachTheEngineInItsCoordinates) {
    auto scene = Scene::create();
    auto pad = Pad::create();
    scene->addChild(pad);
    Director::sharedDirector().pushScene(scene);

    const qreal h = view->bounds().height();
    // Window points have y down, while the engine flips them to h - y. With h = 480, (40, 100)
    // arrives as (40, 380).
    window->touchDown(QPointF(40, 100));
    window->touchMove(QPointF(60, 110));
    window->touchUp(QPointF(80, 120));
    EXPECT_EQ(pad->began, QPointF(40, h - 100));
    EXPECT_EQ(pad->ended, QPointF(80, h - 120));
}

}  // namespace

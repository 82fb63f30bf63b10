#pragma once
// Shared fixture of the snake tests: a fresh sandbox (so a fresh engine and scene), the manual clock, the
// game scene running in the director at 60 frames a second, and a finger on the engine.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Game/GameMenuScene.h"
#include "Game/SnakeNode.h"
#include "Game/TestTouchLayer.h"
#include "Lottery/GameResult.h"
#include "Lottery/LotteryCenter.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Engine2D/Director.h"
#include "support/TestSupport.h"

namespace gametest {

constexpr int kFrameMs = 17;  // the director's frame at 1/60 s

class GameTest : public testsupport::SandboxTest {
protected:
    // Whether the first-run guide was closed in an earlier run.
    virtual bool guideClosedBefore() const { return true; }

    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        LotteryCenter::instance();  // observes the game's notifications, as in the application
        if (guideClosedBefore())
            platform::UserDefaults::setBool(QString::fromLatin1(GameMenuScene::kFirstTimeKey), true);
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const char* name :
             {LotteryCenter::kGameOverNotification, LotteryCenter::kGamePauseNotification}) {
            observers.push_back(
                center.addObserver(QString::fromLatin1(name), [this](const platform::Notification& n) {
                    const auto* result = n.objectAs<std::shared_ptr<GameResult>>();
                    posted.push_back({n.name, result ? *result : nullptr});
                }));
        }
        observers.push_back(center.addObserver(QString::fromLatin1(TestTouchLayer::kGameScoreNotification),
                                               [this](const platform::Notification& n) {
                                                   if (const int* s = n.objectAs<int>()) scores.push_back(*s);
                                               }));
        scene = GameMenuScene::scene();
        layer = scene->testGameLayer();
        // Food by default in the board's bottom-left corner, off the snake's way; tests place it as needed.
        layer->setRandomSource([] { return 0u; });
        layer->initSnake();
        director().pushScene(scene);
        director().startAnimation();
    }
    void TearDown() override {
        observers.clear();
        director().end();
        SandboxTest::TearDown();
    }

    static engine2d::Director& director() { return engine2d::Director::sharedDirector(); }
    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }

    SnakeNode& head() const { return *layer->arraySnakeNodes().front(); }
    QPointF headAt() const { return head().position(); }

    // Runs frames until the snake has stepped once; answers the frames it took (0: no step within limit).
    int step(int limitFrames = 20) {
        const QPointF before = headAt();
        const std::size_t length = layer->arraySnakeNodes().size();
        const int status = layer->gameStatue();
        for (int frame = 1; frame <= limitFrames; ++frame) {
            advance(kFrameMs);
            if (headAt() != before || layer->arraySnakeNodes().size() != length ||
                layer->gameStatue() != status)
                return frame;
        }
        return 0;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) ASSERT_GT(step(), 0) << "step " << i;
    }

    // A swipe of the finger on the engine's view, in engine coordinates (y up).
    void swipe(QPointF from, QPointF to) {
        engine2d::Touch touch;
        touch.setLocation(director().convertToUI(from));
        director().touchDispatcher().touches({&touch}, engine2d::TouchDispatcher::Phase::Began);
        touch.setLocation(director().convertToUI((from + to) / 2));
        director().touchDispatcher().touches({&touch}, engine2d::TouchDispatcher::Phase::Moved);
        touch.setLocation(director().convertToUI(to));
        director().touchDispatcher().touches({&touch}, engine2d::TouchDispatcher::Phase::Ended);
    }
    void swipeBy(QPointF delta) { swipe(QPointF(160, 200), QPointF(160, 200) + delta); }

    // Puts the food where the head's next step takes it.
    void foodAhead() {
        const int d = layer->directSnake();
        const QPointF offsets[] = {{0, 12}, {-12, 0}, {0, -12}, {12, 0}};
        layer->food()->setPosition(headAt() + offsets[d]);
    }

    struct Posted {
        QString name;
        std::shared_ptr<GameResult> result;
    };
    std::vector<Posted> posted;
    std::vector<int> scores;
    std::vector<platform::NotificationObserver> observers;
    std::shared_ptr<GameMenuScene> scene;
    std::shared_ptr<TestTouchLayer> layer;
};

}  // namespace gametest

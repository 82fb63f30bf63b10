#pragma once

// Shared fixture of the game home screen's tests: a fresh sandbox (so a fresh engine, scene and lottery
// state), the manual clock, a shown key window, a lottery stack (bar hidden) whose root stands in for the
// prize board with the game home screen pushed on it, and one finger.
#include <gtest/gtest.h>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <vector>

#include "Game/GameController.h"
#include "Game/GameMenuScene.h"
#include "Game/SnakeNode.h"
#include "Game/TestTouchLayer.h"
#include "Lottery/GameResult.h"
#include "Lottery/LotteryCenter.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Engine2D/Director.h"
#include "Platform/Engine2D/GLView.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/Window.h"
#include "UI/Lottery/GameHomeViewController.h"
#include "UI/Widgets/UICustomAlertView.h"
#include "support/TestSupport.h"

namespace gamehometest {

class GameHomeTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        ui::Application::shared().reset();
        ui::Application::shared().setQuitOnTerminate(false);
        ui::Application::shared().becomeActive();
        platform::UserDefaults::setBool(QString::fromLatin1(GameMenuScene::kFirstTimeKey), true);
        // The player as the launch stored it: rank 7.
        LotteryCenter::instance().installPlayerReply(
            QJsonObject{{QStringLiteral("status"), 1},
                        {QStringLiteral("data"), QJsonObject{{QStringLiteral("LotteryChanceCount"), 0}}},
                        {QStringLiteral("ranno"), 7}});
        LotteryCenter::setLotteryScreens([](LotteryCenter&) {},
                                         [this](std::function<void()> done) {
                                             ++dismissals;
                                             if (done) done();
                                         });

        window = std::make_unique<ui::Window>();
        lotteryRoot = new ui::ViewController();
        nav = new ui::NavigationController(lotteryRoot);
        nav->setNavigationBarHidden(true);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        home = new GameHomeViewController();
        nav->pushViewController(home, false);
        settle();
        // Food off the snake's way unless a test places it.
        GameMenuScene::scene()->testGameLayer()->setRandomSource([] { return 0u; });
    }
    void TearDown() override {
        UIShowBusyView::hide();
        LotteryCenter::setLotteryScreens({}, {});
        window.reset();
        ui::Application::shared().reset();
        platform::Reachability::shared().setOverride(std::nullopt);
        SandboxTest::TearDown();
    }

    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }
    // Lets pending animations and later turns run.
    static void settle(int ms = 700) {
        for (int t = 0; t < ms; t += ui::detail::kFrameMs) advance(ui::detail::kFrameMs);
    }
    static engine2d::Director& director() { return engine2d::Director::sharedDirector(); }
    static std::shared_ptr<GameMenuScene> scene() { return GameMenuScene::scene(); }
    static std::shared_ptr<TestTouchLayer> layer() { return GameMenuScene::scene()->testGameLayer(); }
    static QPointF headAt() { return layer()->arraySnakeNodes().front()->position(); }

    QSizeF screen() const { return window->bounds().size(); }
    ui::Button* button(int tag) const {
        for (ui::Button* b : home->buttonsArray())
            if (b && b->tag() == tag) return b;
        return nullptr;
    }
    // Leaves a screen pushed over the home screen; the rank list's busy panel (its request gets no answer
    // here) goes with it.
    void popBack() {
        nav->popViewController(false);
        UIShowBusyView::hide();
        settle();
    }
    // A tap in the middle of the card a home button draws.
    void tapHomeButton(int tag) {
        ui::Button* b = button(tag);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->superview());
        window->tap(b->convertPointToView(QPointF(118, b->bounds().height() / 2), nullptr));
    }
    void tap(ui::View* view) {
        ASSERT_TRUE(view);
        window->tap(view->convertPointToView(view->bounds().center(), nullptr));
    }
    // A finger across the screen, one move a frame.
    void swipe(QPointF from, QPointF to) {
        window->touchDown(from);
        const int moves = 8;
        for (int i = 1; i <= moves; ++i) {
            advance(ui::detail::kFrameMs);
            window->touchMove(from + (to - from) * (double(i) / moves));
        }
        window->touchUp(to);
    }
    void swipeLeft() { swipe(QPointF(260, 300), QPointF(80, 300)); }
    void swipeRight() { swipe(QPointF(80, 300), QPointF(260, 300)); }

    // Starts a game from the home screen and lets the home screen slide away.
    void startGame() {
        tapHomeButton(100);
        settle();
    }
    // Runs the engine until the snake has died (it goes straight up by itself).
    void runIntoTheWall() {
        for (int i = 0; i < 3000 && layer()->gameStatue() == TestTouchLayer::kAlive; ++i) advance(17);
    }
    ui::View* panel() const { return home->gamePasueView(); }
    bool panelShowing() const { return panel() && panel()->superview() == home->view(); }
    ui::View* continueElement() const { return panel() ? panel()->viewWithTag(11) : nullptr; }
    // A control of the panel by its title.
    ui::Button* panelButton(const QString& title) const {
        ui::View* card = continueElement() ? continueElement()->superview() : nullptr;
        if (!card) return nullptr;
        for (ui::View* v : card->subviews())
            if (auto* b = dynamic_cast<ui::Button*>(v); b && b->currentTitle() == title) return b;
        return nullptr;
    }
    // The engine's pause button, in window coordinates.
    QPointF pauseButtonPoint() const { return QPointF(280, 30); }

    std::unique_ptr<ui::Window> window;
    ui::ViewController* lotteryRoot = nullptr;
    ui::NavigationController* nav = nullptr;
    GameHomeViewController* home = nullptr;
    int dismissals = 0;
};

}  // namespace gamehometest

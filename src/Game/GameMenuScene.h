#pragma once

#include <QList>

#include <memory>
#include <vector>

#include "Game/TestTouchLayer.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Engine2D/Node.h"

namespace engine2d {
class LabelTTF;
class Menu;
}  // namespace engine2d

// The snake game's one scene: an empty background layer, the game layer, the score and the pause button
// over them, the first-run guide, the fixed-rate tick and the game's notifications. One per sandbox home
// (a fresh home is a fresh process for the tests), made on first use and kept.
class GameMenuScene : public engine2d::Scene, public GameDelegate {
public:
    static constexpr const char* kGameQuitNotification = "com.yoqnet.gameQuit";
    static constexpr const char* kGameStartNotification = "com.yoqnet.gameSTART";
    // The user-defaults flag: the first-run guide was closed once.
    static constexpr const char* kFirstTimeKey = "SnakeFirstTime102";
    static constexpr float kTimePerFrame = 1.0f / 13;

    static std::shared_ptr<GameMenuScene> scene();

    // A new game.
    void restart();
    // The pause button: pauses the director and reports the game, as paused or, when the snake is dead,
    // as over.
    void pause();
    void continueGame();
    void removeAllChildrenFromLayer();
    void gameOverDelegate(const std::shared_ptr<GameResult>& result) override;
    void gameOver();
    void resetScore(int score);
    void firstTimeGuide();
    void closeGuide();
    void update(double dt) override;

    std::shared_ptr<engine2d::Layer> backgroundLayer() const { return backgroundLayer_; }
    std::shared_ptr<TestTouchLayer> testGameLayer() const { return testGameLayer_; }
    std::shared_ptr<engine2d::Layer> layerHud() const { return layerHud_; }
    std::shared_ptr<engine2d::LabelTTF> scoreLabel() const { return scoreLabel_; }
    std::shared_ptr<engine2d::Menu> pauseMenu() const { return pause_; }
    // Absent once closed.
    std::shared_ptr<engine2d::Menu> firstTimeBtn() const { return firstTimeBtn_; }
    std::shared_ptr<GameResult> model() const { return model_; }
    float timeAdd() const { return timeAdd_; }

    ~GameMenuScene() override;

protected:
    bool init() override;

private:
    std::shared_ptr<engine2d::Layer> backgroundLayer_;
    std::shared_ptr<TestTouchLayer> testGameLayer_;
    std::shared_ptr<engine2d::Layer> layerHud_;
    std::shared_ptr<engine2d::LabelTTF> scoreLabel_;
    std::shared_ptr<engine2d::Menu> pause_;
    std::shared_ptr<engine2d::Menu> firstTimeBtn_;
    std::shared_ptr<GameResult> model_;
    float timePerFrame_ = kTimePerFrame;
    float timeAdd_ = 0;
    std::vector<platform::NotificationObserver> observers_;
};

#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Engine2D/Node.h"

class GameResult;
class SnakeNode;

// Told when a game ends.
class GameDelegate {
public:
    virtual ~GameDelegate() = default;
    virtual void gameOverDelegate(const std::shared_ptr<GameResult>& result) = 0;
};

// The snake game's board: the background, the snake and its food, swipe input, the steps, collisions,
// scoring and the scrolling that keeps the head in view. Coordinates are the layer's (y up); the layer
// itself moves to scroll the board.
class TestTouchLayer : public engine2d::Layer {
public:
    static constexpr const char* kGameScoreNotification = "com.yoqnet.gameScore";
    static constexpr int kAlive = 1;
    static constexpr int kDead = 2;
    static constexpr std::int32_t kScorePerFood = 100;

    static std::shared_ptr<TestTouchLayer> layer();

    // A new game: snake, food, score, times, layer position.
    void initSnake();
    // Resumes the director, clears the board and sets up a new game.
    void restart();
    // One tick: a step, unless the first-run guide shows or the snake is dead.
    void updateGameLayer(double dt);

    std::int32_t getGameScore() const { return score_; }
    // Answers the score, as the pause button's result has always carried it.
    std::int32_t getGameCount() const { return score_; }
    int gameStatue() const { return m_gameStatu_; }
    void setGameStatue(int status) { m_gameStatu_ = status; }
    bool b_notFirstTime() const { return b_notFirstTime_; }
    void setB_notFirstTime(bool notFirst) { b_notFirstTime_ = notFirst; }
    std::shared_ptr<GameDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GameDelegate> delegate) { delegate_ = std::move(delegate); }

    // Swipes: the start is kept, moves are ignored, the end decides.
    void registerWithTouchDispatcher() override;
    bool touchBegan(engine2d::Touch* touch) override;
    void touchEnded(engine2d::Touch* touch) override;
    void touchCancelled(engine2d::Touch* touch) override;
    // A finished swipe from start to end (engine window coordinates).
    void swipe(const QPointF& start, const QPointF& end);

    // The steps of a tick.
    void moveWithDirect();
    void snakeMove(qreal dx, qreal dy);
    void setLayerPosition(const QPointF& offset);
    int isDead();
    void creatFood();
    void eatFood(SnakeNode* head);
    void gameOver();

    // State.
    const std::vector<std::shared_ptr<SnakeNode>>& arraySnakeNodes() const { return arraySnakeNodes_; }
    std::shared_ptr<SnakeNode> food() const { return food_; }
    std::shared_ptr<engine2d::Sprite> bg() const { return bg_; }
    QRectF gameRect() const { return gameRect_; }
    std::int32_t count() const { return count_; }  // scrambled
    int directSnake() const { return directSnake_; }
    qreal speedMove() const { return speedMove_; }
    bool isMoveLayer() const { return b_moveLayer_; }
    QString strStartTime() const { return strStartTime_; }
    QString strEndTime() const { return strEndTime_; }
    std::shared_ptr<GameResult> model() const { return model_; }

    // The food's random source (uniform unsigned 32-bit); tests put their own in.
    void setRandomSource(std::function<std::uint32_t()> source) { random_ = std::move(source); }

protected:
    bool init() override;

private:
    std::vector<std::shared_ptr<SnakeNode>> arraySnakeNodes_;
    std::shared_ptr<SnakeNode> food_;
    std::shared_ptr<engine2d::Sprite> bg_;
    QRectF gameRect_;
    std::int32_t score_ = 0;
    std::int32_t count_ = 0;
    int directSnake_ = 0;
    qreal speedMove_ = 12;
    int m_gameStatu_ = kAlive;
    bool b_moveLayer_ = false;
    bool b_notFirstTime_ = false;
    QPointF oldPos_;
    bool touched_ = false;
    QString strStartTime_;
    QString strEndTime_;
    std::shared_ptr<GameResult> model_;
    std::weak_ptr<GameDelegate> delegate_;
    std::function<std::uint32_t()> random_;
};

// Local time as the lottery writes it: "YYYY-MM-dd HH:mm:ss" with the week-based (ISO 8601) year.
QString gameTimeText(const class QDateTime& time);

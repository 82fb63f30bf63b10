/*
 * Runs the snake game on a scrolling board. init picks the random source and the background, and
 * initSnake lays out a four-piece snake and a food item. Each tick from the scene calls
 * updateGameLayer, which steps the snake through snakeMove: the body follows, the head steps, food
 * is eaten, the layer scrolls and isDead decides the state. A death calls gameOver, which hands a
 * GameResult to the delegate if it still exists. Swipes set directSnake_, which the head takes on
 * its next step.
 */
#include "Game/TestTouchLayer.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cmath>

#include "Game/SnakeNode.h"
#include "Lottery/GameResult.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Engine2D/Director.h"
#include "Platform/Engine2D/Texture.h"

namespace {

constexpr int kUp = SnakeNode::Up;
constexpr int kLeft = SnakeNode::Left;
constexpr int kDown = SnakeNode::Down;
constexpr int kRight = SnakeNode::Right;

// The board keeps this much room on every side outside the play rectangle.
constexpr qreal kBoardInset = 104;
// The food stays this far from the play rectangle's left and bottom edges, and its spans end this far
// short of the other two.
constexpr qreal kFoodMargin = 50;
// For that rectangle, spanX is trunc(536 - 12 - 250) = 274, so the food's x lies from 154 up to
// 427.
constexpr qreal kFoodSpanCut = 250;

QString now() {
    return gameTimeText(platform::Scheduler::shared().currentDateTime());
}

// The direction a following piece takes to step into the place of the piece in front of it (before that
// one moves): the first rule that matches wins.
int followDirection(const SnakeNode& front, const SnakeNode& node) {
    const int rd = front.directSnake();
    const QPointF r = front.position();
    const QPointF p = node.position();
    const bool vertical = rd == kUp || rd == kDown;
    const bool horizontal = rd == kLeft || rd == kRight;
    // A front piece moving up at x 365 with its follower at x 377 gives Left, and a front piece
    // moving left on the follower's row also gives Left. When no rule matches, Up is returned.
    if (rd == kLeft && r.y() == p.y()) return kLeft;
    if (vertical && r.x() < p.x()) return kLeft;
    if (rd == kRight && r.y() == p.y()) return kRight;
    if (vertical && r.x() > p.x()) return kRight;
    if (rd == kUp && r.x() == p.x()) return kUp;
    if (horizontal && r.y() > p.y()) return kUp;
    if (rd == kDown && r.x() == p.x()) return kDown;
    if (horizontal && r.y() < p.y()) return kDown;
    return kUp;
}

}  // namespace

QString gameTimeText(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    int weekYear = local.date().year();
    local.date().weekNumber(&weekYear);
    return QStringLiteral("%1-%2")
        .arg(weekYear, 4, 10, QLatin1Char('0'))
        .arg(local.toString(QStringLiteral("MM-dd HH:mm:ss")));
}

std::shared_ptr<TestTouchLayer> TestTouchLayer::layer() {
    return make<TestTouchLayer>();
}

bool TestTouchLayer::init() {
    if (!Layer::init()) return false;
    random_ = [] { return QRandomGenerator::global()->generate(); };
    const QSizeF win = engine2d::Director::sharedDirector().winSize();
    gameRect_ = QRectF(QPointF(0, 0), win);
    score_ = 0;
    count_ = GameResult::encryptoCount(0);
    bg_ = engine2d::Sprite::spriteWithFile(QStringLiteral("snakeBG.png"));
    if (!bg_) {
        // Without its picture the board keeps its size, so the rules of play stay the same.
        bg_ = engine2d::Sprite::create();
        // Twice the window on each axis leaves room for the layer to scroll.
        bg_->setContentSize(QSizeF(win.width() * 2, win.height() * 2));
    }
    bg_->setAnchorPoint(QPointF(0, 0));
    setTouchEnabled(true);
    initSnake();
    return true;
}

void TestTouchLayer::initSnake() {
    strStartTime_ = now();
    strEndTime_.clear();
    setPosition(QPointF(0, 0));

    if (!bg_->parent()) addChild(bg_);
    bg_->setPosition(QPointF(0, 0));
    // A board picture gives its texture size; the blank fallback gives its content size.
    const QSizeF board = bg_->textureRect().isEmpty() ? bg_->contentSize() : bg_->textureRect().size();
    gameRect_ =
        QRectF(kBoardInset, kBoardInset, board.width() - 2 * kBoardInset, board.height() - 2 * kBoardInset);

    score_ = 0;
    count_ = GameResult::encryptoCount(0);
    directSnake_ = kUp;
    speedMove_ = 12;
    m_gameStatu_ = kAlive;
    b_moveLayer_ = false;

    for (const auto& node : arraySnakeNodes_)
        if (node->parent() == this) removeChild(node.get());
    arraySnakeNodes_.clear();
    const int types[] = {SnakeNode::Head, SnakeNode::Body, SnakeNode::Body, SnakeNode::Tail};
    // The pieces sit on row y 150, going right from x 365 one piece width apart: head at 365,
    // bodies at 377 and 389, tail at 401, all facing left. directSnake_ is up, so the head's first
    // step is up unless a swipe changes it.
    qreal x = 365;
    for (int type : types) {
        auto node = SnakeNode::createSnakeNode(type);
        node->setPosition(QPointF(x, 150));
        node->setDirectSnake(kLeft);
        addChild(node);
        arraySnakeNodes_.push_back(node);
        x += node->contentSize().width();
    }

    if (food_ && food_->parent() == this) removeChild(food_.get());
    creatFood();
    // The head starts near the middle of the window.
    setPosition(QPointF(-200, 0));
}

void TestTouchLayer::restart() {
    // pause() paused the director, so a new game resumes it first.
    engine2d::Director::sharedDirector().resume();
    removeAllChildrenWithCleanup(true);
    initSnake();
}

void TestTouchLayer::updateGameLayer(double dt) {
    (void)dt;
    // Nothing moves while the first-run guide is still open, or after a death.
    if (!b_notFirstTime_ || m_gameStatu_ == kDead) return;
    moveWithDirect();
}

void TestTouchLayer::moveWithDirect() {
    switch (directSnake_) {
        case kUp:
            snakeMove(0, speedMove_);
            break;
        case kLeft:
            snakeMove(-speedMove_, 0);
            break;
        case kDown:
            snakeMove(0, -speedMove_);
            break;
        case kRight:
            snakeMove(speedMove_, 0);
            break;
        default:
            break;
    }
}

void TestTouchLayer::snakeMove(qreal dx, qreal dy) {
    b_moveLayer_ = false;
    if (arraySnakeNodes_.empty()) return;
    const std::size_t n = arraySnakeNodes_.size();
    // Working from the tail forward, each piece reads the piece in front before that one has
    // moved. With a single piece, the loop does not run.
    for (std::size_t i = n - 1; i >= 1; --i) {
        SnakeNode& node = *arraySnakeNodes_[i];
        const int d = followDirection(*arraySnakeNodes_[i - 1], node);
        if (i == n - 1)
            node.setDirectSnake(d, true);
        else
            node.setDirectSnake(d);
        node.nodeMoveWithDirection(d, speedMove_);
    }

    SnakeNode& head = *arraySnakeNodes_.front();
    // This is the world position before the step, so the camera test looks at where the head was.
    const QPointF before = convertToWorldSpace(head.position());
    head.setDirectSnake(directSnake_, true);
    head.setPosition(head.position() + QPointF(dx, dy));
    // The camera follows the head while the head crosses the window's middle.
    const QSizeF win = engine2d::Director::sharedDirector().winSize();
    // With a 12-point step, half is 6: the layer scrolls only when the head was within 6 points of
    // the window's middle on the axis it moves along.
    const qreal half = speedMove_ / 2;
    if (dx != 0)
        b_moveLayer_ = std::abs(before.x() - win.width() / 2) <= half;
    else
        b_moveLayer_ = std::abs(before.y() - win.height() / 2) <= half;

    // Held: eating or ending the game may change the list.
    const auto keep = arraySnakeNodes_.front();
    eatFood(keep.get());
    setLayerPosition(QPointF(-dx, -dy));
    // isDead runs on every step and calls gameOver on a death; updateGameLayer then stops
    // stepping, so gameOver runs once per game.
    m_gameStatu_ = isDead();
}

void TestTouchLayer::setLayerPosition(const QPointF& offset) {
    if (!b_moveLayer_) return;
    const QSizeF win = engine2d::Director::sharedDirector().winSize();
    const QSizeF board = bg_->contentSize();
    QPointF p = position() + offset;
    // The layer's position stays between the window size minus the board size and 0: a 480-wide
    // window over a 960-wide board allows x from -480 to 0, and a board narrower than the window
    // stays at 0.
    p.setX(std::clamp(p.x(), std::min(0.0, win.width() - board.width()), 0.0));
    p.setY(std::clamp(p.y(), std::min(0.0, win.height() - board.height()), 0.0));
    setPosition(p);
}

int TestTouchLayer::isDead() {
    // A snake shorter than three pieces counts as dead.
    bool dead = arraySnakeNodes_.size() < 3;
    if (!dead) {
        const SnakeNode* head = arraySnakeNodes_.front().get();
        dead = head->nodeOutRect(gameRect_);
        // The head is tested against the pieces from the third on, not against the one right
        // behind it.
        for (std::size_t i = 2; !dead && i < arraySnakeNodes_.size(); ++i)
            dead = head->collisionWithOtherNode(arraySnakeNodes_[i].get());
    }
    if (!dead) return kAlive;
    gameOver();
    return kDead;
}

void TestTouchLayer::creatFood() {
    food_ = SnakeNode::createSnakeNode(SnakeNode::Food);
    addChild(food_);
    const QSizeF size(SnakeNode::kSize, SnakeNode::kSize);
    const auto spanX = static_cast<std::uint32_t>(
        std::max(1.0, std::trunc(gameRect_.x() + gameRect_.width() - size.width() - kFoodSpanCut)));
    const auto spanY = static_cast<std::uint32_t>(
        std::max(1.0, std::trunc(gameRect_.y() + gameRect_.height() - size.height() - kFoodSpanCut)));
    // Drawn again until it lies clear of the snake (a board the snake fills is out of reach of play).
    for (int tries = 0; tries < 10000; ++tries) {
        const std::uint32_t r1 = random_();
        const std::uint32_t r2 = random_();
        food_->setPosition(
            QPointF(gameRect_.x() + kFoodMargin + r1 % spanX, gameRect_.y() + kFoodMargin + r2 % spanY));
        bool clear = true;
        for (const auto& node : arraySnakeNodes_) {
            if (food_->collisionWithOtherNode(node.get())) {
                clear = false;
                break;
            }
        }
        // After 10000 misses, the last drawn place is kept, even if it lies on the snake.
        if (clear) break;
    }
}

void TestTouchLayer::eatFood(SnakeNode* head) {
    if (!head || !food_ || !head->collisionWithOtherNode(food_.get())) return;
    score_ += kScorePerFood;
    count_ = GameResult::updateCountWithCount(count_);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kGameScoreNotification),
                                                       int(score_));

    if (!arraySnakeNodes_.empty()) {
        const auto tail = arraySnakeNodes_.back();
        const QPointF former = tail->position();
        const qreal length = SnakeNode::kSize;
        // The tail steps back one piece against its direction, and the eaten food fills its old
        // place: a tail at (401, 150) facing left moves to (413, 150), and the new body piece sits
        // at (401, 150).
        switch (tail->directSnake()) {
            case kUp:
                tail->setPosition(former + QPointF(0, -length));
                break;
            case kLeft:
                tail->setPosition(former + QPointF(length, 0));
                break;
            case kDown:
                tail->setPosition(former + QPointF(0, length));
                break;
            case kRight:
                tail->setPosition(former + QPointF(-length, 0));
                break;
            default:
                break;
        }
        const auto eaten = food_;
        eaten->setPosition(former);
        eaten->changeType();
        eaten->setDirectSnake(tail->directSnake());
        // It is inserted just before the tail, so the tail stays last.
        arraySnakeNodes_.insert(arraySnakeNodes_.end() - 1, eaten);
    }
    // food_ now belongs to the snake, and creatFood replaces it with a new item.
    creatFood();
}

void TestTouchLayer::gameOver() {
    strEndTime_ = now();
    for (const auto& child : children()) child->stopAllActions();
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    // A new record per game: the lottery keeps earlier results (its best and last) by reference.
    auto result = std::make_shared<GameResult>();
    result->score = score_;
    result->count = count_;
    result->strStartTime = strStartTime_;
    result->strEndTime = strEndTime_;
    model_ = result;
    delegate->gameOverDelegate(result);
}

void TestTouchLayer::registerWithTouchDispatcher() {
    engine2d::Director::sharedDirector().touchDispatcher().addTargetedDelegate(touchDelegate(), 0, true);
}

bool TestTouchLayer::touchBegan(engine2d::Touch* touch) {
    // The start is kept in GL coordinates so that it compares with the end point in touchEnded.
    oldPos_ = engine2d::Director::sharedDirector().convertToGL(touch->locationInView());
    touched_ = true;
    return true;
}

void TestTouchLayer::touchEnded(engine2d::Touch* touch) {
    touched_ = false;
    swipe(oldPos_, engine2d::Director::sharedDirector().convertToGL(touch->locationInView()));
}

void TestTouchLayer::touchCancelled(engine2d::Touch* touch) {
    (void)touch;
    touched_ = false;
}

void TestTouchLayer::swipe(const QPointF& start, const QPointF& end) {
    // d is start minus end, so a finger moving left gives a positive x and Left; on the y-up
    // plane, a finger moving up gives a negative y and Up.
    const QPointF d = start - end;
    // A reversal is judged against the way the head last stepped, not against a turn still waiting for
    // its step: two quick swipes may not turn the head back into its own body.
    const int moving = arraySnakeNodes_.empty() ? directSnake_ : arraySnakeNodes_.front()->directSnake();
    int wanted;
    // Equal spans, including a tap that doesn't move, take the vertical branch; with d.y at 0 that
    // gives Up.
    if (std::abs(d.x()) > std::abs(d.y()))
        wanted = d.x() > 0 ? kLeft : kRight;
    else
        wanted = d.y() > 0 ? kDown : kUp;
    // Up 0 and Down 2, and Left 1 and Right 3, are two apart, so adding 2 mod 4 gives the opposite
    // direction.
    const int opposite = (wanted + 2) % 4;
    if (moving != opposite) directSnake_ = wanted;
}

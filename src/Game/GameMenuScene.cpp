/*
 * Builds and runs the scene that holds the snake game. init stacks a background layer, the game
 * layer and a HUD with the score and a pause button, and subscribes to the start and score
 * notifications. The game layer reports its end through this scene's GameDelegate side, which
 * passes it on as the game-over notification; pause and quit go out as notifications too. update
 * adds up frame time and steps the game layer at the rate set by kTimePerFrame.
 */
#include "Game/GameMenuScene.h"

#include "Lottery/GameResult.h"
#include "Lottery/LotteryCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Engine2D/Director.h"
#include "Platform/Engine2D/Label.h"
#include "Platform/Engine2D/Menu.h"
#include "Platform/Ui/Window.h"
#include "Service/SandboxScoped.h"

namespace {

qreal screenHeight() {
    return ui::Window::mainScreenSize().height();
}

void post(const char* name, std::any object = {}) {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), std::move(object));
}

}  // namespace

std::shared_ptr<GameMenuScene> GameMenuScene::scene() {
    static auto* holder = new SandboxScoped<std::shared_ptr<GameMenuScene>>;  // never torn down at exit
    // The holder keeps a shared pointer to the scene, so every call in the same home gets the same
    // instance.
    return holder->get(
        [] { return std::make_shared<std::shared_ptr<GameMenuScene>>(make<GameMenuScene>()); });
}

GameMenuScene::~GameMenuScene() = default;

bool GameMenuScene::init() {
    if (!Scene::init()) return false;
    auto& center = platform::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(QString::fromLatin1(kGameStartNotification),
                                            [this](const platform::Notification&) { restart(); }));
    observers_.push_back(center.addObserver(QString::fromLatin1(TestTouchLayer::kGameScoreNotification),
                                            [this](const platform::Notification& n) {
                                                // A score notification without an int payload is
                                                // ignored.
                                                if (const int* score = n.objectAs<int>()) resetScore(*score);
                                            }));

    backgroundLayer_ = engine2d::Layer::create();
    addChild(backgroundLayer_);
    testGameLayer_ = TestTouchLayer::layer();
    addChild(testGameLayer_);
    // shared_from_this needs the scene to be owned by a shared pointer already when init runs.
    const std::shared_ptr<GameMenuScene> self = std::static_pointer_cast<GameMenuScene>(shared_from_this());
    // The aliasing constructor shares the scene's ownership but points at its GameDelegate base,
    // so the layer's lock() yields a delegate only while the scene lives.
    testGameLayer_->setDelegate(std::shared_ptr<GameDelegate>(self, static_cast<GameDelegate*>(this)));

    scheduleUpdate();
    timePerFrame_ = kTimePerFrame;
    timeAdd_ = 0;

    const qreal h = screenHeight();
    layerHud_ = engine2d::Layer::create();
    addChild(layerHud_);
    scoreLabel_ =
        engine2d::LabelTTF::labelWithString(QStringLiteral("0000"), QStringLiteral("MarkerFelt-Thin"), 18);
    scoreLabel_->setColor({180, 180, 180});
    scoreLabel_->setAnchorPoint(QPointF(0, 1));
    // Anchored at its top-left corner, the score sits 20 points in from the left and 30 below the
    // top of the screen.
    scoreLabel_->setPosition(QPointF(20, h - 30));
    layerHud_->addChild(scoreLabel_, 5);
    auto pauseItem = engine2d::MenuItemImage::itemWithImages(
        QStringLiteral("gamePause.png"), QStringLiteral("gamePause.png"), [this] { pause(); });
    pause_ = engine2d::Menu::menuWithItems({pauseItem});
    pause_->setPosition(QPointF(280, h - 30));
    layerHud_->addChild(pause_, 4);

    firstTimeGuide();
    return true;
}

void GameMenuScene::firstTimeGuide() {
    const bool notFirst = platform::UserDefaults::boolForKey(QString::fromLatin1(kFirstTimeKey));
    // The flag is passed on every time, because the game layer does not step the snake until it is
    // true.
    testGameLayer_->setB_notFirstTime(notFirst);
    // firstTimeBtn_ keeps a second call from adding a second guide.
    if (notFirst || firstTimeBtn_) return;
    auto item = engine2d::MenuItemImage::itemWithImages(
        QStringLiteral("snakeGuideBG.png"), QStringLiteral("snakeGuideBG.png"), [this] { closeGuide(); });
    firstTimeBtn_ = engine2d::Menu::menuWithItems({item});
    firstTimeBtn_->setPosition(QPointF(160, 284));
    addChild(firstTimeBtn_, 10);
}

void GameMenuScene::closeGuide() {
    platform::UserDefaults::setBool(QString::fromLatin1(kFirstTimeKey), true);
    testGameLayer_->setB_notFirstTime(true);
    if (firstTimeBtn_) {
        // The local copy keeps the menu alive while it is removed, since this runs from its own
        // item's callback.
        const auto guide = firstTimeBtn_;
        firstTimeBtn_.reset();
        guide->removeFromParentAndCleanup(true);
    }
}

void GameMenuScene::resetScore(int score) {
    scoreLabel_->setString(QString::number(score));
}

void GameMenuScene::restart() {
    // "000%1" with 0 gives "0000", the label's starting text; later scores show without padding,
    // so 30 shows as "30".
    scoreLabel_->setString(QStringLiteral("000%1").arg(0));
    testGameLayer_->restart();
    pause_->setVisible(true);
}

void GameMenuScene::pause() {
    // A new record per press, so one the lottery kept from an earlier press stays as it was.
    auto result = std::make_shared<GameResult>();
    result->score = testGameLayer_->getGameScore();
    result->count = testGameLayer_->getGameCount();
    model_ = result;
    engine2d::Director::sharedDirector().pause();
    if (testGameLayer_->gameStatue() == TestTouchLayer::kDead)
        post(LotteryCenter::kGameOverNotification, result);
    else
        post(LotteryCenter::kGamePauseNotification, result);
    pause_->setVisible(false);
}

void GameMenuScene::continueGame() {
    pause_->setVisible(true);
    engine2d::Director::sharedDirector().resume();
    // Resuming after a death starts a new game instead of showing the dead board.
    if (testGameLayer_->gameStatue() == TestTouchLayer::kDead) testGameLayer_->restart();
}

void GameMenuScene::removeAllChildrenFromLayer() {
    testGameLayer_->removeAllChildrenWithCleanup(true);
}

void GameMenuScene::gameOverDelegate(const std::shared_ptr<GameResult>& result) {
    // Reached from the game layer's gameOver; GameController forwards this notification to its
    // delegate's didCompletionGame.
    post(LotteryCenter::kGameOverNotification, result);
}

void GameMenuScene::gameOver() {
    pause_->setVisible(false);
    // GameController turns this notification into its delegate's willQuitGame.
    post(kGameQuitNotification);
}

void GameMenuScene::update(double dt) {
    timeAdd_ += static_cast<float>(dt);
    if (timeAdd_ >= timePerFrame_) {
        testGameLayer_->updateGameLayer(dt);
        // The excess is dropped: a step every fifth frame at 60 frames a second.
        timeAdd_ = 0;
    }
}

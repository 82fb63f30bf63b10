// A game on the game home screen: starting it, the pause and game-over panels and their buttons, the
// application leaving and coming back, and screenshots of a game in progress.
#include "GameHomeFixture.h"
#include "UI/Lottery/LotteryRankListViewController.h"
#include "support/ScreenCheck.h"

using namespace gamehometest;

namespace {

TEST_F(GameHomeTest, StartingSlidesTheHomeScreenAwayAndRunsAGame) {
    const qreal headerHeight = home->headerView()->frame().height();
    tapHomeButton(100);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(button(100 + i)->superview());
    EXPECT_TRUE(home->arrowButton()->isHidden());
    EXPECT_FALSE(home->isPlaying()) << "not before the slide ends";
    settle();
    EXPECT_TRUE(home->isPlaying());
    EXPECT_EQ(home->headerView()->frame().y(), -headerHeight);
    EXPECT_EQ(home->footerView()->frame().y(), screen().height());
    EXPECT_FALSE(director().isPaused());
    EXPECT_TRUE(director().isAnimating());

    const QPointF start = headAt();
    EXPECT_EQ(start.x(), 365);
    settle(850);
    EXPECT_GT(headAt().y(), start.y());

    // Swipes steer the snake now; they no longer turn the pages.
    swipeLeft();
    settle(200);
    EXPECT_EQ(layer()->arraySnakeNodes().front()->directSnake(), SnakeNode::Left);
    EXPECT_TRUE(home->didAppearStartButton());
    layer()->food()->setPosition(headAt() + QPointF(-60, 30));
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("gamehome"), QStringLiteral("game_in_progress")));
}

TEST_F(GameHomeTest, ThePauseButtonShowsThePausePanelAndContinueGoesOn) {
    startGame();
    layer()->food()->setPosition(headAt() + QPointF(0, 12));
    settle(170);
    ASSERT_EQ(layer()->getGameScore(), 100);

    window->tap(pauseButtonPoint());
    ASSERT_TRUE(panelShowing());
    EXPECT_TRUE(director().isPaused());
    ASSERT_TRUE(continueElement());
    EXPECT_FALSE(continueElement()->isHidden());
    EXPECT_EQ(home->currentScoreLabel()->text(), QStringLiteral("当前得分：100"));
    EXPECT_TRUE(home->chanceCountLabel()->isHidden());
    EXPECT_EQ(home->currenRankLabel()->text(), QStringLiteral("当前排名：第7名"));
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("gamehome"), QStringLiteral("pause_panel")));

    const QPointF at = headAt();
    settle(2000);
    EXPECT_EQ(headAt(), at);

    tap(continueElement());
    EXPECT_FALSE(panelShowing());
    EXPECT_TRUE(home->isPlaying());
    settle(200);
    EXPECT_GT(headAt().y(), at.y()) << "the same game goes on";
    EXPECT_EQ(layer()->getGameScore(), 100);
}

TEST_F(GameHomeTest, GameOverShowsTheScoreTheChancesEarnedAndTheRank) {
    startGame();
    for (int i = 0; i < 10; ++i) {
        layer()->food()->setPosition(headAt() + QPointF(0, 12));
        const int score = layer()->getGameScore();
        for (int f = 0; f < 20 && layer()->getGameScore() == score; ++f) advance(17);
    }
    ASSERT_EQ(layer()->getGameScore(), 1000);
    runIntoTheWall();
    ASSERT_TRUE(panelShowing());
    ASSERT_TRUE(continueElement());
    EXPECT_TRUE(continueElement()->isHidden()) << "a finished game cannot go on";
    EXPECT_EQ(home->currentScoreLabel()->text(), QStringLiteral("当前得分：1000"));
    EXPECT_FALSE(home->chanceCountLabel()->isHidden());
    EXPECT_EQ(home->chanceCountLabel()->text(), QStringLiteral("获得1次抽奖机会"));
    EXPECT_EQ(home->currenRankLabel()->text(), QStringLiteral("当前排名：第7名"));
    EXPECT_EQ(LotteryCenter::chanceCount(), 0) << "earned chances count once the portal has taken the game";
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("gamehome"), QStringLiteral("game_over_panel")));
}

TEST_F(GameHomeTest, BackFromThePanelBringsTheHomeScreenBackAndStopsTheEngine) {
    startGame();
    runIntoTheWall();
    ASSERT_TRUE(panelShowing());
    tap(panelButton(QStringLiteral("返回")));
    EXPECT_FALSE(panelShowing());
    settle();
    EXPECT_FALSE(home->isPlaying());
    EXPECT_EQ(home->headerView()->frame().y(), 0);
    EXPECT_EQ(home->footerView()->frame().y(), home->headerView()->frame().height() - 161);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(button(100 + i)->superview(), home->view());
    EXPECT_TRUE(director().isPaused());
    EXPECT_FALSE(director().isAnimating());
    EXPECT_FALSE(home->arrowButton()->isHidden());
    EXPECT_TRUE(layer()->children().empty()) << "the board was cleared";

    // The home screen works as before: pages turn, and a new game starts.
    swipeLeft();
    settle();
    EXPECT_FALSE(home->didAppearStartButton());
    swipeRight();
    settle();
    startGame();
    EXPECT_TRUE(home->isPlaying());
    EXPECT_EQ(layer()->gameStatue(), TestTouchLayer::kAlive);
    EXPECT_FALSE(layer()->children().empty());
}

TEST_F(GameHomeTest, PlayAgainRankListAndLotteryFromThePanel) {
    startGame();
    runIntoTheWall();
    ASSERT_TRUE(panelShowing());

    tap(panelButton(QStringLiteral("再玩一次")));
    EXPECT_FALSE(panelShowing());
    EXPECT_EQ(layer()->gameStatue(), TestTouchLayer::kAlive);
    EXPECT_EQ(headAt(), QPointF(365, 150));
    settle(200);
    EXPECT_NE(headAt(), QPointF(365, 150));

    scene()->pause();
    tap(panelButton(QStringLiteral("排行榜")));
    settle();
    EXPECT_TRUE(dynamic_cast<LotteryRankListViewController*>(nav->topViewController()));
    EXPECT_TRUE(director().isPaused());
    popBack();
    EXPECT_TRUE(panelShowing()) << "the panel waits for the player";
    EXPECT_TRUE(home->arrowButton()->isHidden());

    tap(panelButton(QStringLiteral("去抽奖")));
    settle();
    EXPECT_EQ(nav->topViewController(), lotteryRoot);
}

TEST_F(GameHomeTest, LeavingTheApplicationDuringAGamePausesItUntilThePlayerContinues) {
    startGame();
    settle(200);
    auto& app = ui::Application::shared();
    app.resignActive();
    ASSERT_TRUE(panelShowing());
    EXPECT_FALSE(continueElement()->isHidden());
    EXPECT_TRUE(director().isPaused());
    app.enterBackground();
    EXPECT_FALSE(director().isAnimating());
    const QPointF at = headAt();
    settle(5000);
    app.enterForeground();
    EXPECT_TRUE(director().isAnimating());
    app.becomeActive();
    settle(2000);
    EXPECT_EQ(headAt(), at) << "the snake has not moved meanwhile";
    EXPECT_TRUE(panelShowing());
    tap(continueElement());
    settle(200);
    EXPECT_NE(headAt(), at);
}

TEST_F(GameHomeTest, LeavingTheApplicationOverTheGameOverPanelKeepsTheResultShown) {
    std::vector<std::shared_ptr<GameResult>> overs;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LotteryCenter::kGameOverNotification), [&overs](const platform::Notification& n) {
            const auto* r = n.objectAs<std::shared_ptr<GameResult>>();
            overs.push_back(r ? *r : nullptr);
        });
    startGame();
    for (int i = 0; i < 10; ++i) {
        layer()->food()->setPosition(headAt() + QPointF(0, 12));
        const int score = layer()->getGameScore();
        for (int f = 0; f < 20 && layer()->getGameScore() == score; ++f) advance(17);
    }
    runIntoTheWall();
    ASSERT_EQ(overs.size(), 1u);
    ASSERT_EQ(home->chanceCountLabel()->text(), QStringLiteral("获得1次抽奖机会"));

    ui::Application::shared().resignActive();
    ui::Application::shared().enterBackground();
    ui::Application::shared().enterForeground();
    ui::Application::shared().becomeActive();
    EXPECT_EQ(overs.size(), 1u) << "the finished game is not reported again";
    EXPECT_EQ(home->chanceCountLabel()->text(), QStringLiteral("获得1次抽奖机会"));
    EXPECT_TRUE(continueElement()->isHidden());
    EXPECT_EQ(LotteryCenter::chanceCount(), 0) << "earned chances count once the portal has taken the game";
}

TEST_F(GameHomeTest, NothingHappensOnLeavingTheApplicationWhileNotPlaying) {
    ui::Application::shared().resignActive();
    ui::Application::shared().enterBackground();
    ui::Application::shared().enterForeground();
    ui::Application::shared().becomeActive();
    EXPECT_FALSE(panelShowing());
    EXPECT_FALSE(director().isAnimating());
}

}  // namespace

namespace {

// Back from the game-over panel slides the home screen in for half a second; leaving the application
// meanwhile must not press the dead game's pause button: that would report the game a second time and
// bring the panel back over the home screen.
TEST_F(GameHomeTest, LeavingTheApplicationWhileBackSlidesInReportsNothingAgain) {
    std::vector<std::shared_ptr<GameResult>> overs;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LotteryCenter::kGameOverNotification), [&](const platform::Notification& n) {
            const auto* r = n.objectAs<std::shared_ptr<GameResult>>();
            overs.push_back(r ? *r : nullptr);
        });
    startGame();
    runIntoTheWall();
    ASSERT_EQ(overs.size(), 1u);
    ASSERT_TRUE(panelShowing());
    tap(panelButton(QStringLiteral("返回")));
    advance(100);
    ui::Application::shared().resignActive();
    ui::Application::shared().enterBackground();
    settle();
    ui::Application::shared().enterForeground();
    ui::Application::shared().becomeActive();
    settle();
    EXPECT_EQ(overs.size(), 1u) << "the finished game is not reported again";
    EXPECT_FALSE(panelShowing());
    EXPECT_FALSE(home->isPlaying());
    EXPECT_TRUE(director().isPaused());
    EXPECT_TRUE(button(100)->superview()) << "the home screen is back";
}

// Start slides the home screen away for half a second; a game must not start when the application has
// left meanwhile, nor under a screen pushed meanwhile.
TEST_F(GameHomeTest, AGameDoesNotStartWhenTheApplicationLeftDuringTheStartSlide) {
    tapHomeButton(100);
    advance(100);
    ui::Application::shared().resignActive();
    ui::Application::shared().enterBackground();
    settle();
    EXPECT_FALSE(home->isPlaying());
    EXPECT_FALSE(director().isAnimating()) << "no game runs while the application is away";
    ui::Application::shared().enterForeground();
    ui::Application::shared().becomeActive();
    settle();
    EXPECT_FALSE(home->isPlaying());
    EXPECT_TRUE(director().isPaused());
    EXPECT_TRUE(button(100)->superview()) << "the home screen is back, ready to start again";
    EXPECT_FALSE(home->arrowButton()->isHidden());

    // Starting again works as before.
    tapHomeButton(100);
    settle();
    EXPECT_TRUE(home->isPlaying());
    EXPECT_FALSE(director().isPaused());
}

}  // namespace

#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/ViewController.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

class GameResult;

namespace ui {
class Button;
class ImageView;
class Label;
class SwipeGestureRecognizer;
class View;
}  // namespace ui

// The screen where chances are earned: it hosts the engine's view with the snake game, shows two
// swipeable pages of large buttons over it, slides them away to start a game and shows the pause or
// game-over panel with the score, the chances just earned and the player's rank. It lives in the
// lottery's navigation stack (bar hidden); pushes and pops are not animated.
class GameHomeViewController : public ui::ViewController {
    Q_OBJECT

public:
    GameHomeViewController();
    ~GameHomeViewController() override;

    // Home buttons (tags 100..105). 100 starts a game, 101 shows the rules picture, 102 goes back to
    // the lottery's root; 103..105 push the application form, the rank list and the guide.
    void startGame(ui::Button* sender);
    void onOtherButton(ui::Button* sender);
    void actionDetail();
    void actionLottery();
    // Back on page 1 at once.
    void showStartButton();
    // The header's quit button: the whole lottery closes.
    void quitGame();

    // Panel actions.
    void actionContinue();
    void actionPlayAgain();
    void actionBack();
    void actionRankList();

    // Game notifications.
    void gameoverWithReslut(const std::shared_ptr<GameResult>& result);
    void gamePauseWithReslut(const std::shared_ptr<GameResult>& result);
    void updatePlayer();
    void endGame();

    // Application life cycle (only while playing).
    void pauseGame();
    void resumeGame();
    void startAnimation();
    void stopAnimation();

    // State the tests and the prize board read.
    bool didAppearStartButton() const { return didAppearStartButton_; }
    bool isPlaying() const { return playing_; }
    QList<ui::Button*> buttonsArray() const;
    ui::ImageView* headerView() const { return headerView_; }
    ui::ImageView* footerView() const { return footerView_; }
    ui::Button* arrowButton() const { return arrowButton_; }
    ui::Button* quitButton() const { return quitButton_; }
    ui::View* gamePasueView() const { return gamePasueView_; }
    ui::Label* currentScoreLabel() const { return currentScoreLabel_; }
    ui::Label* chanceCountLabel() const { return chanceCountLabel_; }
    ui::Label* currenRankLabel() const { return currenRankLabel_; }
    ui::Label* probabilisticLabel() const { return probabilisticLabel_; }

    // The engine's view, made once per process; absent until the first home screen loaded.
    static ui::View* gameView();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void addGameDirector();
    void addHomeScreen();
    void handleSwipeFrom(ui::SwipeGestureRecognizer* recognizer);
    void moveHomeButtons(bool toSecondPage, bool animated);
    // The quit button where the header puts it.
    void placeQuitButton();
    void animationArrow();
    void showPanel(const std::shared_ptr<GameResult>& result, bool gameOver);
    void pushController(ui::ViewController* controller);

    QList<QPointer<ui::Button>> buttons_;
    QPointer<ui::ImageView> headerView_;
    QPointer<ui::ImageView> footerView_;
    QPointer<ui::Button> arrowButton_;
    QPointer<ui::Button> quitButton_;
    QRectF quitFrameInHeader_;
    QPointer<ui::SwipeGestureRecognizer> leftRecognizer_;
    QPointer<ui::SwipeGestureRecognizer> rightRecognizer_;
    QPointer<ui::View> gamePasueView_;
    QPointer<ui::Label> currentScoreLabel_;
    QPointer<ui::Label> chanceCountLabel_;
    QPointer<ui::Label> currenRankLabel_;
    QPointer<ui::Label> probabilisticLabel_;
    bool didAppearStartButton_ = true;
    bool playing_ = false;
    // The start slide runs; it was cancelled by the application or the screen leaving meanwhile.
    bool starting_ = false;
    bool startCancelled_ = false;
    bool arrowBlinking_ = false;
    std::vector<platform::NotificationObserver> observers_;
};

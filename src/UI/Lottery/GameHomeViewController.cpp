/*
 * Runs the game home screen over the shared 2D engine view. It shows two pages of home buttons
 * laid along a slant, which swipes move between, and a header and footer that slide away when a
 * game starts and come back when it ends. A panel appears on pause or game over. Notifications
 * from the lottery centre and the game scene drive the panel and the end of a game, and the
 * application's life-cycle notifications pause or stop the engine. playing_, starting_ and
 * startCancelled_ are shared by the start slide, the life-cycle handlers and endGame;
 * didAppearStartButton_ tells which page is showing.
 */
#include "UI/Lottery/GameHomeViewController.h"

#include "Game/GameController.h"
#include "Game/GameMenuScene.h"
#include "Lottery/GameResult.h"
#include "Lottery/LotteryCenter.h"
#include "Platform/Engine2D/Director.h"
#include "Platform/Engine2D/GLView.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"
#include "UI/Lottery/GameHomePanelLayout.h"
#include "UI/Lottery/GuideBannerViewController.h"
#include "UI/Lottery/LotteryApplyViewController.h"
#include "UI/Lottery/LotteryRankListViewController.h"
#include "UI/Widgets/HUDView.h"
#include "UI/Widgets/StringTable.h"

namespace {

constexpr int kStartTag = 100;
constexpr int kDetailTag = 101;
constexpr int kLotteryTag = 102;
constexpr int kApplyTag = 103;
constexpr int kRankListTag = 104;
constexpr int kIntroduceTag = 105;

// How far the footer's top reaches up into the header.
constexpr qreal kFooterOverlap = 161;
// The two pages lie along a slanted line: a page step moves the buttons a screen width across and this
// much of it down.
constexpr double kPageSlope = 0.6972111599521043;
constexpr double kSlideDuration = 0.5;
constexpr double kBlinkDuration = 0.3;

QSizeF screenSize() {
    return ui::Window::mainScreenSize();
}

// A string-table text with its "%d" filled in.
QString formatted(const char* key, int number) {
    // A null text gives the bare number; otherwise every "%d" is replaced, so "Score %d" with 42
    // becomes "Score 42".
    QString text = localizedString(QString::fromLatin1(key));
    if (text.isNull()) return QString::number(number);
    return text.replace(QStringLiteral("%d"), QString::number(number));
}

engine2d::Director& director() {
    return engine2d::Director::sharedDirector();
}

}  // namespace

GameHomeViewController::GameHomeViewController() = default;

GameHomeViewController::~GameHomeViewController() {
    // The observer list is cleared before anything else is torn down.
    observers_.clear();
    // The engine's view outlives every home screen: take it out before this view goes.
    engine2d::GLView* engineView = GameController::engineView();
    // The engine view is removed only while it still sits in this screen's view.
    if (engineView && isViewLoaded() && engineView->superview() == view()) engineView->removeFromSuperview();
    // Views taken out of the hierarchy are this screen's own.
    for (const auto& button : buttons_)
        if (button && !button->superview()) delete button.data();
    // The panel is deleted here only while it is off screen; while shown it belongs to the view
    // hierarchy.
    if (gamePasueView_ && !gamePasueView_->superview()) delete gamePasueView_.data();
}

// The shared engine view, not one of this screen's own.
ui::View* GameHomeViewController::gameView() {
    return GameController::engineView();
}

QList<ui::Button*> GameHomeViewController::buttonsArray() const {
    QList<ui::Button*> list;
    for (const auto& b : buttons_) list.append(b.data());
    return list;
}

void GameHomeViewController::viewDidLoad() {
    view()->setBackgroundColor(Qt::black);
    // The engine view goes in before the home screen, so it lies under every home view.
    addGameDirector();
    addHomeScreen();

    // Built once at full-screen size and kept out of the hierarchy until showPanel adds it.
    const GameHomePanelLayout panel = GameHomePanelLayout::build(QRectF(QPointF(0, 0), screenSize()));
    gamePasueView_ = panel.gamePasueView;
    currentScoreLabel_ = panel.currentScoreLabel;
    chanceCountLabel_ = panel.chanceCountLabel;
    currenRankLabel_ = panel.currenRankLabel;
    probabilisticLabel_ = panel.probabilisticLabel;
    // The button pointers are only used for wiring; just the panel and its labels are kept.
    panel.continueButton->addTarget(this, ui::ControlEventTouchUpInside,
                                    [this](ui::Control*) { actionContinue(); });
    panel.playAgainButton->addTarget(this, ui::ControlEventTouchUpInside,
                                     [this](ui::Control*) { actionPlayAgain(); });
    panel.backButton->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { actionBack(); });
    panel.rankListButton->addTarget(this, ui::ControlEventTouchUpInside,
                                    [this](ui::Control*) { actionRankList(); });
    panel.lotteryButton->addTarget(this, ui::ControlEventTouchUpInside,
                                   [this](ui::Control*) { actionLottery(); });

    // One recognizer per direction; both call handleSwipeFrom, which reads the direction set on
    // the recognizer.
    auto* left = new ui::SwipeGestureRecognizer(
        [this](ui::GestureRecognizer* r) { handleSwipeFrom(static_cast<ui::SwipeGestureRecognizer*>(r)); });
    left->direction = ui::SwipeGestureRecognizer::Left;
    auto* right = new ui::SwipeGestureRecognizer(
        [this](ui::GestureRecognizer* r) { handleSwipeFrom(static_cast<ui::SwipeGestureRecognizer*>(r)); });
    right->direction = ui::SwipeGestureRecognizer::Right;
    // Kept so that startGame and endGame can switch swipes off and on.
    leftRecognizer_ = left;
    rightRecognizer_ = right;
    view()->addGestureRecognizer(left);
    view()->addGestureRecognizer(right);

    auto& center = platform::NotificationCenter::defaultCenter();
    // A notification whose object is not a GameResult gives a null result, and showPanel then
    // leaves the score and chance texts unchanged.
    auto resultOf = [](const platform::Notification& n) {
        const auto* result = n.objectAs<std::shared_ptr<GameResult>>();
        return result ? *result : std::shared_ptr<GameResult>();
    };
    observers_.push_back(center.addObserver(
        QString::fromLatin1(LotteryCenter::kGameOverNotification),
        [this, resultOf](const platform::Notification& n) { gameoverWithReslut(resultOf(n)); }));
    observers_.push_back(center.addObserver(
        QString::fromLatin1(LotteryCenter::kGamePauseNotification),
        [this, resultOf](const platform::Notification& n) { gamePauseWithReslut(resultOf(n)); }));
    observers_.push_back(center.addObserver(QString::fromLatin1(LotteryCenter::kGameRankNotification),
                                            [this](const platform::Notification&) { updatePlayer(); }));
    observers_.push_back(center.addObserver(QString::fromLatin1(GameMenuScene::kGameQuitNotification),
                                            [this](const platform::Notification&) { endGame(); }));
    // Resigning active pauses a running game, and becoming active runs the empty resumeGame, so
    // nothing restarts a paused game on return. Foreground and background start and stop the
    // engine's animation only while playing_ is set.
    observers_.push_back(center.addObserver(QStringLiteral("UIApplicationWillResignActiveNotification"),
                                            [this](const platform::Notification&) { pauseGame(); }));
    observers_.push_back(center.addObserver(QStringLiteral("UIApplicationDidBecomeActiveNotification"),
                                            [this](const platform::Notification&) { resumeGame(); }));
    observers_.push_back(center.addObserver(QStringLiteral("UIApplicationWillEnterForegroundNotification"),
                                            [this](const platform::Notification&) { startAnimation(); }));
    observers_.push_back(center.addObserver(QStringLiteral("UIApplicationDidEnterBackgroundNotification"),
                                            [this](const platform::Notification&) { stopAnimation(); }));
}

void GameHomeViewController::addGameDirector() {
    // Made once; every later home screen shows the same view.
    engine2d::GLView* engineView = GameController::hostEngine();
    // Index 0 puts the engine view under every other subview.
    view()->insertSubview(engineView, 0);
}

void GameHomeViewController::addHomeScreen() {
    const QSizeF screen = screenSize();
    const qreal h = screen.height();
    // A screen taller than 480 pt picks the other button and quit-button frames.
    const bool tall = h > 480;

    auto* header = new ui::ImageView(ui::Image::named(QStringLiteral("game_home_header.png")));
    header->setUserInteractionEnabled(true);
    view()->addSubview(header);
    headerView_ = header;
    auto* footer = new ui::ImageView(ui::Image::named(QStringLiteral("game_home_footer.png")));
    // The footer's top sits kFooterOverlap above the header's bottom: a header 400 pt tall puts
    // the footer at y 239.
    footer->setFrame(QRectF(0, header->frame().height() - kFooterOverlap, footer->frame().width(),
                            footer->frame().height()));
    view()->addSubview(footer);
    footerView_ = footer;

    struct ButtonLook {
        int tag;
        const char* image;
    };
    // Order matters: the first three entries are page one (start, detail, lottery) and the last
    // three are page two.
    const ButtonLook looks[] = {
        {kStartTag, "game_start_normal.png"},     {kDetailTag, "game_detail_normal.png"},
        {kLotteryTag, "game_lottery_normal.png"}, {kApplyTag, "game_apply_normal.png"},
        {kRankListTag, "game_ranklist_normal"},   {kIntroduceTag, "game_introduce_normal"},
    };
    for (int i = 0; i < 6; ++i) {
        const bool firstPage = i < 3;
        const int row = i % 3;
        QRectF frame;
        // Page-one rows are 120 pt apart, so row 2 starts at y 320 on a tall screen and at y 280
        // otherwise. Page-two buttons start off screen at x 362 and come in along the slope.
        if (firstPage)
            frame = tall ? QRectF(32, 80 + 120 * row, 236, 191) : QRectF(42, 40 + 120 * row, 236, 191);
        else
            frame = QRectF(362, -163.10739 + 120 * row, 236, 181);
        auto* button = new ui::Button(frame);
        button->setTag(looks[i].tag);
        button->setBackgroundImage(ui::Image::named(QString::fromLatin1(looks[i].image)));
        // Page-one buttons go through startGame, which also routes detail and lottery by tag;
        // page-two buttons go through onOtherButton.
        if (firstPage)
            button->addTarget(this, ui::ControlEventTouchUpInside,
                              [this](ui::Control* c) { startGame(static_cast<ui::Button*>(c)); });
        else
            button->addTarget(this, ui::ControlEventTouchUpInside,
                              [this](ui::Control* c) { onOtherButton(static_cast<ui::Button*>(c)); });
        view()->addSubview(button);
        buttons_.append(button);
    }

    // The arrow is centred vertically at the right edge: on a 480 pt screen it starts at y 222.
    auto* arrow = new ui::Button(QRectF(295, (h - 36) / 2, 25, 36));
    arrow->setImage(ui::Image::named(QStringLiteral("game_arrow_right.png")));
    view()->addSubview(arrow);
    arrowButton_ = arrow;

    // The quit button belongs to the header and slides with it, but the page buttons' frames reach over
    // most of it: as the header's own subview it would lie under them, and a tap on the X would start a
    // game or open the application form. It stands above them instead, where the header puts it.
    quitFrameInHeader_ = tall ? QRectF(10, 10, 62, 59) : QRectF(20, 20, 62, 59);
    auto* quit = new ui::Button(quitFrameInHeader_);
    quit->setBackgroundImage(ui::Image::named(QStringLiteral("game_button_quit.png")));
    quit->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { quitGame(); });
    view()->addSubview(quit);
    quitButton_ = quit;
    // The home screen starts on page one.
    didAppearStartButton_ = true;
}

void GameHomeViewController::placeQuitButton() {
    // Keeps the quit button at its place in the header's coordinates while the header moves: with
    // the header at y -300, the (10, 10) frame lands at y -290.
    if (quitButton_ && headerView_)
        quitButton_->setFrame(quitFrameInHeader_.translated(headerView_->frame().topLeft()));
}

// ---- pages

void GameHomeViewController::handleSwipeFrom(ui::SwipeGestureRecognizer* recognizer) {
    if (!recognizer) return;
    // A left swipe only leaves page one and a right swipe only leaves page two, so repeated swipes
    // never carry the buttons past a page.
    if (recognizer->direction == ui::SwipeGestureRecognizer::Left && didAppearStartButton_)
        moveHomeButtons(true, true);
    else if (recognizer->direction == ui::SwipeGestureRecognizer::Right && !didAppearStartButton_)
        moveHomeButtons(false, true);
}

void GameHomeViewController::showStartButton() {
    // Comes back to page one at once, without animation.
    if (!didAppearStartButton_) moveHomeButtons(false, false);
}

void GameHomeViewController::moveHomeButtons(bool toSecondPage, bool animated) {
    // Each button has its own duration by index, so the rows trail each other: towards page two
    // the top row of each page takes 0.3 s and the bottom row 0.5 s, and the other way the order
    // is reversed.
    static const double kLeftDurations[] = {0.3, 0.4, 0.5, 0.3, 0.4, 0.5};
    static const double kRightDurations[] = {0.5, 0.4, 0.3, 0.5, 0.4, 0.3};
    const qreal w = screenSize().width();
    // One step is a screen width across and kPageSlope of that vertically: on a 320 pt screen,
    // about 223 pt.
    const QPointF step = toSecondPage ? QPointF(-w, w * kPageSlope) : QPointF(w, -w * kPageSlope);
    for (int i = 0; i < buttons_.size(); ++i) {
        ui::Button* button = buttons_[i];
        if (!button) continue;
        // Each move starts from the current frame, so the pages stay aligned only because every
        // move is followed by the opposite one, which the didAppearStartButton_ checks ensure.
        const QRectF target = button->frame().translated(step);
        if (animated)
            ui::animate(toSecondPage ? kLeftDurations[i] : kRightDurations[i],
                        [button, target] { button->setFrame(target); });
        else
            button->setFrame(target);
    }
    if (arrowButton_) {
        const QRectF frame = arrowButton_->frame();
        arrowButton_->setImage(ui::Image::named(toSecondPage ? QStringLiteral("game_arrow_left.png")
                                                             : QStringLiteral("game_arrow_right.png")));
        // The arrow jumps to the other edge with the matching image, without animation.
        arrowButton_->setFrame(QRectF(toSecondPage ? 5 : 295, frame.y(), frame.width(), frame.height()));
    }
    didAppearStartButton_ = !toSecondPage;
}

void GameHomeViewController::animationArrow() {
    // The loop ends when the arrow is hidden or gone; clearing arrowBlinking_ lets the next show
    // start it again.
    if (!arrowButton_ || arrowButton_->isHidden()) {
        arrowBlinking_ = false;
        return;
    }
    arrowBlinking_ = true;
    // Alternates the alpha between 1 and 0.1, 0.3 s per half, and starts the next half from the
    // completion.
    const qreal to = arrowButton_->alpha() == 1.0 ? 0.1 : 1.0;
    QPointer<GameHomeViewController> self(this);
    ui::Button* arrow = arrowButton_;
    ui::animate(
        kBlinkDuration, [arrow, to] { arrow->setAlpha(to); },
        [self](bool) {
            // Weak self: a screen destroyed mid-blink ends the loop.
            if (self) self->animationArrow();
        });
}

// ---- home buttons

void GameHomeViewController::startGame(ui::Button* sender) {
    if (!sender) return;
    // Detail and lottery share startGame's target with the start button, so they are routed here
    // by tag.
    if (sender->tag() == kDetailTag) {
        actionDetail();
        return;
    }
    if (sender->tag() == kLotteryTag) {
        actionLottery();
        return;
    }
    if (sender->tag() != kStartTag) return;

    // Only the page-one buttons are removed; endGame puts them back under the arrow.
    for (int i = 0; i < 3 && i < buttons_.size(); ++i)
        if (buttons_[i]) buttons_[i]->removeFromSuperview();
    if (arrowButton_) arrowButton_->setHidden(true);
    // Swipes stay off while a game runs.
    if (leftRecognizer_) leftRecognizer_->setEnabled(false);
    if (rightRecognizer_) rightRecognizer_->setEnabled(false);

    const qreal h = screenSize().height();
    ui::ImageView* header = headerView_;
    ui::ImageView* footer = footerView_;
    QPointer<GameHomeViewController> self(this);
    // starting_ marks the slide; a pause or disappearance during it sets startCancelled_.
    starting_ = true;
    startCancelled_ = false;
    ui::animate(
        kSlideDuration,
        [this, header, footer, h] {
            // The header slides up by its own height and the footer down to the bottom edge.
            if (header) header->setFrame(header->frame().translated(0, -header->frame().height()));
            if (footer) footer->setFrame(QRectF(0, h, footer->frame().width(), footer->frame().height()));
            // The quit button follows the header inside the same animation.
            placeQuitButton();
        },
        [self](bool) {
            if (!self) return;
            self->starting_ = false;
            // Left meanwhile (the application, or this screen): no game runs where nobody sees it; the
            // home screen comes back instead.
            if (self->startCancelled_ || ui::Application::shared().applicationState() != ui::ApplicationState::Active) {
                self->endGame();
                return;
            }
            self->playing_ = true;
            engine2d::Director& d = director();
            // The engine resumes and animates, and the scene restarts from scratch only once the
            // slide is done.
            d.resume();
            d.startAnimation();
            const auto scene = GameMenuScene::scene();
            scene->resumeSchedulerAndActions();
            scene->restart();
        });
}

void GameHomeViewController::actionDetail() {
    ui::Window* key = ui::Application::shared().keyWindow();
    if (!key) return;
    // Without a key window the description HUD is not shown.
    HUDView::ShowHUDWithImage(ui::Image::named(QStringLiteral("game_lottery_description.png")), key, false,
                              0.5, true);
}

void GameHomeViewController::actionLottery() {
    // The lottery action pops back to the navigation root, without animation.
    if (ui::NavigationController* nav = navigationController()) nav->popToRootViewController(false);
}

void GameHomeViewController::onOtherButton(ui::Button* sender) {
    if (!sender) return;
    switch (sender->tag()) {
        case kApplyTag:
            pushController(new LotteryApplyViewController());
            break;
        case kRankListTag:
            pushController(new LotteryRankListViewController());
            break;
        case kIntroduceTag:
            pushController(new GuideBannerViewController());
            // The introduction also brings the home screen back to page one, so page one shows
            // when the user returns.
            showStartButton();
            break;
        default:
            break;
    }
}

void GameHomeViewController::pushController(ui::ViewController* controller) {
    ui::NavigationController* nav = navigationController();
    if (!nav) {
        // Without a navigation controller nothing would own the new controller, so it is deleted.
        delete controller;
        return;
    }
    nav->pushViewController(controller, false);
}

void GameHomeViewController::quitGame() {
    LotteryCenter::disappearLottery();
}

// ---- the panel

void GameHomeViewController::showPanel(const std::shared_ptr<GameResult>& result, bool gameOver) {
    // Nothing happens before the view has loaded.
    if (!isViewLoaded() || !gamePasueView_) return;
    // Continue is hidden after a game over and shown for a pause.
    if (ui::View* continueButton = gamePasueView_->viewWithTag(GameHomePanelLayout::kContinueTag))
        continueButton->setHidden(gameOver);
    // The panel is added once and then only raised, so repeated notifications keep a single panel
    // on top.
    if (gamePasueView_->superview() != view())
        view()->addSubview(gamePasueView_);
    else
        view()->bringSubviewToFront(gamePasueView_);
    if (result && currentScoreLabel_)
        currentScoreLabel_->setText(formatted("FORMAT_CURRENT_SCORE", result->score));
    if (chanceCountLabel_) {
        // The chance count shows only after a game over.
        chanceCountLabel_->setHidden(!gameOver);
        if (gameOver && result)
            chanceCountLabel_->setText(formatted("FORMAT_LOTTERY_TIMES", result->convertToChance()));
    }
    updatePlayer();
}

void GameHomeViewController::gamePauseWithReslut(const std::shared_ptr<GameResult>& result) {
    showPanel(result, false);
}

void GameHomeViewController::gameoverWithReslut(const std::shared_ptr<GameResult>& result) {
    showPanel(result, true);
}

void GameHomeViewController::updatePlayer() {
    if (currenRankLabel_)
        currenRankLabel_->setText(formatted("FORMAT_CURRENT_RANKING", LotteryCenter::rankno()));
}

void GameHomeViewController::actionContinue() {
    // The engine's animation restarts before the panel goes and the scene continues.
    director().startAnimation();
    if (gamePasueView_) gamePasueView_->removeFromSuperview();
    GameMenuScene::scene()->continueGame();
    playing_ = true;
}

void GameHomeViewController::actionPlayAgain() {
    director().startAnimation();
    GameMenuScene::scene()->restart();
    if (gamePasueView_) gamePasueView_->removeFromSuperview();
    playing_ = true;
}

void GameHomeViewController::actionBack() {
    if (gamePasueView_) gamePasueView_->removeFromSuperview();
    // The scene's layer is emptied before the home screen slides back.
    GameMenuScene::scene()->removeAllChildrenFromLayer();
    endGame();
}

void GameHomeViewController::actionRankList() {
    engine2d::Director& d = director();
    // The engine is paused while its animation loop is started, and then the rank list is pushed.
    d.pause();
    d.startAnimation();
    pushController(new LotteryRankListViewController());
}

void GameHomeViewController::endGame() {
    // Nothing happens before the view has loaded.
    if (!isViewLoaded()) return;
    // The game is over from here on: leaving the application during the slide must not press the pause
    // button of the finished game (which would report it again and bring its panel back).
    playing_ = false;
    // The header's height is read before the animation and used as the footer's anchor.
    const qreal headerHeight = headerView_ ? headerView_->frame().height() : 0;
    ui::ImageView* header = headerView_;
    ui::ImageView* footer = footerView_;
    QPointer<GameHomeViewController> self(this);
    ui::animate(
        kSlideDuration,
        [this, header, footer, headerHeight] {
            // Back to where the home screen stands, also when it never left.
            if (header) header->setFrame(QRectF(0, 0, header->frame().width(), headerHeight));
            if (footer)
                footer->setFrame(QRectF(0, headerHeight - kFooterOverlap, footer->frame().width(),
                                        footer->frame().height()));
            placeQuitButton();
        },
        [self](bool) {
            if (!self) return;
            self->playing_ = false;
            // Page-one buttons that startGame removed go back under the arrow, so the arrow stays
            // on top; buttons still in the view are left alone.
            for (int i = 0; i < 3 && i < self->buttons_.size(); ++i) {
                ui::Button* button = self->buttons_[i];
                if (!button || button->superview()) continue;
                if (self->arrowButton_)
                    self->view()->insertSubviewBelow(button, self->arrowButton_);
                else
                    self->view()->addSubview(button);
            }
            if (self->leftRecognizer_) self->leftRecognizer_->setEnabled(true);
            if (self->rightRecognizer_) self->rightRecognizer_->setEnabled(true);
            engine2d::Director& d = director();
            // The engine is paused and stopped while the home screen shows.
            d.pause();
            d.stopAnimation();
            if (self->arrowButton_) {
                self->arrowButton_->setHidden(false);
                // Blinking restarts only when it is not already running, so two loops never run at
                // once.
                if (!self->arrowBlinking_) self->animationArrow();
            }
        });
}

// ---- appearance and the application's life cycle

void GameHomeViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
    // Another home screen may have shown the engine's view since.
    if (engine2d::GLView* engineView = GameController::engineView();
        engineView && engineView->superview() != view())
        view()->insertSubview(engineView, 0);
}

void GameHomeViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // The menu scene is pushed on every appearance.
    director().pushScene(GameMenuScene::scene());
    updatePlayer();
    // The arrow shows only when no panel is up.
    const bool panelShowing = gamePasueView_ && gamePasueView_->superview();
    if (!panelShowing && arrowButton_) {
        arrowButton_->setHidden(false);
        if (!arrowBlinking_) animationArrow();
    }
}

void GameHomeViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    engine2d::Director& d = director();
    d.pause();
    d.stopAnimation();
    playing_ = false;
    // A start slide in progress is cancelled; its completion then calls endGame.
    if (starting_) startCancelled_ = true;
    if (arrowButton_) arrowButton_->setHidden(true);
}

void GameHomeViewController::pauseGame() {
    if (starting_) startCancelled_ = true;
    // Only a running game is paused. The director is paused before the panel check, so it stands
    // still over a panel too.
    if (!playing_) return;
    director().pause();
    // Over a panel the game already stands still and has been reported; pressing pause again would
    // report a finished game a second time, as one that earned nothing.
    if (gamePasueView_ && gamePasueView_->superview()) return;
    GameMenuScene::scene()->pause();
}

// Nothing restarts the game on becoming active.
void GameHomeViewController::resumeGame() {}

void GameHomeViewController::startAnimation() {
    // Only while playing_ is set; on the home screen the engine stays stopped when the application
    // comes back to the foreground.
    if (playing_) director().startAnimation();
}

void GameHomeViewController::stopAnimation() {
    if (playing_) director().stopAnimation();
}

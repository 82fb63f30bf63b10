// The game home screen in a real window: the page buttons' frames reach over most of the header's red X.
// A tap through the X server on the X's centre or lower right closes the lottery; it neither starts a game
// nor (on the second page) opens the application form.
//
// A player with three chances: the first start opens the lottery on its guide, the board follows it, and
// its button for more chances leads to the game home screen.
#include <QPointer>

#include <algorithm>

#include "App/AppDelegate.h"
#include "App/MasterViewController.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/NavigationController.h"
#include "RealWindow/support/LotterySteps.h"
#include "RealWindow/support/RealWindowTest.h"
#include "UI/Lottery/GameHomeViewController.h"
#include "UI/Lottery/LotteryPanelViewController.h"

namespace {

using testsupport::waitUntil;

class GameQuitWindow : public realwindow::LotterySteps<realwindow::RealWindowTest> {
protected:
    ui::NavigationController* lotteryStack() const { return presentedStack(); }

    // From the home tab: the lottery button, the board's "more chances" button, the game home screen.
    GameHomeViewController* openGameHome() {
        constexpr int kDeadlineMs = journey::kLongWaitMs;
        if (!lotteryScreen<LotteryPanelViewController>() && !openTheBoardFromHome()) return nullptr;
        LotteryPanelViewController* board = lotteryScreen<LotteryPanelViewController>();
        if (!waitForText(QStringLiteral("您还有3次抽奖机会"), journey::Match::Exact, kDeadlineMs)) {
            ADD_FAILURE() << "the board shows no chances: " << describeScreen().toStdString();
            return nullptr;
        }
        // The board takes taps once its draw has landed and the busy panel in front of it has gone.
        if (!waitUntil([&] { return !board->isLoading(); }, kDeadlineMs)) {
            ADD_FAILURE() << "the board's draw never landed";
            return nullptr;
        }
        // A board still sliding in can move its button between press and release: the tap waits until it
        // stands, and a tap that still misses is tried again.
        for (int attempt = 0; attempt < 2 && !lotteryScreen<GameHomeViewController>(); ++attempt) {
            waitForStill();
            EXPECT_TRUE(tapView(board->moreChanceButton()));
            waitUntil([&] { return lotteryScreen<GameHomeViewController>() != nullptr; }, kDeadlineMs);
        }
        GameHomeViewController* game = lotteryScreen<GameHomeViewController>();
        if (!game) {
            ADD_FAILURE() << "no game home screen: " << describeScreen().toStdString();
            return nullptr;
        }
        if (!waitUntil([&] { return game->isViewLoaded() && game->view()->window() && !movesOnScreen(game); },
                       kDeadlineMs)) {
            ADD_FAILURE() << "the game home screen never came to rest";
            return nullptr;
        }
        return game;
    }

    // Whether the page buttons or the header still slide.
    static bool movesOnScreen(GameHomeViewController* game) {
        if (ui::isAnimating(game->headerView())) return true;
        const QList<ui::Button*> buttons = game->buttonsArray();
        return std::any_of(buttons.begin(), buttons.end(),
                           [](ui::Button* b) { return b && ui::isAnimating(b); });
    }

    // Grabs the display until it shows the X (white on red, not the dark board) where the finger goes.
    bool displayShowsTheXAt(const QPointF& point, QImage* grab) {
        return waitUntil(
            [&] {
                *grab = grabScreen();
                return !grab->isNull() &&
                       grab->pixelColor((point * grab->width() / 320).toPoint()).red() > 150;
            },
            journey::kLongWaitMs);
    }
};

TEST_F(GameQuitWindow, TheRedXQuitsTheLotteryOnBothPagesWithoutStartingAGame) {
    ASSERT_NO_FATAL_FAILURE(startAtTheBoardThroughTheGuide());

    // The X: (20, 20, 62, 59) on a 480-point screen; its centre, its lower right.
    const QRectF x(20, 20, 62, 59);
    const struct {
        bool secondPage;
        const char* where;
        QPointF point;
    } taps[] = {{false, "centre", x.center()},
                {false, "lower right", x.center() + QPointF(14, 14)},
                {true, "centre", x.center()},
                {true, "lower right", x.center() + QPointF(14, 14)}};
    for (const auto& t : taps) {
        SCOPED_TRACE(testing::Message() << (t.secondPage ? "page 2, " : "page 1, ") << t.where);
        const QPointer<GameHomeViewController> game = openGameHome();
        ASSERT_TRUE(game) << describeScreen().toStdString();
        if (t.secondPage) {
            // A swipe from the margin right of the page buttons: one that starts on a button and is too slow
            // to count as a swipe presses the button. A busy machine can make a swipe slow: then again.
            for (int attempt = 0; attempt < 4 && game && game->didAppearStartButton(); ++attempt) {
                drag(QPointF(300, 300), QPointF(60, 300), 4, 0, 0);
                waitUntil([&] { return !game || !game->didAppearStartButton(); }, journey::kLongWaitMs / 3);
            }
            ASSERT_TRUE(game) << "the game home screen closed: " << describeScreen().toStdString();
            ASSERT_FALSE(game->didAppearStartButton()) << "no swipe turned the page";
            ASSERT_TRUE(waitUntil([&] { return !game || !movesOnScreen(game); }, journey::kLongWaitMs))
                << "the page buttons never came to rest";
            ASSERT_TRUE(game) << "the game home screen closed: " << describeScreen().toStdString();
        }
        QImage before;
        const bool xShows = displayShowsTheXAt(t.point, &before);
        saveGrab(before, QStringLiteral("%1-%2-before").arg(t.secondPage ? 2 : 1).arg(QLatin1String(t.where)));
        EXPECT_TRUE(xShows) << "the display does not show the X where the finger goes";

        tapAt(t.point);
        ASSERT_TRUE(waitUntil([&] { return lotteryStack() == nullptr; }, journey::kLongWaitMs))
            << "the lottery stays: " << describeScreen().toStdString();
        EXPECT_TRUE(waitForText(QStringLiteral("新品推荐"))) << describeScreen().toStdString();
        saveGrab(grabScreen(), QStringLiteral("%1-%2-after").arg(t.secondPage ? 2 : 1).arg(QLatin1String(t.where)));
    }
}

}  // namespace

// The prize board's first draw in a real window, the portal holding the draw back for 6 s: the board
// opens as the draw starts, and the busy panel shows in front of it (the display's pixels over the board's
// centre are the panel's grey over the board) until the reply lands; then the display shows the board
// alone again.
#include <QPointer>

#include <functional>

#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Window.h"
#include "RealWindow/support/LotterySteps.h"
#include "RealWindow/support/RealWindowTest.h"
#include "UI/Lottery/PrizeBoxView.h"
#include "UI/Widgets/UICustomAlertView.h"

namespace {

using testsupport::waitUntil;

constexpr int kTolerance = 24;

bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= kTolerance && qAbs(a.green() - b.green()) <= kTolerance &&
           qAbs(a.blue() - b.blue()) <= kTolerance;
}

// The panel's grey at its alpha over a colour.
QColor underThePanel(const QColor& board) {
    constexpr double alpha = 0.7;
    const QColor grey(Qt::darkGray);
    auto mix = [&](int panel, int under) { return int(alpha * panel + (1 - alpha) * under + 0.5); };
    return QColor(mix(grey.red(), board.red()), mix(grey.green(), board.green()), mix(grey.blue(), board.blue()));
}

// The share of pixels of `area` (window points) where the display shows what `expected` makes of the kit's
// drawing (a picture at the window's scale whose top left stands at `origin`), leaving out the middle where
// the spinner turns.
double shareShowing(ui::Window* window, const QRectF& area, const QImage& drawn, const QPointF& origin,
                    const std::function<QColor(const QColor&)>& expected, QImage* grab) {
    *grab = realwindow::grabDisplay(window, area);
    if (grab->isNull() || drawn.isNull()) return 0;
    const qreal scale = window->screenScale();
    const QRectF spinner(area.center() - QPointF(24, 24), QSizeF(48, 48));
    qint64 seen = 0, matching = 0;
    for (int y = 0; y < grab->height(); ++y) {
        for (int x = 0; x < grab->width(); ++x) {
            const QPointF point = area.topLeft() + QPointF(x, y) / scale;
            if (spinner.contains(point)) continue;
            const QPoint inDrawn = ((point - origin) * scale).toPoint();
            if (!drawn.rect().contains(inDrawn)) continue;
            ++seen;
            if (near(grab->pixelColor(x, y), expected(drawn.pixelColor(inDrawn)))) ++matching;
        }
    }
    return seen ? double(matching) / seen : 0;
}

class LotteryBusyWindow : public realwindow::LotterySteps<realwindow::RealWindowTest> {
protected:
    static bool boardRests(LotteryPanelViewController* board) {
        if (!board || !board->isReadyLottery()) return false;
        for (PrizeBoxView* box : board->boxArray())
            if (!box || box->isFlying() || ui::isAnimating(box, true)) return false;
        return true;
    }
};

TEST_F(LotteryBusyWindow, TheBusyPanelShowsOverTheBoardUntilTheDelayedDrawLands) {
    ASSERT_NO_FATAL_FAILURE(startAtTheBoardThroughTheGuide());
    // Out of the lottery by its quit button once the first round has drawn.
    QPointer<LotteryPanelViewController> first = lotteryScreen<LotteryPanelViewController>();
    ASSERT_TRUE(waitUntil([&] { return !first || !first->isLoading(); }, journey::kLongWaitMs));
    ASSERT_TRUE(first);
    waitForStill();
    ASSERT_TRUE(tapView(first->quitButton()));
    ASSERT_TRUE(waitUntil([&] { return presentedStack() == nullptr; }, journey::kLongWaitMs))
        << describeScreen().toStdString();

    sim.setFault({{"path", "GetResult.ashx"}, {"count", 0}, {"delayMs", 6000}});
    const QPointer<LotteryPanelViewController> board = openTheBoardFromHome();
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->isLoading()) << "the draw is on its way as the board opens";

    // The panel at rest after its zoom.
    QPointer<UIShowBusyView> panel;
    ASSERT_TRUE(waitUntil(
        [&] {
            panel = UIShowBusyView::sharedBusyView();
            return panel && panel->window() && panel->presentationAlpha() == 1 && !ui::isAnimating(panel);
        },
        journey::kLongWaitMs));
    const QRectF square = panel->centerMaskView()->convertRectToView(panel->centerMaskView()->bounds(), nullptr);
    EXPECT_TRUE(square.contains(board->view()->convertRectToView(board->view()->bounds(), nullptr).center()))
        << "the panel stands over the board's centre";
    // Inside its rounded corners.
    const QRectF inside = square.adjusted(8, 8, -8, -8);

    // What the kit draws of the board alone, and what the display shows over it.
    const QImage boardAlone = window()->snapshotView(board->view());
    const QPointF boardOrigin = board->view()->convertPointToView(QPointF(0, 0), nullptr);
    // The display follows the kit a frame or more later, the later the busier the machine.
    QImage grab;
    double panelShare = 0;
    waitUntil(
        [&] {
            if (!board || !board->isLoading()) return true;
            panelShare = shareShowing(window(), inside, boardAlone, boardOrigin, underThePanel, &grab);
            return panelShare > 0.9;
        },
        journey::kLongWaitMs);
    saveGrab(grabScreen(), QStringLiteral("1-drawing"));
    EXPECT_GT(panelShare, 0.9) << "the display does not show the busy panel over the board (share "
                               << panelShare << ")";
    ASSERT_TRUE(board && board->isLoading()) << "the draw landed before the display showed the panel";

    // The reply lands: the panel goes, and once the boxes have revealed and flown the display shows the board
    // as the kit draws it.
    ASSERT_TRUE(waitUntil([&] { return !board || !board->isLoading(); }, journey::kLongWaitMs));
    ASSERT_TRUE(board);
    EXPECT_FALSE(panel && panel->window()) << "the busy panel stays after the reply";
    ASSERT_TRUE(waitUntil([&] { return boardRests(board); }, journey::kLongWaitMs));
    settle();
    const QImage after = window()->snapshot();
    double boardShare = 0;
    waitUntil(
        [&] {
            boardShare = shareShowing(window(), inside, after, QPointF(0, 0), [](const QColor& c) { return c; }, &grab);
            return boardShare > 0.9;
        },
        journey::kLongWaitMs);
    saveGrab(grabScreen(), QStringLiteral("2-drawn"));
    EXPECT_GT(boardShare, 0.9) << "the display does not show the board where the panel stood (share " << boardShare
                               << ")";
}

}  // namespace

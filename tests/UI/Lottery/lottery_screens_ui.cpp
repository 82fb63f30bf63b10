// The lottery's presentation, the guide pages, the board's arrangement rule and the rank row text,
// without the portal.
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/PageControl.h"
#include "Service/ApiRequests.h"
#include "UI/Lottery/GuideBannerViewController.h"
#include "UI/Lottery/LotteryPanelViewController.h"
#include "UI/Lottery/LotteryRankListViewController.h"
#include "UI/Lottery/LotteryScreensFixture.h"
#include "UI/Widgets/HUDView.h"
#include "support/ScreenCheck.h"

namespace {

using lotterytest::LotteryScreensTest;

// Reads PrizeClientID as an int, so an entry without one counts as 0.
int idOf(const QJsonObject& entry) { return entry.value(QStringLiteral("PrizeClientID")).toInt(); }

class ScreensTest : public LotteryScreensTest {
protected:
    void SetUp() override {
        LotteryScreensTest::SetUp();
        givePlayer(0);   // no chance: the board asks the portal nothing
    }
};

// Asking twice presents the stack only once. The first presentation shows the guide and writes
// HasGuidedLottery to the keychain.
TEST_F(ScreensTest, TheFirstPresentationShowsTheGuideOnceAndLaterOnesTheBoard) {
    LotteryCenter::setGameStatus(true);
    ASSERT_FALSE(LotteryCenter::instance().hasGuided());
    LotteryCenter::appearLottery();
    LotteryCenter::appearLottery();
    runUntil([] { return lotteryStack() && lotteryStack()->isVisible(); });
    ui::NavigationController* nav = lotteryStack();
    ASSERT_TRUE(nav);
    EXPECT_EQ(root->presentedViewController(), nav) << "presented once";
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(qobject_cast<GuideBannerViewController*>(nav->topViewController()));
    EXPECT_EQ(keychainValueForKey(QStringLiteral("HasGuidedLottery")), QStringLiteral("YES"));
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());

    bool done = false;
    // The completion runs within 100 ms of the dismissal, and didAppearLottery goes back to false.
    LotteryCenter::disappearLottery([&] { done = true; });
    advance(100);
    EXPECT_TRUE(done);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(LotteryCenter::instance().didAppearLottery());

    // The guide has been seen, so the next presentation opens straight at the prize board.
    LotteryCenter::appearLottery();
    runUntil([] { return lotteryStack() && lotteryStack()->isVisible(); });
    ASSERT_TRUE(lotteryStack());
    EXPECT_TRUE(qobject_cast<LotteryPanelViewController*>(lotteryStack()->topViewController()));
}

TEST_F(ScreensTest, NothingIsPresentedWhileTheGameIsOffOrWithoutAPresenter) {
    // With the game off, appearLottery presents nothing.
    LotteryCenter::setGameStatus(false);
    LotteryCenter::appearLottery();
    EXPECT_FALSE(lotteryStack());
    EXPECT_FALSE(root->presentedViewController());

    // When the presenter provider returns null, neither flag is set, so a later request can still
    // show the lottery and its guide.
    installLotteryScreens([]() -> ui::ViewController* { return nullptr; });
    LotteryCenter::setGameStatus(true);
    LotteryCenter::appearLottery();
    EXPECT_FALSE(LotteryCenter::instance().didAppearLottery()) << "not shown, so it may be asked again";
    EXPECT_FALSE(LotteryCenter::instance().hasGuided()) << "the guide was not shown";
}

// Six pages, each one screen wide, are laid side by side. Pictures are loaded only around the
// visible page and released once the scroll rests.
TEST_F(ScreensTest, TheGuideShowsSixPagesAndEndsHalfWayOntoTheLast) {
    ui::NavigationController* nav = openLottery(false);
    auto* guide = qobject_cast<GuideBannerViewController*>(nav->topViewController());
    ASSERT_TRUE(guide);
    ui::ScrollView* pages = guide->contentScrollView();
    const qreal w = ui::Window::mainScreenSize().width();
    const qreal h = ui::Window::mainScreenSize().height();
    EXPECT_EQ(pages->contentSize(), QSizeF(6 * w, h));
    QList<ui::ImageView*> images;
    for (ui::View* v : pages->subviews()) {
        if (auto* image = qobject_cast<ui::ImageView*>(v)) images << image;
    }
    ASSERT_EQ(images.size(), 6);
    // A page holds its picture while it shows; a drag readies the neighbours, and at rest the pages out
    // of view let theirs go.
    const auto expectPicturesOn = [&](const QList<int>& held) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(images[i]->frame(), QRectF(i * w, 0, w, h));
            if (held.contains(i))
                EXPECT_EQ(images[i]->image(), ui::Image::named(QStringLiteral("game_guide_%1.png").arg(i + 1)));
            else
                EXPECT_TRUE(images[i]->image().isNull());
        }
    };
    // At the start only page 0 holds its picture.
    expectPicturesOn({0});
    EXPECT_FALSE(images[0]->image().isNull());
    EXPECT_EQ(guide->pageControl()->numberOfPages(), 6);
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("lottery"), QStringLiteral("guide_page_1")));

    // Starting a drag readies the neighbour, and after decelerating onto page 1 only page 1 keeps
    // its picture.
    guide->scrollViewWillBeginDragging(pages);
    expectPicturesOn({0, 1});
    pages->setContentOffset(QPointF(0.4 * w, 0));
    guide->scrollViewDidEndDragging(pages, true);
    pages->setContentOffset(QPointF(1 * w, 0));
    guide->scrollViewDidEndDecelerating(pages);
    expectPicturesOn({1});

    guide->scrollViewWillBeginDragging(pages);
    expectPicturesOn({0, 1, 2});
    // At 2.6 screen widths the page control reads 2, and page 3, partly in view, has its picture
    // loaded too.
    pages->setContentOffset(QPointF(2.6 * w, 0));
    EXPECT_EQ(guide->pageControl()->currentPage(), 2);
    expectPicturesOn({0, 1, 2, 3});   // pages coming into view while the finger moves
    pages->setContentOffset(QPointF(3 * w, 0));
    // A drag that ends without deceleration releases every picture except page 3's straight away.
    guide->scrollViewDidEndDragging(pages, false);
    expectPicturesOn({3});
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("lottery"), QStringLiteral("guide_page_4")));

    // 4.49 widths is short of the half-way mark onto page 6 (4.5), so nothing ends even after 300
    // ms.
    pages->setContentOffset(QPointF(4.49 * w, 0));
    advance(300);
    EXPECT_EQ(lotteryStack(), nav) << "not yet half way onto the last page";

    // Reaching 4.5 widths ends the guide once: the scroll view's delegate is cleared. The switch
    // then comes between 150 and 250 ms later, as a new stack presented at the prize board.
    pages->setContentOffset(QPointF(4.5 * w, 0));
    EXPECT_EQ(pages->delegate(), nullptr) << "it ends once";
    advance(150);
    EXPECT_EQ(lotteryStack(), nav);
    advance(100);
    runUntil([&] { return lotteryStack() && lotteryStack() != nav && lotteryStack()->isVisible(); });
    ASSERT_TRUE(lotteryStack());
    EXPECT_NE(lotteryStack(), nav);
    EXPECT_TRUE(qobject_cast<LotteryPanelViewController*>(lotteryStack()->topViewController()))
        << "reopened at the prize board";
    EXPECT_TRUE(LotteryCenter::instance().didAppearLottery());
}

// The guide screen has its own page control; a guide picture that drew a row of page dots of its own
// would show two rows. A row of dots: six spots 16 points apart, each standing out from the gap beside it.
TEST_F(ScreensTest, TheGuidePicturesCarryNoPageDotsOfTheirOwn) {
    // Both picture sets are checked, all six pages each.
    for (const char* form : {"game_guide_%1.png", "game_guide-568h_%1.png"}) {
        for (int page = 1; page <= 6; ++page) {
            const QString name = QString::fromLatin1(form).arg(page);
            SCOPED_TRACE(name.toStdString());
            const QImage picture = ui::Image::named(name).toImage();
            ASSERT_FALSE(picture.isNull());
            // Pixels per point, taking the picture as 320 points wide, so a 640-pixel picture
            // gives 2.
            const double scale = picture.width() / 320.0;
            int dotRows = 0;
            for (int y = 0; y < picture.height(); ++y) {
                // Each start column in each row is tried, stepping one point at a time. The bound
                // keeps the sixth spot, 80 points on, inside the picture.
                for (int first = 0; first + 5 * 16 * scale < picture.width(); first += int(scale)) {
                    bool row = true;
                    for (int i = 0; i < 6 && row; ++i) {
                        // Spot i lies i × 16 points from the start, and its gap lies 8 points to
                        // the right. At scale 2 that puts spots every 32 pixels with gaps 16
                        // pixels after each.
                        const int x = first + int(i * 16 * scale);
                        const int gap = x + int(8 * scale);
                        // A gap past the right edge rules out this start.
                        if (gap >= picture.width()) {
                            row = false;
                            break;
                        }
                        // The second gap sits 8 points left of the spot. For the first spot, where
                        // that would fall before column 0, the right gap is used in its place. A
                        // spot must differ by more than 40 grey levels from both gaps.
                        row = qAbs(qGray(picture.pixel(x, y)) - qGray(picture.pixel(gap, y))) > 40 &&
                              qAbs(qGray(picture.pixel(x, y)) - qGray(picture.pixel(gap - int(16 * scale) >= 0 ? gap - int(16 * scale) : gap, y))) > 40;
                    }
                    if (row) ++dotRows;
                }
            }
            EXPECT_EQ(dotRows, 0);
        }
    }
}

// When the guide is reached over the board and scrolled to the last page, it pops back to the
// board within 250 ms, on the same stack instead of reopening the lottery.
TEST_F(ScreensTest, AGuidePushedOverTheBoardPopsBack) {
    ui::NavigationController* nav = openLottery(true);
    ui::ViewController* board = nav->topViewController();
    auto* guide = new GuideBannerViewController();
    nav->pushViewController(guide, false);
    advance(50);
    const qreal w = ui::Window::mainScreenSize().width();
    guide->contentScrollView()->setContentOffset(QPointF(5 * w, 0));
    advance(250);
    EXPECT_EQ(lotteryStack(), nav);
    EXPECT_EQ(nav->topViewController(), board);
}

// Each arrangement holds nine entries: the drawn prize exactly once, plus other distinct ids from
// 1 to 9 that never equal the drawn id (two of them with a prize, three without). The rest count
// as id 0. Prizes 0 and 12, outside 1 to 9, still leave two pool prizes.
TEST_F(ScreensTest, TheArrangementShowsThreeDistinctPrizesAmongSixThanks) {
    const struct {
        const char* what;
        std::optional<QJsonObject> prize;
        int drawnId;   // -1: none among the nine
    } cases[] = {
        {"no prize", std::nullopt, -1},
        {"prize 3", QJsonObject{{QStringLiteral("PrizeClientID"), 3}, {QStringLiteral("ExchangeCode"), QStringLiteral("C")}}, 3},
        {"prize 9", QJsonObject{{QStringLiteral("PrizeClientID"), 9}}, 9},
        {"prize 0 keeps the pool", QJsonObject{{QStringLiteral("PrizeClientID"), 0}, {QStringLiteral("ExchangeCode"), QStringLiteral("Z")}}, 0},
        {"prize 12 keeps the pool", QJsonObject{{QStringLiteral("PrizeClientID"), 12}}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The arrangement is random, so each case is checked over 40 rounds.
        for (int round = 0; round < 40; ++round) {
            const QList<QJsonObject> entries = LotteryPanelViewController::arrangementWithPrize(c.prize);
            ASSERT_EQ(entries.size(), 9);
            if (c.prize) {
                // std::count compares whole objects, so the ExchangeCode must come through
                // unchanged.
                EXPECT_EQ(std::count(entries.begin(), entries.end(), *c.prize), 1);
            }
            QList<int> pooled;
            for (const QJsonObject& e : entries) {
                // Only the drawn entry itself is skipped. An id-0 entry without the drawn
                // ExchangeCode counts as thanks and is not pooled.
                if (c.prize && e == *c.prize) continue;
                if (idOf(e) != 0) pooled << idOf(e);
            }
            EXPECT_EQ(pooled.size(), c.prize ? 2 : 3);
            for (int id : pooled) {
                EXPECT_TRUE(id >= 1 && id <= 9);
                EXPECT_NE(id, c.drawnId);
            }
            std::sort(pooled.begin(), pooled.end());
            // After sorting, unique returning end() proves there are no duplicate ids.
            EXPECT_EQ(std::unique(pooled.begin(), pooled.end()), pooled.end());
        }
    }
}

// Over 60 rounds the drawn prize must land in more than three of the nine positions.
TEST_F(ScreensTest, TheDrawnPrizeDoesNotAlwaysStandInTheSameBox) {
    const QJsonObject prize{{QStringLiteral("PrizeClientID"), 5}};
    QSet<int> places;
    for (int round = 0; round < 60; ++round) {
        const QList<QJsonObject> entries = LotteryPanelViewController::arrangementWithPrize(prize);
        places.insert(int(entries.indexOf(prize)));
    }
    EXPECT_GT(places.size(), 3);
}

// Text values are accepted, and minutes are not capped at two digits: 6001 s gives 100 minutes and
// 1 second.
TEST_F(ScreensTest, ARankRowShowsTheScoreWithMinutesAndSeconds) {
    const struct {
        QJsonObject row;
        const char* text;
    } cases[] = {
        {QJsonObject{{QStringLiteral("GameScoreAll"), 4500}, {QStringLiteral("GameTime"), 125}}, "4500 (02'05'')"},
        {QJsonObject{{QStringLiteral("GameScoreAll"), QStringLiteral("300")}, {QStringLiteral("GameTime"), QStringLiteral("59")}}, "300 (00'59'')"},
        {QJsonObject{{QStringLiteral("GameScoreAll"), 12000}, {QStringLiteral("GameTime"), 6001}}, "12000 (100'01'')"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LotteryRankListViewController::scoreText(c.row), QString::fromUtf8(c.text));
    }
}

TEST_F(ScreensTest, TheBoardLaysOutNineBoxesAndItsButtons) {
    ui::NavigationController* nav = openLottery(true);
    auto* board = qobject_cast<LotteryPanelViewController*>(nav->topViewController());
    ASSERT_TRUE(board);
    const QList<PrizeBoxView*> boxes = board->boxArray();
    ASSERT_EQ(boxes.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(boxes[i]->tag(), i);
        // Boxes are 90 points square on a 100-point pitch starting at 15. For example, box 5 (row
        // 1, column 2) sits at x 215, y 115.
        EXPECT_EQ(boxes[i]->frame(), QRectF(15 + 100 * (i % 3), 15 + 100 * (i / 3), 90, 90));
        EXPECT_FALSE(boxes[i]->isOpen());
    }
    EXPECT_EQ(board->messageLabel()->frame(), QRectF(0, 335, 320, 25));
    EXPECT_EQ(board->messageLabel()->text(), QStringLiteral("您还有0次抽奖机会"));
    // The detail button sits 5 points below the more-chance button.
    EXPECT_EQ(board->detailButton()->frame().y(), board->moreChanceButton()->frame().bottom() + 5);
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("lottery"), QStringLiteral("prize_board")));

    // The rules picture over everything, closed by a tap.
    tap(board->detailButton());
    HUDView* hud = nullptr;
    for (ui::View* v : window->subviews()) {
        if (auto* h = qobject_cast<HUDView*>(v)) hud = h;
    }
    ASSERT_TRUE(hud);
    // This passes when there is no close button or when it is hidden.
    EXPECT_FALSE(hud->closeButton() && !hud->closeButton()->isHidden());
    auto* picture = qobject_cast<ui::ImageView*>(hud->contentView());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image(), ui::Image::named(QStringLiteral("game_lottery_description.png")));
    QPointer<HUDView> watched(hud);
    // A tap anywhere, here at (5,5), closes the HUD. watched turns null if the HUD was deleted,
    // and the HUD also counts as gone once it has no superview.
    window->tap(QPointF(5, 5));
    advance(500);
    testsupport::waitUntil([&] { return watched.isNull() || !watched->superview(); }, 1000);
    EXPECT_TRUE(watched.isNull() || !watched->superview());

    // The quit button dismisses the whole lottery and clears didAppearLottery.
    tap(board->quitButton());
    advance(100);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(LotteryCenter::instance().didAppearLottery());
}

}  // namespace

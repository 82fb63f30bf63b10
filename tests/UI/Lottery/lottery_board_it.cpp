// The prize board against the stand-in portal: a round from the draw request to the pick, the thanks
// cases, the last chance, a portal out of reach, and the prize panel's tools.
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <gtest/gtest.h>

#include "Lottery/GameResult.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Media/Pasteboard.h"
#include "Platform/Media/PhotoAlbum.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Service/ApiRequests.h"
#include "UI/Lottery/GameHomeViewController.h"
#include "UI/Lottery/LotteryPanelViewController.h"
#include "UI/Lottery/LotteryPrizeConfirmViewController.h"
#include "UI/Lottery/LotteryScreensFixture.h"
#include "support/PortalSim.h"
#include "support/ScreenCheck.h"

namespace {

using testsupport::PortalSim;

const QString kDraw = QStringLiteral("GetResult.ashx");

int idOf(const QJsonObject& entry) { return entry.value(QStringLiteral("PrizeClientID")).toInt(); }

class BoardIt : public lotterytest::LotteryScreensTest {
protected:
    void SetUp() override {
        LotteryScreensTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        media::PhotoAlbum::setAlbumPath(home() + QStringLiteral("/album"));
    }
    void TearDown() override {
        dismissAlerts();
        media::PhotoAlbum::setAlbumPath(QString());
        LotteryScreensTest::TearDown();
    }

    // The same chances on both sides, and the prize the portal draws (-1: none).
    void setUpPlayer(int chances, std::optional<int> prize, int drawStatus = 1) {
        QJsonObject state{{QStringLiteral("lotteryPlayer"), QJsonObject{{QStringLiteral("LotteryChanceCount"), chances}}},
                          {QStringLiteral("lotteryDrawStatus"), drawStatus}};
        if (prize) state.insert(QStringLiteral("lotteryPrize"), *prize);
        sim.setState(state);
        givePlayer(chances, QStringLiteral("张三"), QStringLiteral("13800138000"));
    }
    LotteryPanelViewController* openBoard() {
        ui::NavigationController* nav = openLottery();
        return nav ? qobject_cast<LotteryPanelViewController*>(nav->viewControllers().value(0)) : nullptr;
    }
    QJsonArray draws(const QString& type) {
        QJsonArray out;
        for (const auto& v : sim.requestsTo(kDraw)) {
            if (PortalSim::fieldValue(v.toObject(), QStringLiteral("type")) == type) out.append(v);
        }
        return out;
    }
    // Opens the board and waits until the boxes have shut, flown and can be picked.
    LotteryPanelViewController* readyBoard() {
        LotteryPanelViewController* b = openBoard();
        if (!b || !waitFor([&] { return !b->isLoading() && b->hasShownPrizes(); })) return nullptr;
        advance(LotteryPanelViewController::kRevealMs);
        runUntil([&] {
            const auto boxes = b->boxArray();
            return std::none_of(boxes.begin(), boxes.end(), [](PrizeBoxView* x) { return x->isFlying(); });
        });
        return b;
    }
    static bool onScreen(ui::View* panel, LotteryPanelViewController* b) {
        return panel && panel->superview() == b->view() && panel->alpha() > 0;
    }

    PortalSim sim;
};

TEST_F(BoardIt, ARoundDrawsRevealsShufflesAndOpensThePickedBoxWithThePrize) {
    setUpPlayer(2, 3);
    LotteryPanelViewController* b = openBoard();
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isLoading());
    EXPECT_TRUE(busyShown());
    EXPECT_FALSE(b->view()->isUserInteractionEnabled()) << "the board is locked while it draws";
    EXPECT_EQ(b->messageLabel()->text(), QStringLiteral("您还有2次抽奖机会"));

    ASSERT_TRUE(waitFor([&] { return !b->isLoading(); }));
    const QJsonArray sent = sim.requestsTo(kDraw);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(PortalSim::fieldNames(sent[0].toObject()), (QStringList{QStringLiteral("DeviceGUID"), QStringLiteral("type")}));
    EXPECT_EQ(PortalSim::fieldValue(sent[0].toObject(), QStringLiteral("DeviceGUID")), deviceUniqueIdentifier());
    EXPECT_EQ(PortalSim::fieldValue(sent[0].toObject(), QStringLiteral("type")), QStringLiteral("0"));
    EXPECT_FALSE(busyShown());
    EXPECT_TRUE(b->view()->isUserInteractionEnabled());

    // The reveal: the drawn prize, two other prizes and six thanks, each box showing its entry.
    ASSERT_TRUE(b->currentPrize());
    EXPECT_EQ(idOf(*b->currentPrize()), 3);
    const QString code = b->currentPrize()->value(QStringLiteral("ExchangeCode")).toString();
    EXPECT_TRUE(b->hasShownPrizes());
    QList<int> ids;
    for (const QJsonObject& e : b->orginalPrizesArray()) ids << idOf(e);
    ASSERT_EQ(ids.size(), 9);
    EXPECT_EQ(ids.count(3), 1);
    EXPECT_EQ(ids.count(0), 6);
    QList<int> others;
    for (int id : ids) {
        if (id != 0 && id != 3) others << id;
    }
    ASSERT_EQ(others.size(), 2);
    EXPECT_NE(others[0], others[1]);
    for (int id : others) EXPECT_TRUE(id >= 1 && id <= 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(b->boxArray()[i]->isOpen());
        EXPECT_EQ(b->boxArray()[i]->prizeDictionary(), b->orginalPrizesArray()[i]);
    }

    // Two seconds later the boxes shut and fly for three seconds.
    advance(LotteryPanelViewController::kRevealMs);
    EXPECT_FALSE(b->hasShownPrizes());
    EXPECT_TRUE(b->isReadyLottery());
    for (PrizeBoxView* box : b->boxArray()) {
        EXPECT_FALSE(box->isOpen());
        EXPECT_TRUE(box->isFlying());
    }
    advance(3100);
    for (PrizeBoxView* box : b->boxArray()) {
        EXPECT_FALSE(box->isFlying());
        EXPECT_TRUE(box->isUserInteractionEnabled());
    }

    // Whichever box is picked opens with the drawn prize; one chance is spent with the portal.
    PrizeBoxView* picked = b->boxArray()[7];
    tap(picked);
    EXPECT_TRUE(picked->isOpen());
    EXPECT_EQ(idOf(*picked->prizeDictionary()), 3);
    EXPECT_EQ(LotteryCenter::chanceCount(), 1);
    EXPECT_EQ(b->messageLabel()->text(), QStringLiteral("您还有1次抽奖机会"));
    EXPECT_EQ(b->lastPrizeBox(), picked);
    advance(400);
    EXPECT_EQ(picked->boxImageView()->displayedImage(), ui::Image::named(QStringLiteral("prize_top-up100.png")));
    EXPECT_TRUE(onScreen(b->prizeView(), b));
    EXPECT_EQ(b->prizeView()->alpha(), 1.0);
    EXPECT_EQ(b->prizeImageView()->image(), ui::Image::named(QStringLiteral("prize_top-up100_big@2x.png")));
    EXPECT_EQ(b->seriesLabel()->text(), QStringLiteral("兑换码：") + code);
    EXPECT_FALSE(b->fillWinnerButton()->isHidden());
    EXPECT_TRUE(b->prizeAgainButton()->isHidden());
    EXPECT_EQ(b->againImageName(), QStringLiteral("game_button_lottery_again.png"));
    ASSERT_TRUE(waitFor([&] { return draws(QStringLiteral("1")).size() == 1; }));
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("lottery"), QStringLiteral("prize_board_won")));
}

TEST_F(BoardIt, WithoutAPrizeThePickShowsThanksAndTheChancesComeFromTheReply) {
    const struct {
        const char* name;
        std::optional<int> prize;
        int status;
    } cases[] = {{"successful draw without prize", -1, 1}, {"unsuccessful draw", 5, 0}};
    int spent = 0;   // the portal remembers the chances spent by earlier cases
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUpPlayer(2 + spent, c.prize, c.status);
        LotteryCenter::setChanceCount(5);   // the reply's count wins
        LotteryPanelViewController* b = readyBoard();
        ASSERT_TRUE(b);
        EXPECT_FALSE(b->currentPrize().has_value());
        EXPECT_EQ(LotteryCenter::chanceCount(), 2);
        QList<int> ids;
        for (const QJsonObject& e : b->orginalPrizesArray()) ids << idOf(e);
        EXPECT_EQ(ids.count(0), 6);
        QList<int> prizes;
        for (int id : ids) {
            if (id != 0) prizes << id;
        }
        ASSERT_EQ(prizes.size(), 3);
        std::sort(prizes.begin(), prizes.end());
        EXPECT_EQ(std::unique(prizes.begin(), prizes.end()), prizes.end()) << "three distinct prizes";
        for (int id : prizes) EXPECT_TRUE(id >= 1 && id <= 9);

        tap(b->boxArray()[0]);
        ASSERT_TRUE(waitFor([&] { return draws(QStringLiteral("1")).size() == 1; }));
        ++spent;
        advance(400);
        EXPECT_EQ(b->boxArray()[0]->boxImageView()->displayedImage(), ui::Image::named(QStringLiteral("prize_thanks.png")));
        EXPECT_TRUE(onScreen(b->thanksView(), b));
        EXPECT_FALSE(onScreen(b->prizeView(), b));
        EXPECT_EQ(b->thanksLabel()->text(), QStringLiteral("谢谢参与"));
        EXPECT_EQ(b->thanksAgainButton()->currentBackgroundImage(),
                  ui::Image::named(QStringLiteral("game_button_lottery_again.png")));

        // Again: the panel fades and the next round draws.
        sim.clearLog();
        tap(b->thanksAgainButton());
        advance(300);
        EXPECT_FALSE(b->thanksView()->superview());
        ASSERT_TRUE(waitFor([&] { return draws(QStringLiteral("0")).size() == 1 && !b->isLoading(); }));
        sim.clearLog();
        LotteryCenter::disappearLottery();
        advance(100);
    }
}

TEST_F(BoardIt, PrizeIdsOutsideTheTableShowThanksPicturesButKeepTheWholePool) {
    for (int id : {0, 12}) {
        SCOPED_TRACE(id);
        setUpPlayer(3, id);
        LotteryPanelViewController* b = readyBoard();
        ASSERT_TRUE(b);
        int others = 0;
        for (const QJsonObject& e : b->orginalPrizesArray()) {
            if (idOf(e) >= 1 && idOf(e) <= 9) ++others;
        }
        EXPECT_EQ(others, 2);
        tap(b->boxArray()[4]);
        advance(400);
        EXPECT_EQ(b->boxArray()[4]->boxImageView()->displayedImage(), ui::Image::named(QStringLiteral("prize_thanks.png")));
        EXPECT_TRUE(onScreen(b->prizeView(), b)) << "a prize object still shows the prize panel";
        EXPECT_EQ(b->prizeImageView()->image(), ui::Image::named(QStringLiteral("prize_thanks_big@2x.png")));
        LotteryCenter::disappearLottery();
        advance(100);
    }
}

TEST_F(BoardIt, TheLastChanceLeadsToTheGame) {
    setUpPlayer(1, -1);
    LotteryPanelViewController* b = readyBoard();
    ASSERT_TRUE(b);
    tap(b->boxArray()[2]);
    advance(300);
    EXPECT_EQ(LotteryCenter::chanceCount(), 0);
    EXPECT_EQ(b->againImageName(), QStringLiteral("game_button_play_again.png"));
    EXPECT_EQ(b->thanksAgainButton()->currentBackgroundImage(), ui::Image::named(QStringLiteral("game_button_play_again.png")));
    sim.clearLog();
    tap(b->thanksAgainButton());
    ASSERT_TRUE(runUntil([&] { return qobject_cast<GameHomeViewController*>(lotteryStack()->topViewController()); }));
    EXPECT_TRUE(b->view()->isUserInteractionEnabled());
    EXPECT_TRUE(draws(QStringLiteral("0")).isEmpty());
}

TEST_F(BoardIt, WithNoChanceTheBoardDrawsNothingAndATapSaysSo) {
    setUpPlayer(0, 4);
    LotteryPanelViewController* b = openBoard();
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->isLoading());
    testsupport::spinFor(200);
    EXPECT_TRUE(sim.requestsTo(kDraw).isEmpty());
    tap(b->boxArray()[0]);
    advance(300);
    EXPECT_TRUE(onScreen(b->thanksView(), b));
    EXPECT_EQ(b->thanksLabel()->text(), QStringLiteral("您的抽奖机会已用完，玩贪吃蛇可以赢得更多机会"));
    EXPECT_EQ(b->thanksAgainButton()->currentBackgroundImage(), ui::Image::named(QStringLiteral("game_button_play_again.png")));
    EXPECT_FALSE(b->boxArray()[0]->isOpen());
}

TEST_F(BoardIt, TapsWhileDrawingOrRevealingOrReadyWithoutChancesDoNothing) {
    setUpPlayer(2, 6);
    sim.setFault(QJsonObject{{QStringLiteral("path"), kDraw}, {QStringLiteral("delayMs"), 400}, {QStringLiteral("count"), 1}});
    LotteryPanelViewController* b = openBoard();
    ASSERT_TRUE(b && b->isLoading());
    tap(b->boxArray()[1]);
    EXPECT_FALSE(b->boxArray()[1]->isOpen());

    ASSERT_TRUE(waitFor([&] { return b->hasShownPrizes(); }));
    const auto before = b->boxArray()[1]->prizeDictionary();
    tap(b->boxArray()[1]);
    EXPECT_EQ(b->boxArray()[1]->prizeDictionary(), before);
    EXPECT_EQ(LotteryCenter::chanceCount(), 2);
    EXPECT_FALSE(b->thanksView()->superview());
    EXPECT_FALSE(b->prizeView()->superview());

    advance(LotteryPanelViewController::kRevealMs + 3100);
    ASSERT_TRUE(b->isReadyLottery());
    LotteryCenter::setChanceCount(0);
    tap(b->boxArray()[1]);
    EXPECT_FALSE(b->boxArray()[1]->isOpen());
    EXPECT_FALSE(b->thanksView()->superview());
    EXPECT_TRUE(draws(QStringLiteral("1")).isEmpty());
}

TEST_F(BoardIt, AnUnreachablePortalIsAskedThreeTimesThenATapTriesAgain) {
    setUpPlayer(2, 8);
    sim.setFault(QJsonObject{{QStringLiteral("path"), kDraw}, {QStringLiteral("errorStatus"), 500}, {QStringLiteral("count"), 3}});
    LotteryPanelViewController* b = openBoard();
    ASSERT_TRUE(b);
    ASSERT_TRUE(waitFor([&] { return !b->isLoading() && !busyShown(); }));
    EXPECT_EQ(sim.requestsTo(kDraw).size(), LotteryPanelViewController::kDrawAttempts);
    EXPECT_TRUE(toastShown(QStringLiteral("亲，没有网络链接哟...")));
    EXPECT_TRUE(b->view()->isUserInteractionEnabled());
    EXPECT_FALSE(b->hasShownPrizes());

    tap(b->boxArray()[3]);
    EXPECT_TRUE(b->isLoading());
    ASSERT_TRUE(waitFor([&] { return b->hasShownPrizes(); }));
    EXPECT_EQ(idOf(*b->currentPrize()), 8);
}

// A draw reply that carries no count leaves the player's chances alone; a body that is not JSON is a
// failed draw. A count the reply carries shows on the board's label at once.
TEST_F(BoardIt, OnlyACountTheDrawReplyCarriesReplacesTheChances) {
    const QString chancesText = QStringLiteral("您还有%1次抽奖机会");
    struct Case {
        const char* name;
        QJsonValue reply;     // answered to draws (absent: the sim's own)
        bool malformed;
        int chancesAfter;
    };
    const Case cases[] = {
        {"no count", QJsonObject{{"status", 1}, {"data", QJsonObject{{"Pct", "0.5"}, {"Prize", QJsonObject{{"PrizeClientID", 2}}}}}}, false, 5},
        {"unsuccessful, no data", QJsonObject{{"status", 0}}, false, 5},
        {"count as text", QJsonObject{{"status", 1}, {"data", QJsonObject{{"LotteryChanceCount", "4"}}}}, false, 4},
        {"not JSON", QJsonValue(), true, 5},
        {"the sim's own count", QJsonValue(), false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpPlayer(2, 3);
        LotteryCenter::setChanceCount(5);
        sim.setState(QJsonObject{{"lotteryDrawReply", c.reply.isObject() ? c.reply : QJsonValue(QJsonValue::Null)}});
        if (c.malformed)
            sim.setFault(QJsonObject{{"path", kDraw}, {"malformedBody", true}, {"count", LotteryPanelViewController::kDrawAttempts}});
        LotteryPanelViewController* b = openBoard();
        ASSERT_TRUE(b);
        ASSERT_TRUE(waitFor([&] { return !b->isLoading() && !busyShown(); }));
        EXPECT_EQ(LotteryCenter::chanceCount(), c.chancesAfter);
        EXPECT_EQ(b->messageLabel()->text(), chancesText.arg(c.chancesAfter));
        if (c.malformed) {
            EXPECT_EQ(draws(QStringLiteral("0")).size(), LotteryPanelViewController::kDrawAttempts);
            EXPECT_FALSE(b->hasShownPrizes()) << "an unreadable reply is no draw";
            EXPECT_TRUE(toastShown(QStringLiteral("亲，没有网络链接哟...")));
        }
        sim.clearFaults();
        sim.clearLog();
        LotteryCenter::disappearLottery();
        advance(100);
    }
}

TEST_F(BoardIt, TheNextDrawWaitsForTheAnswerToTheSpend) {
    setUpPlayer(3, -1);
    LotteryPanelViewController* b = readyBoard();
    ASSERT_TRUE(b);
    sim.clearLog();
    sim.setFault(QJsonObject{{"path", kDraw}, {"delayMs", 800}, {"count", 1}});
    tap(b->boxArray()[4]);
    advance(300);
    ASSERT_TRUE(onScreen(b->thanksView(), b));
    tap(b->thanksAgainButton());
    advance(300);
    ASSERT_TRUE(waitFor([&] { return draws(QStringLiteral("1")).size() == 1; }));
    EXPECT_TRUE(b->isLoading());
    testsupport::spinFor(300);
    EXPECT_TRUE(draws(QStringLiteral("0")).isEmpty()) << "the draw must not overtake the spend";
    ASSERT_TRUE(waitFor([&] { return draws(QStringLiteral("0")).size() == 1 && !b->isLoading(); }));
    const QJsonArray log = sim.requestsTo(kDraw);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(PortalSim::fieldValue(log.at(0).toObject(), QStringLiteral("type")), QStringLiteral("1"));
    EXPECT_EQ(LotteryCenter::chanceCount(), 2) << "the portal counted the spend before the draw";
    EXPECT_EQ(b->messageLabel()->text(), QStringLiteral("您还有2次抽奖机会"));
}

TEST_F(BoardIt, AFailedSpendMakesNoDrawAndSaysSo) {
    setUpPlayer(3, -1);
    LotteryPanelViewController* b = readyBoard();
    ASSERT_TRUE(b);
    sim.clearLog();
    sim.setFault(QJsonObject{{"path", kDraw}, {"errorStatus", 500}, {"count", 1}});
    tap(b->boxArray()[4]);
    advance(300);
    ASSERT_TRUE(waitFor([&] { return draws(QStringLiteral("1")).size() == 1; }));
    testsupport::spinFor(300);
    tap(b->thanksAgainButton());
    advance(300);
    ASSERT_TRUE(waitFor([&] { return !b->isLoading() && !busyShown(); }));
    testsupport::spinFor(200);
    EXPECT_TRUE(draws(QStringLiteral("0")).isEmpty());
    EXPECT_TRUE(toastShown(QStringLiteral("亲，没有网络链接哟...")));
    EXPECT_TRUE(b->view()->isUserInteractionEnabled());
    EXPECT_FALSE(b->hasShownPrizes());
    // A tap asks the portal again, whose count settles the spend (the sim had taken it; only its answer
    // was lost).
    tap(b->boxArray()[0]);
    ASSERT_TRUE(waitFor([&] { return b->hasShownPrizes() && !b->isLoading(); }));
    EXPECT_EQ(draws(QStringLiteral("0")).size(), 1);
    EXPECT_EQ(LotteryCenter::chanceCount(), 2);
}

// The button with a title anywhere under a view.
ui::Button* buttonTitled(ui::View* root, const QString& title) {
    for (ui::View* v : root->subviews()) {
        if (auto* button = qobject_cast<ui::Button*>(v); button && button->currentTitle() == title) return button;
        if (ui::Button* found = buttonTitled(v, title)) return found;
    }
    return nullptr;
}

// A game that ended after `foods` foods, as the game reports it.
std::shared_ptr<GameResult> gameOfFoods(int foods) {
    auto result = GameResult::resultWithScore(0);
    for (int food = 0; food < foods; ++food) {
        result->score += 100;
        result->count = GameResult::updateCountWithCount(result->count);
    }
    result->strStartTime = QStringLiteral("2013-11-20 10:00:00");
    result->strEndTime = QStringLiteral("2013-11-20 10:04:00");
    return result;
}

// End to end against the portal: a finished game earns chances that the portal keeps, and the board
// draws with them until they are spent.
TEST_F(BoardIt, ChancesEarnedInAGameAreDrawnWith) {
    setUpPlayer(0, -1);
    const auto result = gameOfFoods(23);
    ASSERT_EQ(result->convertToChance(), 2);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(LotteryCenter::kGameOverNotification), result);
    ASSERT_TRUE(waitFor([] { return !LotteryCenter::instance().isCommitting(); }));
    ASSERT_EQ(LotteryCenter::chanceCount(), 2) << "the portal kept the two chances the game earned";

    LotteryPanelViewController* b = readyBoard();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->messageLabel()->text(), QStringLiteral("您还有2次抽奖机会"));
    for (int left = 1; left >= 0; --left) {
        SCOPED_TRACE(left);
        sim.clearLog();
        tap(b->boxArray()[left]);
        advance(300);
        ASSERT_TRUE(onScreen(b->thanksView(), b));
        ASSERT_TRUE(waitFor([&] { return draws(QStringLiteral("1")).size() == 1; }));
        testsupport::spinFor(200);
        EXPECT_EQ(LotteryCenter::chanceCount(), left);
        tap(b->thanksAgainButton());
        advance(300);
        if (left > 0) {
            ASSERT_TRUE(waitFor([&] { return draws(QStringLiteral("0")).size() == 1 && !b->isLoading(); }));
            EXPECT_EQ(LotteryCenter::chanceCount(), left) << "the portal's count after the spend";
            advance(LotteryPanelViewController::kRevealMs);
            runUntil([&] {
                const auto boxes = b->boxArray();
                return std::none_of(boxes.begin(), boxes.end(), [](PrizeBoxView* x) { return x->isFlying(); });
            });
        }
    }
    // No chance left: the player is sent to the game for more.
    ASSERT_TRUE(runUntil([&] { return qobject_cast<GameHomeViewController*>(lotteryStack()->topViewController()); }));
}

// The portal's answer to a game can come after the player is back at the board: the board on screen
// shows the chances it brings and starts a round with them.
TEST_F(BoardIt, ChancesThePortalConfirmsAfterTheBoardShowsStartARound) {
    setUpPlayer(0, -1);
    LotteryPanelViewController* b = openBoard();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->messageLabel()->text(), QStringLiteral("您还有0次抽奖机会"));
    // To the game for more chances; the game ends with a chance earned, and the portal is slow to answer.
    tap(b->moreChanceButton());
    ASSERT_TRUE(runUntil([&] { return qobject_cast<GameHomeViewController*>(lotteryStack()->topViewController()); }));
    auto* game = qobject_cast<GameHomeViewController*>(lotteryStack()->topViewController());
    sim.setFault(QJsonObject{{"path", "PlayerRelate.ashx"}, {"delayMs", 3000}, {"count", 1}});
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(LotteryCenter::kGameOverNotification),
                                                       gameOfFoods(10));
    ASSERT_TRUE(waitFor([] { return LotteryCenter::instance().isCommitting(); }));

    // The game-over panel's way back to the board, before the portal has answered.
    ui::View* panel = game->gamePasueView();
    ASSERT_TRUE(panel && panel->superview() == game->view()) << "the game-over panel shows";
    ui::Button* toBoard = buttonTitled(panel, QStringLiteral("去抽奖"));
    ASSERT_TRUE(toBoard);
    tap(toBoard);
    ASSERT_TRUE(runUntil([&] { return lotteryStack()->topViewController() == b; }));
    ASSERT_TRUE(LotteryCenter::instance().isCommitting()) << "the portal answered before the board showed";
    EXPECT_EQ(b->messageLabel()->text(), QStringLiteral("您还有0次抽奖机会"));
    EXPECT_TRUE(draws(QStringLiteral("0")).isEmpty());

    // The clock stands meanwhile: the answer comes late in real time, not past the request's time-out.
    ASSERT_TRUE(testsupport::waitUntil([] { return !LotteryCenter::instance().isCommitting(); }, 30000));
    EXPECT_EQ(b->messageLabel()->text(), QStringLiteral("您还有1次抽奖机会"));
    ASSERT_TRUE(waitFor([&] { return draws(QStringLiteral("0")).size() == 1 && !b->isLoading() && b->hasShownPrizes(); }));
    EXPECT_EQ(LotteryCenter::chanceCount(), 1);
}

TEST_F(BoardIt, BoxesCloseWithoutFlyingUnderAnotherScreenAndTheWaitingPrizeIsShownAgain) {
    setUpPlayer(2, 2);
    LotteryPanelViewController* b = openBoard();
    ASSERT_TRUE(b);
    ASSERT_TRUE(waitFor([&] { return b->hasShownPrizes(); }));
    auto* cover = new ui::ViewController();
    lotteryStack()->pushViewController(cover, false);
    advance(LotteryPanelViewController::kRevealMs);
    EXPECT_TRUE(b->isReadyLottery());
    for (PrizeBoxView* box : b->boxArray()) {
        EXPECT_FALSE(box->isOpen());
        EXPECT_FALSE(box->isFlying());
    }

    lotteryStack()->popViewController(false);
    advance(100);
    EXPECT_EQ(sim.requestsTo(kDraw).size(), 1) << "the waiting prize is shown without a new draw";
    EXPECT_TRUE(b->hasShownPrizes());
    EXPECT_EQ(idOf(*b->currentPrize()), 2);
    EXPECT_TRUE(std::any_of(b->orginalPrizesArray().begin(), b->orginalPrizesArray().end(),
                            [](const QJsonObject& e) { return idOf(e) == 2; }));
    advance(LotteryPanelViewController::kRevealMs);
    EXPECT_TRUE(b->boxArray()[0]->isFlying());
}

TEST_F(BoardIt, ThePrizePanelCopiesTheCodeAndSavesTheScreen) {
    setUpPlayer(2, 1);
    LotteryPanelViewController* b = readyBoard();
    ASSERT_TRUE(b);
    tap(b->boxArray()[5]);
    advance(300);
    const QString code = b->currentPrize()->value(QStringLiteral("ExchangeCode")).toString();
    ASSERT_FALSE(code.isEmpty());

    media::Pasteboard::generalPasteboard().setString(QStringLiteral("before"));
    tap(b->copyButton());
    EXPECT_EQ(media::Pasteboard::generalPasteboard().string(), code);
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), QStringLiteral("Yoquel游戏中心"));
    EXPECT_EQ(topAlert()->message(), QStringLiteral("兑换码已复制到剪贴板"));
    EXPECT_EQ(topAlert()->buttonTitleAtIndex(0), QStringLiteral("确定"));
    dismissAlerts();

    tap(b->screenshotButton());
    EXPECT_TRUE(busyShown());
    ASSERT_TRUE(waitFor([&] { return topAlert() != nullptr; }));
    EXPECT_EQ(topAlert()->message(), QStringLiteral("截图已保存到相册"));
    EXPECT_FALSE(busyShown());
    const QStringList files = QDir(media::PhotoAlbum::albumPath()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QImage saved(QDir(media::PhotoAlbum::albumPath()).filePath(files.first()));
    EXPECT_EQ(saved.size(), ui::Window::mainScreenSize().toSize()) << "one pixel per point";
}

TEST_F(BoardIt, SavingIntoAnUnwritableAlbumOnlyHidesTheBusyPanel) {
    setUpPlayer(2, 1);
    LotteryPanelViewController* b = readyBoard();
    ASSERT_TRUE(b);
    tap(b->boxArray()[5]);
    advance(300);
    QFile blocker(home() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    media::PhotoAlbum::setAlbumPath(home() + QStringLiteral("/blocked/album"));
    tap(b->screenshotButton());
    ASSERT_TRUE(waitFor([&] { return !busyShown(); }));
    testsupport::spinFor(100);
    EXPECT_FALSE(topAlert());
}

TEST_F(BoardIt, AClaimSendsTheExchangeCodeAndHidesTheClaimButton) {
    setUpPlayer(2, 4);
    LotteryPanelViewController* b = readyBoard();
    ASSERT_TRUE(b);
    tap(b->boxArray()[8]);
    advance(300);
    const QString code = b->currentPrize()->value(QStringLiteral("ExchangeCode")).toString();

    tap(b->fillWinnerButton());
    auto* form = qobject_cast<LotteryPrizeConfirmViewController*>(lotteryStack()->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->exchangeCode(), code);
    EXPECT_FALSE(b->prizeAgainButton()->isHidden()) << "the player may go on without claiming";
    advance(300);
    EXPECT_EQ(form->usernameTextField()->text(), QStringLiteral("张三"));
    EXPECT_EQ(form->contactTextField()->text(), QStringLiteral("13800138000"));
    form->contactTextField()->setText(QStringLiteral("12345"));
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("lottery"), QStringLiteral("prize_claim_form")));

    tap(form->okButton());
    EXPECT_TRUE(busyShown());
    ASSERT_TRUE(waitFor([&] { return topAlert() != nullptr; }));
    EXPECT_EQ(topAlert()->message(), QStringLiteral("提交成功"));
    EXPECT_FALSE(busyShown());
    const QJsonArray claims = sim.requestsTo(QStringLiteral("PrizeComfirm.ashx"));
    ASSERT_EQ(claims.size(), 1);
    const QJsonObject claim = claims[0].toObject();
    EXPECT_EQ(PortalSim::fieldNames(claim), QStringList{QStringLiteral("info")});
    EXPECT_TRUE(claim.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Content-Type")).toString().startsWith(
        QStringLiteral("application/x-www-form-urlencoded")));
    const QJsonObject info = QJsonDocument::fromJson(PortalSim::fieldValue(claim, QStringLiteral("info")).toUtf8()).object();
    EXPECT_EQ(info.value(QStringLiteral("ExchangeCode")).toString(), code);
    EXPECT_EQ(info.value(QStringLiteral("PlayerName")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(info.value(QStringLiteral("PhoneNo")).toString(), QStringLiteral("12345"));
    EXPECT_EQ(info.value(QStringLiteral("QQ")).toString(), QStringLiteral("12345"));
    EXPECT_EQ(info.value(QStringLiteral("DeviceGUID")).toString(), deviceUniqueIdentifier());
    EXPECT_FALSE(info.value(QStringLiteral("Partners")).toString().isEmpty());

    EXPECT_EQ(LotteryCenter::playerContact(), QStringLiteral("12345"));
    EXPECT_TRUE(b->fillWinnerButton()->isHidden());
    ASSERT_TRUE(runUntil([&] { return lotteryStack()->topViewController() == b; }));
    EXPECT_TRUE(onScreen(b->prizeView(), b)) << "the prize panel waits for the again button";
    EXPECT_EQ(draws(QStringLiteral("0")).size(), 1);
}

TEST_F(BoardIt, ARefusedClaimShowsThePortalsTextAndKeepsTheForm) {
    setUpPlayer(2, 4);
    // A claim form opens from a drawn prize: the draw, and the busy panel in front of every screen, are over.
    LotteryPanelViewController* b = openBoard();
    ASSERT_TRUE(b);
    ASSERT_TRUE(waitFor([&] { return !b->isLoading(); }));
    auto* form = new LotteryPrizeConfirmViewController();
    form->setExchangeCode(QString());
    lotteryStack()->pushViewController(form, false);
    advance(300);
    form->contactTextField()->setText(QStringLiteral("1234567"));
    tap(form->okButton());
    ASSERT_TRUE(waitFor([&] { return topAlert() != nullptr; }));
    EXPECT_EQ(topAlert()->message(), QStringLiteral("兑换码无效"));
    EXPECT_FALSE(busyShown());
    advance(500);
    EXPECT_EQ(lotteryStack()->topViewController(), form);
}

}  // namespace

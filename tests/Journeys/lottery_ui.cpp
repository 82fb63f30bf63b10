// Journey: the lottery. A player without chances opens the lottery from the home tab's button, is sent
// to the snake game, plays it with swipes until the game earns a chance, takes that chance back to the
// prize board and draws with it.
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <cstdlib>

#include "App/AppDelegate.h"
#include "App/MasterViewController.h"
#include "Game/GameMenuScene.h"
#include "Game/SnakeNode.h"
#include "Game/TestTouchLayer.h"
#include "Lottery/LotteryCenter.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/ScrollView.h"
#include "UI/Lottery/GameHomeViewController.h"
#include "UI/Lottery/GuideBannerViewController.h"
#include "UI/Lottery/LotteryPanelViewController.h"
#include "UI/Lottery/PrizeBoxView.h"
#include "support/JourneyFixture.h"

namespace {

using journey::Match;
using testsupport::PortalSim;

// The game's frame: the engine draws 60 frames a second.
constexpr int kFrameMs = 17;

QPoint step(int direction) {
    switch (direction) {
        case SnakeNode::Up: return {0, 1};
        case SnakeNode::Left: return {-1, 0};
        case SnakeNode::Down: return {0, -1};
        default: return {1, 0};
    }
}

class LotteryJourney : public journey::JourneyTest {
protected:
    void TearDown() override {
        platform::Scheduler::shared().useManualClock(false);
        JourneyTest::TearDown();
    }

    ui::NavigationController* lotteryStack() const { return presentedStack(); }
    template <class T>
    T* lotteryScreen() const {
        return presentedScreen<T>();
    }
    // A visible button inside a view that shows a text (a panel's picture button).
    ui::Button* buttonBeside(const QString& text) const {
        const std::optional<journey::SeenText> seen = findText(text);
        ui::View* panel = seen ? seen->view->superview() : nullptr;
        if (!panel) return nullptr;
        for (ui::View* v : visibleViews()) {
            auto* button = qobject_cast<ui::Button*>(v);
            if (button && button->isDescendantOfView(panel)) return button;
        }
        return nullptr;
    }
    ui::Button* visibleButtonTagged(int tag) const {
        for (ui::View* v : visibleViews()) {
            auto* button = qobject_cast<ui::Button*>(v);
            if (button && button->tag() == tag) return button;
        }
        return nullptr;
    }
    QString chancesText(int n) const { return QStringLiteral("您还有%1次抽奖机会").arg(n); }
    static QJsonArray requestsOfType(const PortalSim& portal, const QString& endpoint, const QString& type) {
        QJsonArray out;
        for (const QJsonValue& v : portal.requestsTo(endpoint)) {
            const QJsonObject entry = v.toObject();
            QString value = PortalSim::fieldValue(entry, QStringLiteral("type"));
            for (const QJsonValue& q : entry.value(QStringLiteral("query")).toArray()) {
                if (q.toObject().value(QStringLiteral("name")).toString() == QLatin1String("type"))
                    value = q.toObject().value(QStringLiteral("value")).toString();
            }
            if (value == type) out.append(entry);
        }
        return out;
    }

    // ---- the game, as the player sees it: the engine's board drawn in the game's view
    static std::shared_ptr<TestTouchLayer> board() { return GameMenuScene::scene()->testGameLayer(); }
    // A point of the engine's window (y up) as a point of the phone's screen.
    static QPointF screenPoint(const QPointF& engine) {
        ui::View* view = GameHomeViewController::gameView();
        return view->convertPointToView(QPointF(engine.x(), view->bounds().height() - engine.y()), nullptr);
    }
    // A quick swipe across the middle of the screen; the game reads where the finger went down and up.
    void swipe(int direction) {
        const QPointF centre(160, 260);
        const QPointF way = QPointF(step(direction).x(), -step(direction).y()) * 90;
        press(centre - way / 2);
        moveTo(centre);
        release(centre + way / 2);
    }
    // Steps the game's clock one frame.
    static void frame() {
        platform::Scheduler::shared().advance(kFrameMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Where the head goes next: toward the food by the shortest way that keeps clear of the walls and of
    // the snake's own body, and leaves it room to move on. Cells are the snake's 12-point grid.
    int chooseDirection(const QPointF& target) const {
        const auto layer = board();
        const auto& nodes = layer->arraySnakeNodes();
        const QPointF origin = nodes.front()->position();
        const auto cellOf = [&](const QPointF& p) {
            return QPoint(int(std::lround((p.x() - origin.x()) / SnakeNode::kSize)),
                          int(std::lround((p.y() - origin.y()) / SnakeNode::kSize)));
        };
        // The play rectangle in cells, a cell short of each edge.
        const QRectF rect = layer->gameRect();
        const int minX = int(std::ceil((rect.left() + 2 * SnakeNode::kSize - origin.x()) / SnakeNode::kSize));
        const int maxX = int(std::floor((rect.right() - 2 * SnakeNode::kSize - origin.x()) / SnakeNode::kSize));
        const int minY = int(std::ceil((rect.top() + 2 * SnakeNode::kSize - origin.y()) / SnakeNode::kSize));
        const int maxY = int(std::floor((rect.bottom() - 2 * SnakeNode::kSize - origin.y()) / SnakeNode::kSize));
        QSet<quint64> body;
        const auto key = [](const QPoint& c) { return (quint64(quint32(c.x())) << 32) | quint32(c.y()); };
        for (std::size_t i = 0; i + 1 < nodes.size(); ++i) body.insert(key(cellOf(nodes[i]->position())));
        const auto free = [&](const QPoint& c) {
            return c.x() >= minX && c.x() <= maxX && c.y() >= minY && c.y() <= maxY && !body.contains(key(c));
        };
        // Room to move from a cell: the free cells reachable from it, counted up to a bound.
        const auto room = [&](const QPoint& start) {
            QSet<quint64> seen{key(start)};
            QList<QPoint> todo{start};
            while (!todo.isEmpty() && seen.size() < 200) {
                const QPoint c = todo.takeLast();
                for (int d = 0; d < 4; ++d) {
                    const QPoint n = c + step(d);
                    if (free(n) && !seen.contains(key(n))) {
                        seen.insert(key(n));
                        todo.append(n);
                    }
                }
            }
            return int(seen.size());
        };
        const QPoint goal = cellOf(target);
        const int moving = nodes.front()->directSnake();
        int best = layer->directSnake();
        int bestScore = std::numeric_limits<int>::max();
        for (int d = 0; d < 4; ++d) {
            if (d == (moving + 2) % 4) continue;  // no turning back into the body
            const QPoint next = step(d);
            if (!free(next)) continue;
            const bool roomy = room(next) >= int(nodes.size()) * 2;
            const int distance = std::abs(goal.x() - next.x()) + std::abs(goal.y() - next.y());
            const int score = distance + (roomy ? 0 : 10000) + (d == layer->directSnake() ? 0 : 1);
            if (score < bestScore) {
                bestScore = score;
                best = d;
            }
        }
        return best;
    }

    // Plays until the score reaches `score`, steering with swipes after every step of the snake; then
    // lets it run on into the wall. A picture is taken once half the score is there. Fails when the game
    // ends early or runs too long.
    ::testing::AssertionResult playUntil(std::int32_t score) {
        bool pictured = false;
        const auto layer = board();
        QPointF head = layer->arraySnakeNodes().front()->position();
        int swipes = 0;
        for (int frames = 0; frames < 40000; ++frames) {
            if (layer->gameStatue() == TestTouchLayer::kDead) {
                if (layer->getGameScore() >= score) return ::testing::AssertionSuccess() << swipes << " swipes";
                return ::testing::AssertionFailure() << "the snake died at score " << layer->getGameScore();
            }
            frame();
            const QPointF now = layer->arraySnakeNodes().front()->position();
            if (now == head) continue;
            head = now;
            if (!pictured && layer->getGameScore() >= score / 2) {
                pictured = true;
                EXPECT_TRUE(seeStep("playing"));
            }
            if (layer->getGameScore() >= score || !layer->food()) continue;  // straight on into the wall
            const int wanted = chooseDirection(layer->food()->position());
            if (wanted == layer->directSnake()) continue;
            swipe(wanted);
            ++swipes;
            if (layer->directSnake() != wanted)
                return ::testing::AssertionFailure() << "a swipe " << wanted << " did not turn the snake";
        }
        return ::testing::AssertionFailure() << "the game did not end; score " << layer->getGameScore();
    }
};

TEST_F(LotteryJourney, PlayTheSnakeForAChanceAndDrawWithIt) {
    // The player has spent every chance; the next draw gives a top-up card.
    sim.setState({{"lotteryPlayer", QJsonObject{{"LotteryChanceCount", 0}}}, {"lotteryPrize", 3}});
    ASSERT_TRUE(startClient());

    // The first start opens the lottery with its guide; half way onto its last page the board comes.
    ASSERT_TRUE(testsupport::waitUntil([&] { return lotteryScreen<GuideBannerViewController>() != nullptr; }, 10000));
    settle(500);
    EXPECT_TRUE(seeStep("guide"));
    for (int page = 0; page < GuideBannerViewController::kPageCount - 1 && lotteryScreen<GuideBannerViewController>(); ++page) {
        drag(QPointF(290, 240), QPointF(30, 240), 12, 16);
        settle(300);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return lotteryScreen<LotteryPanelViewController>() != nullptr; }, 10000))
        << describeScreen().toStdString();
    ASSERT_TRUE(waitForText(chancesText(0))) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep("board-no-chance"));

    // Leave it for the home tab.
    LotteryPanelViewController* firstBoard = lotteryScreen<LotteryPanelViewController>();
    ASSERT_TRUE(tapView(firstBoard->quitButton()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lotteryStack() == nullptr; }, 5000));
    ASSERT_TRUE(waitForText(QStringLiteral("新品推荐"))) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep("home"));

    // The lottery button stands at the right of the home tab's navigation bar.
    ui::Button* lotteryButton = buttonIn(QRectF(220, 20, 100, 44));
    ASSERT_TRUE(lotteryButton);
    ASSERT_TRUE(tapView(lotteryButton));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lotteryScreen<LotteryPanelViewController>() != nullptr; }, 5000));
    ASSERT_TRUE(waitForText(chancesText(0))) << describeScreen().toStdString();
    LotteryPanelViewController* panel = lotteryScreen<LotteryPanelViewController>();
    EXPECT_TRUE(requestsOfType(sim, QStringLiteral("GetResult.ashx"), QStringLiteral("0")).isEmpty())
        << "a draw went out without a chance";

    // A box without a chance says where chances come from; the button under it leads to the game.
    ASSERT_TRUE(tapView(panel->boxArray().value(4)));
    const QString noChance = QStringLiteral("您的抽奖机会已用完，玩贪吃蛇可以赢得更多机会");
    ASSERT_TRUE(waitForText(noChance)) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep("no-chance-left"));
    ui::Button* again = buttonBeside(noChance);
    ASSERT_TRUE(again);
    ASSERT_TRUE(tapView(again));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lotteryScreen<GameHomeViewController>() != nullptr; }, 5000));
    settle(600);
    EXPECT_TRUE(seeStep("game-home"));

    // Start: the home screen slides away and the game's first-run guide waits for a tap.
    ui::Button* start = visibleButtonTagged(100);
    ASSERT_TRUE(start);
    ASSERT_TRUE(tapView(start));
    GameHomeViewController* game = lotteryScreen<GameHomeViewController>();
    ASSERT_TRUE(testsupport::waitUntil([&] { return game->isPlaying(); }, 5000));
    ASSERT_TRUE(GameMenuScene::scene()->firstTimeBtn()) << "the game's guide does not show";
    EXPECT_TRUE(seeStep("game-guide"));

    // From here the game's clock moves frame by frame with the player's moves.
    platform::Scheduler::shared().useManualClock(true);
    tapAt(screenPoint(QPointF(160, 284)));
    ASSERT_FALSE(GameMenuScene::scene()->firstTimeBtn()) << "the guide stays after a tap";

    ASSERT_TRUE(playUntil(1000));
    const std::int32_t score = board()->getGameScore();
    platform::Scheduler::shared().useManualClock(false);
    ASSERT_GE(score, 1000);
    ASSERT_LT(score, 2300) << "a longer game than planned";

    // The game is over: the portal gets the result, the panel shows the chance earned.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !requestsOfType(sim, QStringLiteral("PlayerRelate.ashx"), QStringLiteral("2")).isEmpty(); }, 10000));
    ASSERT_TRUE(waitForText(QStringLiteral("当前得分：%1").arg(score))) << describeScreen().toStdString();
    EXPECT_TRUE(findText(QStringLiteral("获得1次抽奖机会"))) << describeScreen().toStdString();
    EXPECT_TRUE(waitForText(QStringLiteral("当前排名：第42名"))) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep("game-over"));

    // Back at the board the count goes up once the portal has answered the game (on a busy machine
    // that can be after the board shows) and a round starts with a draw.
    ASSERT_TRUE(tapText(QStringLiteral("去抽奖")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lotteryScreen<LotteryPanelViewController>() != nullptr; }, 5000));
    ASSERT_TRUE(waitForText(chancesText(1), Match::Exact, 60000)) << describeScreen().toStdString();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !requestsOfType(sim, QStringLiteral("GetResult.ashx"), QStringLiteral("0")).isEmpty(); }, 30000));
    // The boxes open to show the prizes, close and fly; the player waits for them to land.
    settle(300);
    EXPECT_TRUE(seeStep("board-reveal"));
    const QList<PrizeBoxView*> boxes = panel->boxArray();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return panel->isReadyLottery() &&
                   std::none_of(boxes.begin(), boxes.end(), [](PrizeBoxView* b) { return b->isFlying(); });
        },
        15000));
    settle(300);
    EXPECT_TRUE(seeStep("board-ready"));

    ASSERT_TRUE(tapView(boxes.value(2)));
    ASSERT_TRUE(waitForText(QStringLiteral("兑换码："), Match::Contains)) << describeScreen().toStdString();
    const QJsonArray draws = requestsOfType(sim, QStringLiteral("GetResult.ashx"), QStringLiteral("0"));
    ASSERT_EQ(draws.size(), 1);
    const QString code = findText(QStringLiteral("兑换码："), Match::Contains)->text;
    EXPECT_TRUE(code.startsWith(QStringLiteral("兑换码：YQ"))) << code.toStdString();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return requestsOfType(sim, QStringLiteral("GetResult.ashx"), QStringLiteral("1")).size() == 1; }, 10000))
        << "the chance was not spent at the portal";
    EXPECT_EQ(LotteryCenter::chanceCount(), 0);
    EXPECT_TRUE(seeStep("prize"));
}

}  // namespace

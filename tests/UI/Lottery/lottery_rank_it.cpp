// The rank list and the application form against the stand-in portal.
#include <QJsonArray>
#include <gtest/gtest.h>

#include "Platform/Ui/Label.h"
#include "Service/ApiRequests.h"
#include "UI/Lottery/LotteryApplyViewController.h"
#include "UI/Lottery/LotteryRankListViewController.h"
#include "UI/Lottery/LotteryScreensFixture.h"
#include "support/PortalSim.h"
#include "support/ScreenCheck.h"

namespace {

using testsupport::PortalSim;

class RankIt : public lotterytest::LotteryScreensTest {
protected:
    // Every test here needs the portal simulation running and the lottery stack open.
    void SetUp() override {
        LotteryScreensTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        // No chance: the board under the list stays quiet.
        givePlayer(0, QStringLiteral("小明"), QStringLiteral("10086"));
        openLottery();
        ASSERT_TRUE(lotteryStack());
    }
    void TearDown() override {
        dismissAlerts();
        LotteryScreensTest::TearDown();
    }
    // Pushes the list without animation. The 50 ms advance lets it appear and send its first
    // requests.
    LotteryRankListViewController* pushRankList() {
        auto* list = new LotteryRankListViewController();
        lotteryStack()->pushViewController(list, false);
        advance(50);
        return list;
    }
    static QString labelText(ui::TableViewCell* cell, int tag) {
        auto* label = cell ? qobject_cast<ui::Label*>(cell->contentView()->viewWithTag(tag)) : nullptr;
        return label ? label->text() : QStringLiteral("<none>");
    }

    PortalSim sim;
};

TEST_F(RankIt, ItShowsTheTopTenTheOwnRankAndTheWinners) {
    LotteryRankListViewController* list = pushRankList();
    // The rank first comes from the player record (7th) and is replaced by the portal's value (42)
    // once the load finishes.
    EXPECT_EQ(list->currentRankingLabel()->text(), QStringLiteral("您当前的排名：第7名")) << "from the record at first";
    EXPECT_TRUE(busyShown());
    // The list is ready only when all ten rows and the winner line have arrived, which come from
    // two separate requests.
    ASSERT_TRUE(waitFor([&] { return list->rankArray().size() == 10 && !list->winnerLabel()->text().isEmpty(); }));
    EXPECT_FALSE(busyShown());

    const QJsonArray sent = sim.requestsTo(QStringLiteral("GetRankList.ashx"));
    ASSERT_EQ(sent.size(), 1);
    // The rank request carries exactly the fields top and DeviceGUID, in that order, and asks for
    // the top 10.
    EXPECT_EQ(PortalSim::fieldNames(sent[0].toObject()), (QStringList{QStringLiteral("top"), QStringLiteral("DeviceGUID")}));
    EXPECT_EQ(PortalSim::fieldValue(sent[0].toObject(), QStringLiteral("top")), QStringLiteral("10"));
    EXPECT_EQ(PortalSim::fieldValue(sent[0].toObject(), QStringLiteral("DeviceGUID")), deviceUniqueIdentifier());
    ASSERT_EQ(sim.requestsTo(QStringLiteral("GetInfo.ashx")).size(), 1);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("GetInfo.ashx"))[0].toObject().value(QStringLiteral("method")).toString(),
              QStringLiteral("GET"));

    EXPECT_EQ(list->ranNumber(), 42);
    EXPECT_EQ(list->currentRankingLabel()->text(), QStringLiteral("您当前的排名：第42名"));
    EXPECT_EQ(list->winnerLabel()->text(), QStringLiteral("恭喜 玩家1037 获得 游戏手柄，玩家1074 获得 Q币10元"));
    // A winner line wider than the screen scrolls, so the label reports itself running.
    EXPECT_TRUE(list->winnerLabel()->isRunning()) << "a line wider than the screen scrolls";

    // Row 0 shows "1 " plus the player name under tag 1, and the score with the time as
    // minutes'seconds'' under tag 2. For example, GameTime 125 becomes 02'05''.
    ui::TableViewCell* first = list->rankTableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0));
    ASSERT_TRUE(first);
    const QJsonObject row = list->rankArray()[0].toObject();
    EXPECT_EQ(labelText(first, 1), QStringLiteral("1 ") + row.value(QStringLiteral("PlayerName")).toString());
    const int t = row.value(QStringLiteral("GameTime")).toInt();
    EXPECT_EQ(labelText(first, 2), QStringLiteral("%1 (%2'%3'')")
                                        .arg(row.value(QStringLiteral("GameScoreAll")).toInt())
                                        .arg(t / 60, 2, 10, QLatin1Char('0'))
                                        .arg(t % 60, 2, 10, QLatin1Char('0')));
    // Rows in section 1 are 35 points tall.
    EXPECT_EQ(list->rankTableView()->rectForRowAtIndexPath(ui::IndexPath(0, 1)).height(), 35);
    // The 4000 ms advance lets the scrolling winner text move into view before the legibility
    // check.
    advance(4000);   // the winner line has scrolled into sight
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("lottery"), QStringLiteral("rank_list")));
}

TEST_F(RankIt, AFailedReloadKeepsTheRowsAndTheWinnerLine) {
    LotteryRankListViewController* list = pushRankList();
    ASSERT_TRUE(waitFor([&] { return list->rankArray().size() == 10 && !list->winnerLabel()->text().isEmpty(); }));
    const QString winners = list->winnerLabel()->text();

    // Both endpoints answer with status 500. The log is cleared so the wait below counts only the
    // new winner request.
    for (const char* endpoint : {"GetRankList.ashx", "GetInfo.ashx"})
        sim.setFault(QJsonObject{{QStringLiteral("path"), QLatin1String(endpoint)}, {QStringLiteral("errorStatus"), 500}});
    sim.clearLog();
    list->reloadRankList();
    list->reloadWinner();
    ASSERT_TRUE(waitFor([&] { return sim.requestsTo(QStringLiteral("GetInfo.ashx")).size() == 1 && !busyShown(); }));
    // The extra 200 ms gives late replies time to be handled before the old values are checked.
    testsupport::spinFor(200);
    EXPECT_EQ(list->rankArray().size(), 10);
    EXPECT_EQ(list->ranNumber(), 42);
    EXPECT_EQ(list->winnerLabel()->text(), winners);
}

// The rank reply is held back 1500 ms, so the busy panel is still up when the test acts.
TEST_F(RankIt, LeavingWhileLoadingTakesTheBusyPanelDown) {
    sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("GetRankList.ashx")}, {QStringLiteral("delayMs"), 1500}});
    QPointer<LotteryRankListViewController> list = pushRankList();
    EXPECT_TRUE(busyShown());
    // The busy panel takes the touches meanwhile; the lottery can still be closed under it.
    tap(list->backButton());
    // The back tap is swallowed by the busy panel, so the list stays on top.
    EXPECT_EQ(lotteryStack()->topViewController(), list.data());
    // Closing the lottery deletes the list, and the busy panel must disappear within 1000 ms.
    LotteryCenter::disappearLottery();
    ASSERT_TRUE(waitFor([&] { return list.isNull(); }));
    ASSERT_TRUE(waitFor([&] { return !busyShown(); }, 1000));
}

TEST_F(RankIt, AnApplicationFromTheListSendsTheFormAndComesBack) {
    LotteryRankListViewController* list = pushRankList();
    ASSERT_TRUE(waitFor([&] { return !busyShown(); }));
    // The apply button pushes the form onto the lottery stack. The 300 ms advance lets it slide
    // in.
    tap(list->applyButton());
    auto* form = qobject_cast<LotteryApplyViewController*>(lotteryStack()->topViewController());
    ASSERT_TRUE(form);
    advance(300);
    form->usernameTextField()->setText(QStringLiteral("玩家小红"));
    form->contactTextField()->setText(QStringLiteral("123456789"));
    tap(form->okButton());
    // Submitting shows the busy panel until the reply arrives.
    EXPECT_TRUE(busyShown());
    // Back on the list, which reloads as it appears.
    ASSERT_TRUE(waitFor([&] { return lotteryStack()->topViewController() == list && !busyShown(); }));
    EXPECT_FALSE(topAlert());
    // The second rank request comes from the list reloading as it reappears.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("GetRankList.ashx")).size(), 2);

    const QJsonArray sent = sim.requestsTo(QStringLiteral("PlayerRelate.ashx"));
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject entry = sent[0].toObject();
    // section() takes everything after the first '?', so only the query string is compared.
    EXPECT_EQ(entry.value(QStringLiteral("target")).toString().section(QLatin1Char('?'), 1), QStringLiteral("type=1"));
    EXPECT_EQ(PortalSim::fieldNames(entry), QStringList{QStringLiteral("info")});
    // The single field info must be non-empty and must not contain the plain key "PlayerName".
    const QString info = PortalSim::fieldValue(entry, QStringLiteral("info"));
    EXPECT_FALSE(info.isEmpty());
    EXPECT_FALSE(info.contains(QStringLiteral("PlayerName"))) << "the application travels enciphered";
    // A successful application stores the new name and contact, and the contact is also kept as
    // the QQ entry of the player information.
    EXPECT_EQ(LotteryCenter::playerName(), QStringLiteral("玩家小红"));
    EXPECT_EQ(LotteryCenter::playerContact(), QStringLiteral("123456789"));
    EXPECT_EQ(LotteryCenter::instance().playerInformation()->value(QStringLiteral("QQ")).toString(), QStringLiteral("123456789"));
}

TEST_F(RankIt, AFailedApplicationKeepsTheFormAndSaysNothing) {
    // The application endpoint fails with 500. The name field keeps the record's name, and only
    // the contact is changed.
    sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("PlayerRelate.ashx")}, {QStringLiteral("errorStatus"), 500}});
    auto* form = new LotteryApplyViewController();
    lotteryStack()->pushViewController(form, false);
    advance(300);
    form->contactTextField()->setText(QStringLiteral("1234567"));
    tap(form->okButton());
    // Done once the busy panel is gone and the form has dropped its request.
    ASSERT_TRUE(waitFor([&] { return !busyShown() && !form->request(); }));
    // The extra 500 ms shows that neither a delayed pop nor an alert follows, and that the stored
    // contact is untouched.
    advance(500);
    EXPECT_EQ(lotteryStack()->topViewController(), form);
    EXPECT_FALSE(topAlert());
    EXPECT_EQ(LotteryCenter::playerContact(), QStringLiteral("10086"));

    // A second tap is a new try.
    sim.clearFaults();
    // With the faults cleared, the same button sends a fresh request, which succeeds, pops the
    // form and stores 1234567.
    tap(form->okButton());
    ASSERT_TRUE(waitFor([&] { return lotteryStack()->topViewController() != form; }));
    EXPECT_EQ(LotteryCenter::playerContact(), QStringLiteral("1234567"));
}

}  // namespace

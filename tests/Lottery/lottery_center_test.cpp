// The lottery centre's state: presenting once and only while the activity runs, the guide flag kept in
// the keychain, and the player record's fields.
#include <QJsonObject>
#include <gtest/gtest.h>

#include "Lottery/GameResult.h"
#include "Lottery/LotteryCenter.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Service/ApiRequests.h"
#include "support/TestSupport.h"

namespace {

// The fixture swaps the lottery screens for callbacks that only count presents and dismissals; the
// dismiss callback runs its completion at once, so disappearLottery's completion can be checked
// synchronously.
class LotteryCenterTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        LotteryCenter::setLotteryScreens([this](LotteryCenter&) { ++presented; },
                                         [this](std::function<void()> done) {
                                             ++dismissed;
                                             if (done) done();
                                         });
    }
    void TearDown() override {
        // The screens are static state, and the lambdas capture this fixture, so they are cleared
        // before the fixture goes away.
        LotteryCenter::setLotteryScreens({}, {});
        SandboxTest::TearDown();
    }
    int presented = 0;
    int dismissed = 0;
};

TEST_F(LotteryCenterTest, PresentsOnceAndOnlyWhileTheActivityRuns) {
    // With the game status off, appearLottery must not call the present callback.
    LotteryCenter::appearLottery();
    EXPECT_EQ(presented, 0) << "game status off";

    LotteryCenter::setGameStatus(true);
    LotteryCenter::appearLottery();
    // A second call while the lottery is already shown does nothing, so presented stays at 1.
    LotteryCenter::appearLottery();
    EXPECT_EQ(presented, 1);
    EXPECT_TRUE(LotteryCenter::instance().didAppearLottery());

    bool completed = false;
    // Dismissing runs the completion and clears didAppearLottery, which lets the next
    // appearLottery present again (count 2).
    LotteryCenter::disappearLottery([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_FALSE(LotteryCenter::instance().didAppearLottery());
    LotteryCenter::appearLottery();
    EXPECT_EQ(presented, 2);
}

TEST_F(LotteryCenterTest, WithoutScreensNothingCountsAsPresented) {
    // With no present callback installed, appearLottery must not mark the lottery as shown.
    LotteryCenter::setLotteryScreens({}, {});
    LotteryCenter::setGameStatus(true);
    LotteryCenter::appearLottery();
    EXPECT_FALSE(LotteryCenter::instance().didAppearLottery());
}

TEST_F(LotteryCenterTest, GuideFlagLivesInTheKeychainAcrossRestarts) {
    EXPECT_FALSE(LotteryCenter::instance().hasGuided());
    LotteryCenter::instance().setHasGuided(true);
    // The flag is written to the keychain as the text YES under this key.
    EXPECT_EQ(keychainValueForKey(QStringLiteral("HasGuidedLottery")), QStringLiteral("YES"));

    // Pointing the sandbox at the same home again acts as a restart, so hasGuided must be read
    // back from the keychain.
    platform::sandbox::setHomePath(home());   // a restart in the same home
    EXPECT_TRUE(LotteryCenter::instance().hasGuided());
}

TEST_F(LotteryCenterTest, RecordFieldsWithAndWithoutARecord) {
    EXPECT_EQ(LotteryCenter::chanceCount(), 0);
    LotteryCenter::setPlayerName(QStringLiteral("张三"));
    // With no player record the setter stores nothing, so the getter returns a null string rather
    // than an empty one.
    EXPECT_TRUE(LotteryCenter::playerName().isNull()) << "no record: nothing is stored";

    // The chance count arrives as the string "4" and must still be read as the integer 4.
    LotteryCenter::instance().installPlayerReply(QJsonObject{
        {QStringLiteral("status"), 1},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("LotteryChanceCount"), QStringLiteral("4")},
                                             {QStringLiteral("PhoneNo"), QStringLiteral("138")},
                                             {QStringLiteral("QQ"), QStringLiteral("138")}}}});
    EXPECT_EQ(LotteryCenter::chanceCount(), 4);
    EXPECT_EQ(LotteryCenter::rankno(), 0) << "a reply without ranno";
    EXPECT_FALSE(LotteryCenter::instance().playerInformation()->contains(QStringLiteral("ranno")));

    LotteryCenter::setPlayerContact(QString());
    // An empty contact leaves the stored one in place.
    EXPECT_EQ(LotteryCenter::playerContact(), QStringLiteral("138"));
    LotteryCenter::setPlayerContact(QStringLiteral("139"));
    // The contact is written under the QQ key, and playerContact reads it back from there.
    EXPECT_EQ(LotteryCenter::instance().playerInformation()->value(QStringLiteral("QQ")).toString(), QStringLiteral("139"));
    EXPECT_EQ(LotteryCenter::playerContact(), QStringLiteral("139"));
}

TEST_F(LotteryCenterTest, LaunchRecordRepairsPctAndSeedsTheResults) {
    struct Case {
        const char* what;
        QJsonObject data;
        QJsonValue expectedPct;
        int bestScore;
    };
    // A missing, empty or numeric Pct is replaced by the text "1.1", while non-empty text such as
    // "0.35" is kept; GameScore may be a number or a string and seeds the best result.
    const Case cases[] = {
        {"no Pct, no score", QJsonObject{}, QStringLiteral("1.1"), 0},
        {"empty Pct", QJsonObject{{QStringLiteral("Pct"), QString()}, {QStringLiteral("GameScore"), 1300}},
         QStringLiteral("1.1"), 1300},
        {"numeric Pct", QJsonObject{{QStringLiteral("Pct"), 0.5}, {QStringLiteral("GameScore"), QStringLiteral("700")}},
         QStringLiteral("1.1"), 700},
        {"text Pct", QJsonObject{{QStringLiteral("Pct"), QStringLiteral("0.35")}}, QStringLiteral("0.35"), 0},
    };
    for (const Case& c : cases) {
        LotteryCenter& center = LotteryCenter::instance();
        // ranno is read at the top level of the reply, next to data, not inside it.
        center.installPlayerReply(QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("data"), c.data},
                                              {QStringLiteral("ranno"), 7}});
        EXPECT_EQ(center.playerInformation()->value(QStringLiteral("Pct")), c.expectedPct) << c.what;
        ASSERT_TRUE(center.bestGameResult()) << c.what;
        EXPECT_EQ(center.bestGameResult()->score, c.bestScore) << c.what;
        // The best and last results are the same object after a launch record is installed.
        EXPECT_EQ(center.lastGameResult(), center.bestGameResult()) << c.what;
        EXPECT_EQ(LotteryCenter::rankno(), 7) << c.what;
    }
}

TEST_F(LotteryCenterTest, PausedAndZeroScoreGamesAreOnlyRemembered) {
    LotteryCenter& center = LotteryCenter::instance();
    // This reply has no status field, yet its data is still installed and gives one chance.
    center.installPlayerReply(QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("LotteryChanceCount"), 1}}}});
    auto paused = GameResult::resultWithScore(500);
    // A paused game only becomes the last result.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(LotteryCenter::kGamePauseNotification), paused);
    EXPECT_EQ(center.lastGameResult(), paused);

    auto zero = GameResult::resultWithScore(0);
    // A zero-score game also only becomes the last result: the chance count stays at 1.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(LotteryCenter::kGameOverNotification), zero);
    EXPECT_EQ(center.lastGameResult(), zero);
    EXPECT_EQ(LotteryCenter::chanceCount(), 1);
}

}  // namespace

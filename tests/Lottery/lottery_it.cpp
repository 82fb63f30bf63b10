// The lottery centre's exchanges with the portal: spending a chance and committing a finished game.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <limits>

#include "Lottery/GameResult.h"
#include "Lottery/LotteryCenter.h"
#include "Lottery/LotteryRequests.h"
#include "Platform/Core/NotificationCenter.h"
#include "Service/ApiRequests.h"
#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PortalSim;
using testsupport::waitUntil;

// Committed results carry start and end times, so this helper fills in fixed ones besides the
// scrambled food count.
std::shared_ptr<GameResult> played(std::int32_t score, std::int32_t foods) {
    auto r = GameResult::resultWithScore(score);
    r->count = GameResult::encryptoCount(foods);
    r->strStartTime = QStringLiteral("2013-06-01 12:00:00");
    r->strEndTime = QStringLiteral("2013-06-01 12:03:00");
    return r;
}

class LotteryIt : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // Each test needs the portal simulator, so the test stops here before any request goes out
        // if it is not running.
        ASSERT_TRUE(sim.isRunning());
    }
    // Installs a record with n chances and a stored GameScore of 900; later tests compare against
    // that 900 to see whether the record was replaced.
    void giveChances(int n) {
        LotteryCenter::instance().installPlayerReply(
            QJsonObject{{QStringLiteral("status"), 1},
                        {QStringLiteral("data"), QJsonObject{{QStringLiteral("LotteryChanceCount"), n},
                                                             {QStringLiteral("GameScore"), 900}}}});
    }
    QJsonArray requests(const QString& endpoint) { return sim.requestsTo(endpoint); }

    PortalSim sim;
};

TEST_F(LotteryIt, SpendingAChanceTellsThePortalOnlyWhenThereIsOne) {
    // With zero chances, decreasing sends nothing. With one, the count drops to 0 and the portal
    // is told once.
    giveChances(0);
    LotteryCenter::decreaseChanceCount();
    giveChances(1);
    LotteryCenter::decreaseChanceCount();
    EXPECT_EQ(LotteryCenter::chanceCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return !requests(QStringLiteral("GetResult.ashx")).isEmpty(); }));
    // The extra 200 ms gives any stray second request time to arrive before the log is checked for
    // exactly one.
    testsupport::spinFor(200);
    const QJsonArray sent = requests(QStringLiteral("GetResult.ashx"));
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject entry = sent.first().toObject();
    // Field order is checked too: DeviceGUID first, then type, which must be "1" for a spent
    // chance.
    EXPECT_EQ(PortalSim::fieldNames(entry), (QStringList{QStringLiteral("DeviceGUID"), QStringLiteral("type")}));
    EXPECT_EQ(PortalSim::fieldValue(entry, QStringLiteral("type")), QStringLiteral("1"));
    EXPECT_EQ(PortalSim::fieldValue(entry, QStringLiteral("DeviceGUID")), deviceUniqueIdentifier());
}

TEST_F(LotteryIt, AFinishedGameCountsItsChancesOnceThePortalHasTakenIt) {
    giveChances(1);
    int rankPosts = 0;
    // The rank notification marks the point where the commit reply has been handled, so the test
    // waits on it.
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LotteryCenter::kGameRankNotification), [&](const platform::Notification&) { ++rankPosts; });

    const auto result = played(2300, 23);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(LotteryCenter::kGameOverNotification), result);
    EXPECT_EQ(LotteryCenter::chanceCount(), 1) << "nothing is added before the portal answers";
    // 2300 beats the record's 900, so the new result becomes the best at once, before any reply.
    EXPECT_EQ(LotteryCenter::instance().bestGameResult(), result) << "beats the recorded 900";

    ASSERT_TRUE(waitUntil([&] { return rankPosts == 1; }));
    const QJsonArray sent = sim.requestsTo(QStringLiteral("PlayerRelate.ashx"));
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject entry = sent.first().toObject();
    // The query after '?' must be exactly type=2, the commit form of PlayerRelate.ashx.
    EXPECT_EQ(entry.value(QStringLiteral("target")).toString().section(QLatin1Char('?'), 1), QStringLiteral("type=2"));
    EXPECT_EQ(PortalSim::fieldNames(entry), QStringList{QStringLiteral("info")});
    EXPECT_FALSE(PortalSim::fieldValue(entry, QStringLiteral("info")).isEmpty());
    // A non-empty info field that lacks the text GameScore shows that the result was not sent in
    // clear JSON.
    EXPECT_FALSE(PortalSim::fieldValue(entry, QStringLiteral("info")).contains(QStringLiteral("GameScore")))
        << "the result travels enciphered";
    // The portal's record replaces the local one, with its rank and the count it keeps: its own three
    // plus the two the game earned.
    EXPECT_EQ(LotteryCenter::rankno(), 42);
    EXPECT_EQ(LotteryCenter::chanceCount(), 5);
    // The record is taken whole from the reply, so fields such as Pct come from the portal.
    EXPECT_TRUE(LotteryCenter::instance().playerInformation()->contains(QStringLiteral("Pct")));
}

// Replies that do not carry a record leave the one the client has, and the earned chances are not added
// on the client's own say.
TEST_F(LotteryIt, AFailedOrEmptyCommitKeepsTheRecord) {
    struct Case {
        const char* name;
        QJsonObject fault;
    };
    // Each case makes one commit reply fail, either with HTTP 500 or with a body that cannot be
    // parsed.
    const Case cases[] = {
        {"error page", QJsonObject{{"errorStatus", 500}}},
        {"malformed body", QJsonObject{{"malformedBody", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        giveChances(1);
        QJsonObject fault = c.fault;
        fault.insert("path", "PlayerRelate.ashx");
        // The path and count limit the fault to the first request to PlayerRelate.ashx.
        fault.insert("count", 1);
        sim.setFault(fault);
        // Clearing the log keeps the previous case's requests out of this one.
        sim.clearLog();
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(LotteryCenter::kGameOverNotification),
                                                          played(2300, 23));
        // The commit starts synchronously on the post, so isCommitting is already true here.
        ASSERT_TRUE(LotteryCenter::instance().isCommitting());
        ASSERT_TRUE(waitUntil([&] { return !LotteryCenter::instance().isCommitting(); }, 15000));
        // The 2300 game adds none of its 2 chances and does not replace the 900 record.
        EXPECT_EQ(LotteryCenter::chanceCount(), 1);
        EXPECT_EQ(LotteryCenter::instance().playerInformation()->value(QStringLiteral("GameScore")).toInt(), 900);
    }
}

TEST_F(LotteryIt, ACommitReplyWhoseDataIsNotARecordKeepsTheRecord) {
    giveChances(4);
    // The reply a portal gives with a text where the record belongs.
    const QJsonObject reply{{QStringLiteral("status"), 1}, {QStringLiteral("data"), QStringLiteral("ok")}, {QStringLiteral("ranno"), 3}};
    // The simulator gives this reply to the commit: status 1 marks success, but data is a text,
    // not a record.
    sim.setState(QJsonObject{{"lotteryCommitReply", reply}});
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(LotteryCenter::kGameOverNotification),
                                                      played(1000, 10));
    ASSERT_TRUE(waitUntil([&] { return !LotteryCenter::instance().isCommitting(); }, 15000));
    // The count stays at 4 and the score at 900, and only one commit was sent, so this reply is
    // not retried.
    EXPECT_EQ(LotteryCenter::chanceCount(), 4);
    EXPECT_EQ(LotteryCenter::instance().playerInformation()->value(QStringLiteral("GameScore")).toInt(), 900);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("PlayerRelate.ashx")).size(), 1);
}

TEST_F(LotteryIt, CommitsTravelOneAtATimeAndTheNewestRecordStays) {
    giveChances(0);
    // The first game's answer is slow; the second game ends meanwhile.
    sim.setFault(QJsonObject{{"path", "PlayerRelate.ashx"}, {"count", 1}, {"delayMs", 600}});
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(QString::fromLatin1(LotteryCenter::kGameOverNotification), played(1000, 10));
    center.post(QString::fromLatin1(LotteryCenter::kGameOverNotification), played(2300, 23));
    // 300 ms is still inside that delay, so a second request here would mean the commits were not
    // queued.
    testsupport::spinFor(300);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("PlayerRelate.ashx")).size(), 1) << "the second waits for the first's reply";
    ASSERT_TRUE(waitUntil([&] {
        return sim.requestsTo(QStringLiteral("PlayerRelate.ashx")).size() == 2 && !LotteryCenter::instance().isCommitting();
    }, 15000));
    // The portal's three, one from the first game and two from the second: the record of the last reply.
    EXPECT_EQ(LotteryCenter::chanceCount(), 6);
    // The record now holds the second game's 2300, not the first game's 1000.
    EXPECT_EQ(LotteryCenter::instance().playerInformation()->value(QStringLiteral("GameScore")).toInt(), 2300);
}

TEST_F(LotteryIt, ChanceCountsAreClampedNotWrapped) {
    struct Case {
        QJsonValue sent;
        int count;
    };
    const Case cases[] = {
        {QJsonValue(1e12), std::numeric_limits<int>::max()},
        {QJsonValue(-5), 0},
        {QJsonValue(double(std::numeric_limits<int>::max()) + 1), std::numeric_limits<int>::max()},
        {QJsonValue(7), 7},
    };
    // Counts from a reply are clamped to 0..INT_MAX: 1e12 and INT_MAX+1 give INT_MAX, -5 gives 0,
    // 7 stays 7. Adding one through a qint64 then gives 8, or stays at INT_MAX instead of
    // wrapping.
    for (const Case& c : cases) {
        LotteryCenter::instance().installPlayerReply(
            QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("data"), QJsonObject{{QStringLiteral("LotteryChanceCount"), c.sent}}}});
        EXPECT_EQ(LotteryCenter::chanceCount(), c.count) << c.sent.toDouble();
        LotteryCenter::setChanceCount(qint64(LotteryCenter::chanceCount()) + 1);
        EXPECT_EQ(LotteryCenter::chanceCount(), std::min<qint64>(qint64(c.count) + 1, std::numeric_limits<int>::max()));
    }
}

TEST_F(LotteryIt, ATamperedResultIsDroppedWithoutTrace) {
    giveChances(1);
    auto tampered = played(2300, 23);
    // Raising the score alone leaves 23 foods against 8000, so the result fails the consistency
    // check.
    tampered->score = 8000;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(LotteryCenter::kGameOverNotification), tampered);
    EXPECT_EQ(LotteryCenter::chanceCount(), 1);
    // The 300 ms wait gives any commit request time to arrive before the log is checked for none.
    testsupport::spinFor(300);
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("PlayerRelate.ashx")).isEmpty());
}

TEST_F(LotteryIt, RequestsCarryTheirFieldsInOrder) {
    struct Case {
        std::shared_ptr<platform::HttpRequest> request;
        QString endpoint;
        QString method;
        QStringList fields;
    };
    const Case cases[] = {
        {lottery::activityStatusRequest(), QStringLiteral("GetActStatus.ashx"), QStringLiteral("POST"), {QStringLiteral("DeviceGUID")}},
        {lottery::drawRequest(), QStringLiteral("GetResult.ashx"), QStringLiteral("POST"), {QStringLiteral("DeviceGUID"), QStringLiteral("type")}},
        {lottery::rankListRequest(), QStringLiteral("GetRankList.ashx"), QStringLiteral("POST"), {QStringLiteral("top"), QStringLiteral("DeviceGUID")}},
        {lottery::applicationRequest(QStringLiteral("张三"), QStringLiteral("138")), QStringLiteral("PlayerRelate.ashx"),
         QStringLiteral("POST"), {QStringLiteral("info")}},
        {lottery::prizeConfirmRequest(QStringLiteral("张三"), QStringLiteral("138"), QStringLiteral("YQ1")),
         QStringLiteral("PrizeComfirm.ashx"), QStringLiteral("POST"), {QStringLiteral("info")}},
        {lottery::winnersInfoRequest(), QStringLiteral("GetInfo.ashx"), QStringLiteral("GET"), {}},
        {lottery::prizeListRequest(), QStringLiteral("GetPrizeList.ashx"), QStringLiteral("GET"), {}},
    };
    // Keeps the PrizeComfirm request so its info JSON can be checked after the loop.
    QJsonObject claim;
    for (const Case& c : cases) {
        sim.clearLog();
        bool answered = false;
        QByteArray body;
        // Both blocks set answered so that a failure also ends the wait; the body then stays empty
        // and the status check below fails.
        c.request->setCompletionBlock([&](platform::HttpRequest& r) {
            answered = true;
            body = r.responseData();
        });
        c.request->setFailedBlock([&](platform::HttpRequest&) { answered = true; });
        c.request->startAsynchronous();
        ASSERT_TRUE(waitUntil([&] { return answered; })) << c.endpoint.toStdString();
        EXPECT_TRUE(isStatusSuccess(QJsonDocument::fromJson(body).object())) << c.endpoint.toStdString();
        const QJsonArray sent = sim.requestsTo(c.endpoint);
        ASSERT_EQ(sent.size(), 1) << c.endpoint.toStdString();
        EXPECT_EQ(sent.first().toObject().value(QStringLiteral("method")).toString(), c.method);
        // Each builder must send its fields in this order; the GET requests send no fields.
        EXPECT_EQ(PortalSim::fieldNames(sent.first().toObject()), c.fields) << c.endpoint.toStdString();
        if (c.endpoint == QLatin1String("PrizeComfirm.ashx")) claim = sent.first().toObject();
    }
    // The prize claim sends its JSON as it is, with the form type named.
    const QJsonObject info = QJsonDocument::fromJson(PortalSim::fieldValue(claim, QStringLiteral("info")).toUtf8()).object();
    // ExchangeCode and QQ carry the arguments passed to prizeConfirmRequest; Partners is a fixed
    // value that is not passed in.
    EXPECT_EQ(info.value(QStringLiteral("ExchangeCode")).toString(), QStringLiteral("YQ1"));
    EXPECT_EQ(info.value(QStringLiteral("QQ")).toString(), QStringLiteral("138"));
    EXPECT_EQ(info.value(QStringLiteral("Partners")).toString(), QStringLiteral("EG_WGZHQH_5351"));
}

}  // namespace

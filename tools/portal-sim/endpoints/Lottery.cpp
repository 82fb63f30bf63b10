// The lottery of "Activity_GreedySnake": whether the activity runs, the player record, draws, spent
// chances, game results, the application and prize claim forms, the rank list and the prize list.
// The sim serves one player (the device under test). Knobs: "lottery" (bool, default true: the activity
// runs), "lotteryStatus" (the status GetActStatus answers, default 1) and "lotteryPlayer" (an object
// merged into the player record; a null value removes that key).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <mutex>

#include "SimState.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr int kPrizeKinds = 10;
constexpr int kRankListSize = 10;

const QStringList kPrizeNames = {
    QStringLiteral("谢谢参与"),   QStringLiteral("游戏礼包"),   QStringLiteral("Q币10元"),    QStringLiteral("话费20元"),
    QStringLiteral("游戏周边"),   QStringLiteral("移动电源"),   QStringLiteral("蓝牙耳机"),   QStringLiteral("游戏手柄"),
    QStringLiteral("平板电脑"),   QStringLiteral("再来一次"),
};

// The one player's state, changed by draws, spends and forms.
class LotteryState {
public:
    QJsonObject record(const SimState& knobs) {
        std::lock_guard lock(mutex_);
        QJsonObject out = record_;
        const QJsonObject extra = knobs.snapshot().value(QStringLiteral("lotteryPlayer")).toObject();
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            if (it.value().isNull())
                out.remove(it.key());
            else
                out.insert(it.key(), it.value());
        }
        return out;
    }
    int rank() const { return 42; }

    // A draw: one chance less and the next prize of the cycle; nothing without chances.
    QJsonObject draw() {
        std::lock_guard lock(mutex_);
        const int chances = record_.value(QStringLiteral("LotteryChanceCount")).toInt();
        QJsonObject data{{QStringLiteral("Pct"), record_.value(QStringLiteral("Pct"))}};
        if (chances <= 0) {
            data.insert(QStringLiteral("LotteryChanceCount"), 0);
            return QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("data"), data}};
        }
        record_.insert(QStringLiteral("LotteryChanceCount"), chances - 1);
        const int prize = draws_++ % kPrizeKinds;
        data.insert(QStringLiteral("LotteryChanceCount"), chances - 1);
        data.insert(QStringLiteral("Prize"),
                    QJsonObject{{QStringLiteral("PrizeClientID"), prize},
                                {QStringLiteral("ExchangeCode"), QStringLiteral("YQ%1").arg(100000 + draws_)}});
        return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("data"), data}};
    }
    void spend() {
        std::lock_guard lock(mutex_);
        const int chances = record_.value(QStringLiteral("LotteryChanceCount")).toInt();
        record_.insert(QStringLiteral("LotteryChanceCount"), std::max(0, chances - 1));
    }

private:
    std::mutex mutex_;
    int draws_ = 0;
    QJsonObject record_{
        {QStringLiteral("PlayerName"), QString()},   {QStringLiteral("PhoneNo"), QString()},
        {QStringLiteral("QQ"), QString()},           {QStringLiteral("GameScore"), 1200},
        {QStringLiteral("LotteryChanceCount"), 3},   {QStringLiteral("Pct"), QStringLiteral("0.35")},
    };
};

QJsonObject ok(const QJsonValue& data) { return {{QStringLiteral("status"), 1}, {QStringLiteral("data"), data}}; }

Reply activityStatus(const SimState& knobs) {
    const QJsonObject values = knobs.snapshot();
    const bool running = values.value(QStringLiteral("lottery")).toBool(true);
    const int status = values.value(QStringLiteral("lotteryStatus")).toInt(1);
    return Reply::json(QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("data"), running ? 1 : 0}});
}

Reply playerRelate(LotteryState& lottery, const SimState& knobs, const SimRequest& r) {
    const QString type = r.field(QStringLiteral("type"));
    if (type == QLatin1String("1")) return Reply::json(ok(QStringLiteral("报名成功")));
    if (type != QLatin1String("0") && type != QLatin1String("2")) return Reply::json(QJsonObject{{QStringLiteral("status"), 0}});
    // The enciphered game result is taken as sent: the record comes back as it stands.
    QJsonObject reply = ok(lottery.record(knobs));
    reply.insert(QStringLiteral("ranno"), lottery.rank());
    return Reply::json(reply);
}

Reply result(LotteryState& lottery, const SimRequest& r) {
    if (r.field(QStringLiteral("type")) == QLatin1String("1")) {
        lottery.spend();
        return Reply::json(ok(QString()));
    }
    return Reply::json(lottery.draw());
}

Reply prizeConfirm(const SimRequest& r) {
    const QJsonObject info = QJsonDocument::fromJson(r.field(QStringLiteral("info")).toUtf8()).object();
    if (info.value(QStringLiteral("ExchangeCode")).toString().isEmpty())
        return Reply::json(QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("data"), QStringLiteral("兑换码无效")}});
    return Reply::json(ok(QStringLiteral("领取成功")));
}

Reply rankList(LotteryState& lottery, const SimRequest& r) {
    const int top = std::clamp(r.intField(QStringLiteral("top"), kRankListSize), 0, 100);
    QJsonArray list;
    for (int i = 1; i <= top; ++i) {
        list.append(QJsonObject{{QStringLiteral("RowNum"), i},
                                {QStringLiteral("PlayerName"), QStringLiteral("玩家%1").arg(1000 + i * 37)},
                                {QStringLiteral("GameScoreAll"), 50000 - i * 3100},
                                {QStringLiteral("GameTime"), 600 + i * 45}});
    }
    return Reply::json(ok(QJsonObject{{QStringLiteral("ranklist"), list}, {QStringLiteral("ranno"), lottery.rank()}}));
}

Reply prizeList() {
    QJsonArray list;
    for (int i = 0; i < kPrizeKinds; ++i) {
        list.append(QJsonObject{{QStringLiteral("PrizeClientID"), i}, {QStringLiteral("PrizeName"), kPrizeNames.value(i)}});
    }
    return Reply::json(ok(list));
}

}  // namespace

void registerLotteryEndpoints(Router& router, const SimContext& context) {
    auto lottery = std::make_shared<LotteryState>();
    SimState& knobs = context.state;
    const QStringList folder{folders::kGreedySnake};
    router.add(folder, QStringLiteral("GetActStatus.ashx"), [&knobs](const SimRequest&) { return activityStatus(knobs); });
    router.add(folder, QStringLiteral("PlayerRelate.ashx"),
               [lottery, &knobs](const SimRequest& r) { return playerRelate(*lottery, knobs, r); });
    router.add(folder, QStringLiteral("GetResult.ashx"), [lottery](const SimRequest& r) { return result(*lottery, r); });
    router.add(folder, QStringLiteral("PrizeComfirm.ashx"), [](const SimRequest& r) { return prizeConfirm(r); });
    router.add(folder, QStringLiteral("GetRankList.ashx"), [lottery](const SimRequest& r) { return rankList(*lottery, r); });
    router.add(folder, QStringLiteral("GetInfo.ashx"), [](const SimRequest&) {
        return Reply::json(ok(QStringLiteral("恭喜 玩家1037 获得 游戏手柄，玩家1074 获得 Q币10元")));
    });
    router.add(folder, QStringLiteral("GetPrizeList.ashx"), [](const SimRequest&) { return prizeList(); });
}

}  // namespace portalsim

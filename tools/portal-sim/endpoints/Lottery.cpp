// The lottery of "Activity_GreedySnake": whether the activity runs, the player record, draws, spent
// chances, game results, the application and prize claim forms, the rank list and the prize list.
// The sim serves one player (the device under test). Knobs: "lottery" (bool, default true: the activity
// runs), "lotteryStatus" (the status GetActStatus answers, default 1), "lotteryPlayer" (an object
// merged into the player record; a null value removes that key), "lotteryPrize" (the PrizeClientID the
// next draws give, any number; -1: a successful draw without a prize; absent: a cycle through 0..9) and
// "lotteryDrawStatus" (the status draws answer, default 1; not 1: no prize). A committed game
// (PlayerRelate.ashx?type=2, its `info` deciphered with the build's payload key) adds the chances its score
// earns to the record it answers with; "lotteryCommitReply" and "lotteryDrawReply" (objects) are answered
// to commits and draws instead.
#include <nettle/des.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "SimState.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr int kPrizeKinds = 10;
constexpr int kRankListSize = 10;

// The key the client enciphers `info` with (the build's payload key).
const char* const kPayloadKey = PORTAL_SIM_PAYLOAD_KEY;

// `info` as the client sends it: DES-ECB with PKCS#7 padding, in base64, escaped once before the form
// encoding. Null when it does not decipher.
QByteArray decipherInfo(const QString& field) {
    const QByteArray cipher = QByteArray::fromBase64(QByteArray::fromPercentEncoding(field.toLatin1()));
    if (cipher.isEmpty() || cipher.size() % DES_BLOCK_SIZE != 0) return {};
    std::uint8_t key[DES_KEY_SIZE] = {};
    std::memcpy(key, kPayloadKey, std::min<std::size_t>(DES_KEY_SIZE, std::strlen(kPayloadKey)));
    des_ctx ctx;
    (void)des_set_key(&ctx, key);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    des_decrypt(&ctx, static_cast<std::size_t>(cipher.size()), reinterpret_cast<std::uint8_t*>(plain.data()),
                reinterpret_cast<const std::uint8_t*>(cipher.constData()));
    const int padding = static_cast<unsigned char>(plain.back());
    if (padding < 1 || padding > DES_BLOCK_SIZE) return {};
    plain.chop(padding);
    return plain;
}

// The draw chances a game's score earns, by the client's own rule: n chances need 150n² + 850n points.
int chancesForScore(qint64 score) {
    if (score <= 0) return 0;
    return static_cast<int>((std::sqrt(6.0 * static_cast<double>(score) + 7225.0) - 85.0) / 30.0);
}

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
        return merged(knobs);
    }
    int rank() const { return 42; }

    // A draw: the prize the pick will open. The chance itself is spent by the client's "type 1" request,
    // so the draw only reports the count; nothing without chances.
    QJsonObject draw(const SimState& knobs) {
        std::lock_guard lock(mutex_);
        const QJsonObject values = knobs.snapshot();
        const QJsonObject player = merged(knobs);
        const int chances = player.value(QStringLiteral("LotteryChanceCount")).toInt();
        QJsonObject data{{QStringLiteral("Pct"), player.value(QStringLiteral("Pct"))},
                         {QStringLiteral("LotteryChanceCount"), chances}};
        const int status = values.value(QStringLiteral("lotteryDrawStatus")).toInt(1);
        if (chances <= 0 || status != 1)
            return QJsonObject{{QStringLiteral("status"), chances <= 0 ? 0 : status}, {QStringLiteral("data"), data}};
        ++draws_;
        const QJsonValue fixed = values.value(QStringLiteral("lotteryPrize"));
        const int prize = fixed.isDouble() ? fixed.toInt() : (draws_ - 1) % kPrizeKinds;
        if (prize >= 0) {
            data.insert(QStringLiteral("Prize"),
                        QJsonObject{{QStringLiteral("PrizeClientID"), prize},
                                    {QStringLiteral("ExchangeCode"), QStringLiteral("YQ%1").arg(100000 + draws_)}});
        }
        return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("data"), data}};
    }
    void spend(const SimState& knobs) {
        std::lock_guard lock(mutex_);
        if (merged(knobs).value(QStringLiteral("LotteryChanceCount")).toInt() > 0) ++spent_;
    }
    // A committed game: its chances join the record, and a better score becomes the record's.
    QJsonObject commit(const SimState& knobs, qint64 score) {
        std::lock_guard lock(mutex_);
        earned_ = std::min<qint64>(earned_ + chancesForScore(score), std::numeric_limits<int>::max());
        if (score > record_.value(QStringLiteral("GameScore")).toInteger()) record_.insert(QStringLiteral("GameScore"), score);
        return merged(knobs);
    }

private:
    // The record with the knob's entries merged in and the spent chances taken off.
    QJsonObject merged(const SimState& knobs) const {
        QJsonObject out = record_;
        const QJsonObject extra = knobs.snapshot().value(QStringLiteral("lotteryPlayer")).toObject();
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            if (it.value().isNull())
                out.remove(it.key());
            else
                out.insert(it.key(), it.value());
        }
        const qint64 chances = out.value(QStringLiteral("LotteryChanceCount")).toInteger() + earned_;
        out.insert(QStringLiteral("LotteryChanceCount"), std::max<qint64>(0, chances - spent_));
        return out;
    }

    std::mutex mutex_;
    int draws_ = 0;
    int spent_ = 0;
    qint64 earned_ = 0;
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
    QJsonObject record;
    const QJsonValue cannedCommit = knobs.snapshot().value(QStringLiteral("lotteryCommitReply"));
    if (type == QLatin1String("2") && cannedCommit.isObject()) return Reply::json(cannedCommit.toObject());
    if (type == QLatin1String("2")) {
        // A finished game: the record answers with the chances the score earned added.
        const QJsonDocument info = QJsonDocument::fromJson(decipherInfo(r.field(QStringLiteral("info"))));
        if (!info.isObject()) return Reply::json(QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("data"), QStringLiteral("数据错误")}});
        record = lottery.commit(knobs, info.object().value(QStringLiteral("GameScore")).toVariant().toLongLong());
    } else {
        record = lottery.record(knobs);
    }
    QJsonObject reply = ok(record);
    reply.insert(QStringLiteral("ranno"), lottery.rank());
    return Reply::json(reply);
}

Reply result(LotteryState& lottery, const SimState& knobs, const SimRequest& r) {
    if (r.field(QStringLiteral("type")) == QLatin1String("1")) {
        lottery.spend(knobs);
        return Reply::json(ok(QString()));
    }
    const QJsonValue canned = knobs.snapshot().value(QStringLiteral("lotteryDrawReply"));
    if (canned.isObject()) return Reply::json(canned.toObject());
    return Reply::json(lottery.draw(knobs));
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
    router.add(folder, QStringLiteral("GetResult.ashx"), [lottery, &knobs](const SimRequest& r) { return result(*lottery, knobs, r); });
    router.add(folder, QStringLiteral("PrizeComfirm.ashx"), [](const SimRequest& r) { return prizeConfirm(r); });
    router.add(folder, QStringLiteral("GetRankList.ashx"), [lottery](const SimRequest& r) { return rankList(*lottery, r); });
    router.add(folder, QStringLiteral("GetInfo.ashx"), [](const SimRequest&) {
        return Reply::json(ok(QStringLiteral("恭喜 玩家1037 获得 游戏手柄，玩家1074 获得 Q币10元")));
    });
    router.add(folder, QStringLiteral("GetPrizeList.ashx"), [](const SimRequest&) { return prizeList(); });
}

}  // namespace portalsim

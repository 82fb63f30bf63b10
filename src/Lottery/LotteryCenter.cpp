/*
 * Holds one lazily made LotteryCenter per sandbox, reached through instance(), and routes the
 * static entry points to it. The constructor reads the guide flag and subscribes to the game-over
 * and pause notifications. Game-over results update the last and best results and are queued for
 * commit. Commits go out one at a time from a deque, and each reply triggers the next. The launch
 * check chains status, player and prize requests by tag, each reply starting the next step, and
 * ends by presenting the lottery. Every reply first tests a watcher from life_, so one arriving
 * after the centre is gone does nothing.
 */
#include "Lottery/LotteryCenter.h"

#include <QJsonDocument>

#include <algorithm>
#include <limits>

#include "Lottery/GameResult.h"
#include "Lottery/LotteryRequests.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/Values.h"
#include "Platform/Net/HttpRequest.h"
#include "Service/ApiRequests.h"
#include "Service/SandboxScoped.h"

namespace {

// Field names in the portal's player record, used for both local reads and local writes.
const QString kChanceKey = QStringLiteral("LotteryChanceCount");
const QString kRankKey = QStringLiteral("ranno");
const QString kScoreKey = QStringLiteral("GameScore");
const QString kNameKey = QStringLiteral("PlayerName");
const QString kPhoneKey = QStringLiteral("PhoneNo");
const QString kQqKey = QStringLiteral("QQ");
const QString kPctKey = QStringLiteral("Pct");

// Tags of the class-level check's steps.
constexpr int kStepStatus = 0;
// The step travels as the request's tag and comes back through r.tag() to choose classCheckReply's
// branch.
constexpr int kStepPlayer = 1;
constexpr int kStepPrizes = 2;

// Kept process-wide rather than per centre, so hooks set once serve whichever centre instance()
// returns.
struct Screens {
    LotteryCenter::PresentScreens present;
    LotteryCenter::DismissScreens dismiss;
};

Screens& screens() {
    static Screens s;
    return s;
}

// Malformed, empty or non-object JSON becomes an empty object, so callers see missing fields
// instead of a parse error.
QJsonObject decodeObject(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

}  // namespace

LotteryCenter& LotteryCenter::instance() {
    // The factory runs on first use in a sandbox; later calls return that same centre.
    static auto* holder = new SandboxScoped<LotteryCenter>;  // never torn down at exit
    return holder->get([] { return std::make_shared<LotteryCenter>(); });
}

LotteryCenter::LotteryCenter() {
    YOQUEL_ASSERT_MAIN_THREAD();
    // setHasGuided writes "YES" or "NO" under this same keychain key.
    hasGuided_ = platform::values::boolValue(keychainValueForKey(QString::fromLatin1(kHasGuidedKey)));
    auto& center = platform::NotificationCenter::defaultCenter();
    // When objectAs yields no pointer, null is passed on, and gameoverWithReslut then returns at
    // once.
    gameOverObserver_ = center.addObserver(QString::fromLatin1(kGameOverNotification), [this](const platform::Notification& n) {
        const auto* result = n.objectAs<std::shared_ptr<GameResult>>();
        gameoverWithReslut(result ? *result : nullptr);
    });
    // A pause only records its result, null included, as the last result. Nothing is committed.
    gamePauseObserver_ = center.addObserver(QString::fromLatin1(kGamePauseNotification), [this](const platform::Notification& n) {
        const auto* result = n.objectAs<std::shared_ptr<GameResult>>();
        gamePauseWithResult(result ? *result : nullptr);
    });
}

LotteryCenter::~LotteryCenter() {
    // Stops requests still in flight. Their callbacks also test the watcher taken from life_.
    if (classRequest_) classRequest_->clearDelegatesAndCancel();
    if (commitRequest_) commitRequest_->clearDelegatesAndCancel();
}

// ---- game status and presentation

bool LotteryCenter::gameStatus() { return instance().gameStatus_; }

void LotteryCenter::setGameStatus(bool on) {
    YOQUEL_ASSERT_MAIN_THREAD();
    instance().gameStatus_ = on;
}

void LotteryCenter::setLotteryScreens(PresentScreens present, DismissScreens dismiss) {
    YOQUEL_ASSERT_MAIN_THREAD();
    screens().present = std::move(present);
    screens().dismiss = std::move(dismiss);
}

void LotteryCenter::appearLottery() {
    YOQUEL_ASSERT_MAIN_THREAD();
    LotteryCenter& center = instance();
    // Presents at most once until disappearLottery clears the flag, and never while the activity
    // is off.
    if (center.didAppearLottery_ || !center.gameStatus_) return;
    // Without a present hook the flag stays false, so a later call made after setLotteryScreens
    // can still present.
    if (!screens().present) return;
    // The flag is set before the hook runs, so a hook that re-enters appearLottery returns early.
    center.didAppearLottery_ = true;
    screens().present(center);
}

void LotteryCenter::disappearLottery(std::function<void()> completion) {
    YOQUEL_ASSERT_MAIN_THREAD();
    // The flag is cleared even without a dismiss hook. The completion then runs at once, so a
    // caller waiting on it always continues.
    instance().didAppearLottery_ = false;
    if (screens().dismiss) {
        screens().dismiss(std::move(completion));
    } else if (completion) {
        completion();
    }
}

void LotteryCenter::setHasGuided(bool guided) {
    YOQUEL_ASSERT_MAIN_THREAD();
    hasGuided_ = guided;
    setKeychainValueForKey(guided ? QStringLiteral("YES") : QStringLiteral("NO"), QString::fromLatin1(kHasGuidedKey));
}

// ---- the player record

int LotteryCenter::chanceCount() {
    const auto& record = instance().playerInformation_;
    // A negative stored count reads as 0.
    return record ? std::max(0, platform::values::jsonInt(record->value(kChanceKey))) : 0;
}

void LotteryCenter::setChanceCount(qint64 count) {
    YOQUEL_ASSERT_MAIN_THREAD();
    auto& record = instance().playerInformation_;
    // Clamping happens in 64 bits: a count of −1 stores 0, and a sum past 2147483647 stores
    // 2147483647. Without a record the call does nothing.
    if (record) record->insert(kChanceKey, static_cast<qint64>(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max())));
}

int LotteryCenter::rankno() {
    const auto& record = instance().playerInformation_;
    return record ? platform::values::jsonInt(record->value(kRankKey)) : 0;
}

QString LotteryCenter::playerName() {
    const auto& record = instance().playerInformation_;
    return record ? platform::values::jsonString(record->value(kNameKey)) : QString();
}

QString LotteryCenter::playerContact() {
    const auto& record = instance().playerInformation_;
    return record ? platform::values::jsonString(record->value(kPhoneKey)) : QString();
}

void LotteryCenter::setPlayerName(const QString& name) {
    YOQUEL_ASSERT_MAIN_THREAD();
    auto& record = instance().playerInformation_;
    // A null QString means absent and is ignored. An empty but non-null name is stored.
    if (!record || name.isNull()) return;
    record->insert(kNameKey, name);
}

void LotteryCenter::setPlayerContact(const QString& contact) {
    YOQUEL_ASSERT_MAIN_THREAD();
    auto& record = instance().playerInformation_;
    if (!record || contact.isNull()) return;
    // One contact fills both the phone and QQ fields, as the request builders send it.
    record->insert(kPhoneKey, contact);
    record->insert(kQqKey, contact);
}

void LotteryCenter::setProbabilistic(const QJsonValue& pct) {
    YOQUEL_ASSERT_MAIN_THREAD();
    auto& record = instance().playerInformation_;
    // Undefined or null JSON keeps the old Pct.
    if (!record || pct.isUndefined() || pct.isNull()) return;
    record->insert(kPctKey, pct);
}

QJsonObject LotteryCenter::recordFromReply(const QJsonObject& reply) {
    const QJsonValue data = reply.value(QStringLiteral("data"));
    QJsonObject record = data.isObject() ? data.toObject() : QJsonObject();
    // ranno sits beside data in the reply; copying it in lets rankno read it from the record. When
    // data is not an object, the record holds only ranno, if the reply has it.
    if (reply.contains(kRankKey)) record.insert(kRankKey, reply.value(kRankKey));
    return record;
}

void LotteryCenter::installPlayerReply(const QJsonObject& reply) {
    YOQUEL_ASSERT_MAIN_THREAD();
    QJsonObject record = recordFromReply(reply);
    // Best and last results start from this score with a count of 0. Such a result passes
    // isConsistent only when the score is 0.
    auto best = GameResult::resultWithScore(platform::values::jsonInt(record.value(kScoreKey)));
    const QJsonValue pct = record.value(kPctKey);
    // A numeric Pct such as 0.9, or an empty string, becomes "1.1". The text "0.5" is kept as it
    // is.
    if (!pct.isString() || pct.toString().isEmpty()) record.insert(kPctKey, QString::fromLatin1(kDefaultPct));
    playerInformation_ = record;
    bestGameResult_ = best;
    lastGameResult_ = best;
}

bool LotteryCenter::decreaseChanceCount(std::function<void(bool spent)> answered) {
    YOQUEL_ASSERT_MAIN_THREAD();
    // The count is lowered locally before anything is sent, so a second call sees the lower count
    // while the first request is still waiting.
    const qint64 count = chanceCount();
    if (count <= 0) return false;
    setChanceCount(count - 1);
    auto request = lottery::spendChanceRequest();
    if (!answered) {
        // Without a callback the answer is ignored, and the local decrement stands either way.
        request->startFireAndForget();
        return true;
    }
    // A started request holds itself until it has answered.
    auto reply = std::make_shared<std::function<void(bool)>>(std::move(answered));
    // One shared callback is reached by both the completion block and the failure block.
    request->setCompletionBlock([reply](platform::HttpRequest& r) {
        const QJsonObject answer = decodeObject(r.responseData());
        (*reply)(isStatusSuccess(answer));
    });
    request->setFailedBlock([reply](platform::HttpRequest&) { (*reply)(false); });
    request->startAsynchronous();
    return true;
}

// ---- games

void LotteryCenter::gameoverWithReslut(const std::shared_ptr<GameResult>& result) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!result) return;
    lastGameResult_ = result;
    // A new best must beat both the in-memory best and the portal's recorded GameScore; a tie
    // keeps the older best.
    const int best = bestGameResult_ ? bestGameResult_->score : 0;
    const int recorded = playerInformation_ ? platform::values::jsonInt(playerInformation_->value(kScoreKey)) : 0;
    if (result->score > best && result->score > recorded) bestGameResult_ = result;
    // Zero and negative scores become the last result but are never committed.
    if (result->score > 0) commitGameReslut(result);
}

void LotteryCenter::gamePauseWithResult(const std::shared_ptr<GameResult>& result) {
    YOQUEL_ASSERT_MAIN_THREAD();
    lastGameResult_ = result;
}

void LotteryCenter::commitGameReslut(const std::shared_ptr<GameResult>& result) {
    YOQUEL_ASSERT_MAIN_THREAD();
    // A result whose score does not match its decoded count is dropped without notice.
    if (!result || !result->isConsistent()) return;
    // The chances a game earns count once the portal has taken the game: they arrive in the record it
    // answers with. One commit travels at a time, so an older answer never replaces a newer record.
    pendingCommits_.push_back(result);
    // Sending starts only when idle. Otherwise the current reply's handler calls sendNextCommit,
    // which picks this result up.
    if (!commitRequest_) sendNextCommit();
}

void LotteryCenter::sendNextCommit() {
    if (pendingCommits_.empty()) return;
    const std::shared_ptr<GameResult> result = pendingCommits_.front();
    // The result is popped before sending, so a failed commit is not retried.
    pendingCommits_.pop_front();
    commitRequest_ = lottery::gameResultRequest(*result);
    const platform::LifetimeWatcher alive = life_.watch();
    commitRequest_->setCompletionBlock([this, alive](platform::HttpRequest& r) {
        if (!alive) return;
        const QJsonObject reply = decodeObject(r.responseData());
        const QJsonValue data = reply.value(QStringLiteral("data"));
        // Reset before sendNextCommit runs, so an empty queue leaves isCommitting false.
        commitRequest_.reset();
        if (isStatusSuccess(reply) && data.isObject()) {
            // A success replaces the whole record, chance count included, with the portal's copy.
            playerInformation_ = recordFromReply(reply);
            platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kGameRankNotification));
        }
        sendNextCommit();
    });
    commitRequest_->setFailedBlock([this, alive](platform::HttpRequest&) {
        if (!alive) return;
        commitRequest_.reset();
        sendNextCommit();
    });
    commitRequest_->startAsynchronous();
}

// ---- the class-level launch check

void LotteryCenter::startClassRequest(std::shared_ptr<platform::HttpRequest> request, int step) {
    // Each call overwrites classRequest_. Only checkLotteryStatus waits for it to clear; the two
    // download calls start regardless.
    request->setTag(step);
    const platform::LifetimeWatcher alive = life_.watch();
    request->setCompletionBlock([alive, this](platform::HttpRequest& r) {
        if (alive) classCheckReply(r.tag(), r);
    });
    request->setFailedBlock([alive, this](platform::HttpRequest&) {
        // A failure ends the chain: no later step runs and nothing is retried.
        if (alive) classRequest_.reset();
    });
    classRequest_ = request;
    request->startAsynchronous();
}

void LotteryCenter::checkLotteryStatus() {
    YOQUEL_ASSERT_MAIN_THREAD();
    LotteryCenter& center = instance();
    if (center.classRequest_) return;
    center.startClassRequest(lottery::activityStatusRequest(), kStepStatus);
}

void LotteryCenter::downloadUserInformation() {
    YOQUEL_ASSERT_MAIN_THREAD();
    instance().startClassRequest(lottery::playerInformationRequest(), kStepPlayer);
}

void LotteryCenter::downloadPrizeList() {
    YOQUEL_ASSERT_MAIN_THREAD();
    instance().startClassRequest(lottery::prizeListRequest(), kStepPrizes);
}

void LotteryCenter::classCheckReply(int step, platform::HttpRequest& request) {
    // Cleared first, since the next step's startClassRequest stores its own request here.
    classRequest_.reset();
    const QJsonObject reply = decodeObject(request.responseData());
    if (!isStatusSuccess(reply)) return;
    switch (step) {
        case kStepStatus:
            // data must be the integer 1; any other value stops the check before the player is
            // loaded.
            if (platform::values::jsonInt(reply.value(QStringLiteral("data"))) == 1) downloadUserInformation();
            break;
        case kStepPlayer:
            // installPlayerReply leaves gameStatus_ alone, so the appearLottery at the end
            // presents only if the status was turned on elsewhere.
            installPlayerReply(reply);
            downloadPrizeList();
            break;
        case kStepPrizes:
            prizeList_ = reply.value(QStringLiteral("data"));
            appearLottery();
            break;
        default:
            break;
    }
}

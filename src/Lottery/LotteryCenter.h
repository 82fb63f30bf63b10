#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Core/LifetimeToken.h"
#include "Platform/Core/NotificationCenter.h"

class GameResult;

namespace platform {
class HttpRequest;
}

// The lottery's shared state: whether the activity runs (the game status, set only by the launch
// check), the player record the portal sent, this run's game results and the guide flag; it spends
// chances and commits finished games. One object per sandbox home (a fresh home is a fresh process for
// the tests), made on first use. Main thread only.
class LotteryCenter {
public:
    static constexpr const char* kGameOverNotification = "com.yoqnet.gameOver";
    static constexpr const char* kGamePauseNotification = "com.yoqnet.gamePause";
    static constexpr const char* kGameRankNotification = "com.yoqnet.gameRank";
    static constexpr const char* kHasGuidedKey = "HasGuidedLottery";
    // What an absent, empty or non-text `Pct` becomes at launch.
    static constexpr const char* kDefaultPct = "1.1";

    static LotteryCenter& instance();

    // The activity runs and the player record is loaded.
    static bool gameStatus();
    static void setGameStatus(bool on);

    // Presents the lottery over the root tab controller (once; only while the game status is on), and
    // takes it away again.
    static void appearLottery();
    static void disappearLottery(std::function<void()> completion = {});

    // The lottery screens' way onto the screen. The screens and their presentation land with the lottery
    // itself; until then presenting hands the centre to `present` (absent: nothing is shown and the
    // lottery does not count as presented) and dismissing runs `dismiss` with the completion.
    using PresentScreens = std::function<void(LotteryCenter&)>;
    using DismissScreens = std::function<void(std::function<void()> completion)>;
    static void setLotteryScreens(PresentScreens present, DismissScreens dismiss);

    // Fields of the player record; 0 or absent without a record.
    // The count is kept from 0 to the largest int: a count from the portal or a sum never wraps.
    static int chanceCount();
    static void setChanceCount(qint64 count);
    // Spends one chance locally and tells the portal; false (and nothing sent) without a chance. With
    // `answered`, the portal's answer is awaited: true when it took the spend, false when the reply was
    // not successful or the request failed.
    static bool decreaseChanceCount(std::function<void(bool spent)> answered = {});
    static int rankno();
    static QString playerName();
    static QString playerContact();
    // Absent values are ignored.
    static void setPlayerName(const QString& name);
    static void setPlayerContact(const QString& contact);
    static void setProbabilistic(const QJsonValue& pct);

    // The record as the portal sent it; absent until the launch check filled it.
    const std::optional<QJsonObject>& playerInformation() const { return playerInformation_; }
    void setPlayerInformation(std::optional<QJsonObject> record) { playerInformation_ = std::move(record); }
    // The launch's storing of a successful player reply: the record (the reply's `data` with its
    // top-level `ranno`), best and last result from `GameScore`, and `Pct` made "1.1" where unusable.
    // The game status is left to the caller.
    void installPlayerReply(const QJsonObject& reply);
    // A reply's `data` as a record (empty when not an object) with the top-level `ranno` copied in.
    static QJsonObject recordFromReply(const QJsonObject& reply);

    std::shared_ptr<GameResult> bestGameResult() const { return bestGameResult_; }
    void setBestGameResult(std::shared_ptr<GameResult> result) { bestGameResult_ = std::move(result); }
    std::shared_ptr<GameResult> lastGameResult() const { return lastGameResult_; }
    void setLastGameResult(std::shared_ptr<GameResult> result) { lastGameResult_ = std::move(result); }

    // The lottery guide was shown once; kept in the keychain so the version reset leaves it alone.
    bool hasGuided() const { return hasGuided_; }
    void setHasGuided(bool guided);
    bool didAppearLottery() const { return didAppearLottery_; }
    void setDidAppearLottery(bool appeared) { didAppearLottery_ = appeared; }
    QJsonValue prizeList() const { return prizeList_; }
    void setPrizeList(const QJsonValue& list) { prizeList_ = list; }

    // Observers of the game scene's "gameOver" and "gamePause" (object: std::shared_ptr<GameResult>).
    void gameoverWithReslut(const std::shared_ptr<GameResult>& result);
    void gamePauseWithResult(const std::shared_ptr<GameResult>& result);
    // Sends a result that passes its test, after any commit still waiting for its reply. The chances it
    // earns arrive with the record a successful reply carries; a reply whose `data` is not a record, an
    // unsuccessful reply and a failed request leave the record as it is.
    void commitGameReslut(const std::shared_ptr<GameResult>& result);
    // A commit has been sent and not answered yet.
    bool isCommitting() const { return static_cast<bool>(commitRequest_); }

    // A class-level copy of the launch check that no flow starts: activity status, player record, prize
    // list, then the lottery is presented. It never changes the game status.
    static void checkLotteryStatus();
    static void downloadUserInformation();
    static void downloadPrizeList();

    LotteryCenter();
    ~LotteryCenter();
    LotteryCenter(const LotteryCenter&) = delete;
    LotteryCenter& operator=(const LotteryCenter&) = delete;

private:
    void classCheckReply(int step, platform::HttpRequest& request);
    // Sends one of the class-level requests; its reply goes to classCheckReply under the step's tag.
    void startClassRequest(std::shared_ptr<platform::HttpRequest> request, int step);
    void sendNextCommit();

    bool gameStatus_ = false;
    bool hasGuided_ = false;
    bool didAppearLottery_ = false;
    std::optional<QJsonObject> playerInformation_;
    std::shared_ptr<GameResult> bestGameResult_;
    std::shared_ptr<GameResult> lastGameResult_;
    QJsonValue prizeList_;
    std::shared_ptr<platform::HttpRequest> classRequest_;
    std::shared_ptr<platform::HttpRequest> commitRequest_;
    std::deque<std::shared_ptr<GameResult>> pendingCommits_;
    // Expires with the centre: replies still on their way find nothing to update.
    platform::LifetimeToken life_;
    platform::NotificationObserver gameOverObserver_;
    platform::NotificationObserver gamePauseObserver_;
};

#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Lottery/LotteryApplyViewController.h"
#include "UI/Lottery/PrizeBoxView.h"

namespace ui {
class Animation;
}

// The prize board: nine boxes. The portal draws the prize before the player picks: the board asks for
// it, opens every box for two seconds to show three prizes among six "thanks", closes them and sends
// them flying, and whichever box the player then taps opens with the drawn prize. A prize shows a panel
// with its exchange code (copy, screenshot, claim), no prize a thanks panel. Each pick spends a chance;
// with none left the player is sent to the game. Main thread.
class LotteryPanelViewController : public ui::ViewController,
                                   public PrizeBoxViewDelegate,
                                   public LotteryApplyViewDelegate,
                                   public platform::HttpRequestDelegate {
    Q_OBJECT

public:
    static constexpr int kBoxCount = 9;
    static constexpr int kShownPrizes = 3;
    static constexpr int kRevealMs = 2000;
    static constexpr double kPanelFadeSeconds = 0.2;
    // Draw attempts made in a row before the board stops asking an unreachable portal and lets the
    // player try again with a tap.
    static constexpr int kDrawAttempts = 3;

    LotteryPanelViewController();
    ~LotteryPanelViewController() override;

    // Board actions.
    void onPrizebox(PrizeBoxView* box);
    void getMoreChance(QObject* sender = nullptr);
    void detail(QObject* sender = nullptr);
    void quit(QObject* sender = nullptr);
    // Panel actions.
    void playOrLotteryAgain(QObject* sender);
    void copySeriesNumber(QObject* sender = nullptr);
    void fitPrizeWinner(QObject* sender = nullptr);
    void sameAsImage(QObject* sender = nullptr);

    // The claim form was sent: the prize cannot be claimed twice.
    void didAppliedLottery() override;

    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

    // State (tests read it).
    QList<PrizeBoxView*> boxArray() const;
    const QList<QJsonObject>& orginalPrizesArray() const { return orginalPrizesArray_; }
    const std::optional<QJsonObject>& currentPrize() const { return currentPrize_; }
    bool isLoading() const { return isLoading_; }
    bool hasShownPrizes() const { return hasShownPrizes_; }
    bool isReadyLottery() const { return isReadyLottery_; }
    PrizeBoxView* lastPrizeBox() const { return lastPrizeBox_.data(); }
    ui::Label* messageLabel() const { return messageLabel_.data(); }
    ui::Button* moreChanceButton() const { return moreChanceButton_.data(); }
    ui::Button* detailButton() const { return detailButton_.data(); }
    ui::Button* quitButton() const { return quitButton_.data(); }
    ui::View* prizeView() const { return prizeView_.data(); }
    ui::ImageView* prizeImageView() const { return prizeImageView_.data(); }
    ui::Label* seriesLabel() const { return seriesLabel_.data(); }
    ui::Button* copyButton() const { return copyButton_.data(); }
    ui::Button* screenshotButton() const { return screenshotButton_.data(); }
    ui::Button* fillWinnerButton() const { return fillWinnerButton_.data(); }
    ui::Button* prizeAgainButton() const { return prizeAgainButton_.data(); }
    ui::View* thanksView() const { return thanksView_.data(); }
    ui::Label* thanksLabel() const { return thanksLabel_.data(); }
    ui::Button* thanksAgainButton() const { return thanksAgainButton_.data(); }
    // The again picture the panels carry now.
    QString againImageName() const { return againImageName_; }

    // The arrangement rule alone: the drawn prize (if any), then distinct prizes from the pool 1..9 up to
    // three, then "thanks" up to nine, in shuffled order.
    static QList<QJsonObject> arrangementWithPrize(const std::optional<QJsonObject>& prize);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void startLottery();
    void sendDraw();
    // The portal's answer to the spend of the last pick; a draw waiting for it goes out, or fails.
    void spendAnswered(bool spent);
    void drawFailed();
    void showPrize();
    void randomPrizeListWith();
    void closeAndAnimationAllBoxes();
    std::shared_ptr<ui::Animation> pathCAAnimation(PrizeBoxView* box) const;
    void stopAnimation();
    void scheduleClose();
    void showPanel(ui::View* panel);
    void updateMessage();
    void playerRecordChanged();
    void setTouchesLocked(bool locked);
    void pushGameHome();
    bool isTopOfStack();

    QList<QPointer<PrizeBoxView>> boxArray_;
    QList<QJsonObject> orginalPrizesArray_;
    std::optional<QJsonObject> currentPrize_;
    bool isLoading_ = false;
    bool hasShownPrizes_ = false;
    bool isReadyLottery_ = false;
    int failedDraws_ = 0;
    bool drawGaveUp_ = false;
    // The spend of the last pick: the next draw is sent only after its answer, so it cannot overtake it.
    enum class SpendState { None, Sent, Failed };
    SpendState spendState_ = SpendState::None;
    QPointer<PrizeBoxView> lastPrizeBox_;
    QString againImageName_;

    QPointer<ui::Label> messageLabel_;
    QPointer<ui::Button> moreChanceButton_;
    QPointer<ui::Button> detailButton_;
    QPointer<ui::Button> quitButton_;
    QPointer<ui::View> prizeView_;
    QPointer<ui::ImageView> prizeImageView_;
    QPointer<ui::Label> seriesLabel_;
    QPointer<ui::Button> copyButton_;
    QPointer<ui::Button> screenshotButton_;
    QPointer<ui::Button> fillWinnerButton_;
    QPointer<ui::Button> prizeAgainButton_;
    QPointer<ui::View> thanksView_;
    QPointer<ui::Label> thanksLabel_;
    QPointer<ui::Button> thanksAgainButton_;

    std::shared_ptr<platform::HttpRequest> request_;
    platform::Timer closeTimer_;
    bool busyShown_ = false;
    bool onScreen_ = false;  // from will-appear to will-disappear
    platform::NotificationObserver recordObserver_;
};

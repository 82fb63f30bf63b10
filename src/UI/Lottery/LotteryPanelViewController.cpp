/*
 * Runs the prize board, whose boxes hide a prize the portal draws before the player picks. A round
 * sends a draw behind the busy panel; the answer sets currentPrize_ and opens every box on a
 * shuffled arrangement, and a timer then closes them and sets isReadyLottery_. A tap then spends a
 * chance, opens that box on the drawn prize and shows the prize or thanks panel, whose again
 * button starts the next round or opens the game home. The spend is answered later through
 * spendAnswered, and the next draw waits for it through spendState_.
 */
#include "UI/Lottery/LotteryPanelViewController.h"

#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>

#include "Lottery/LotteryCenter.h"
#include "Lottery/LotteryRequests.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Core/Values.h"
#include "Platform/Media/Pasteboard.h"
#include "Platform/Media/PhotoAlbum.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Snapshot.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/HintBubble.h"
#include "UI/Lottery/GameHomeViewController.h"
#include "UI/Lottery/LotteryPanelLayout.h"
#include "UI/Lottery/LotteryPrizeConfirmViewController.h"
#include "UI/Lottery/LotteryScreens.h"
#include "UI/Widgets/HUDView.h"
#include "UI/Widgets/StringTable.h"
#include "UI/Widgets/UICustomAlertView.h"

namespace {

// Keys of a prize entry as the portal sends it; an entry whose id is 0 counts as a thanks entry.
const QString kPrizeIdKey = QStringLiteral("PrizeClientID");
const QString kExchangeCodeKey = QStringLiteral("ExchangeCode");
// Decoy prizes are picked from ids 1 to kPoolSize.
constexpr int kPoolSize = 9;
// Number of random positions each box's closing flight passes through.
constexpr int kFlightPoints = 8;

QJsonObject entryWithId(int id) { return QJsonObject{{kPrizeIdKey, id}}; }

bool isThanks(const QJsonObject& entry) { return PrizeBoxView::prizeId(entry) == 0; }

// A chance count as the portal may write it: a number, or a text that is a whole number.
std::optional<qint64> chanceCountIn(const QJsonValue& value) {
    // A JSON number goes through jsonInteger; a text such as " 3 " is trimmed and gives 3, while
    // "3.5", an empty text or any other JSON type gives no count.
    if (value.isDouble()) return platform::values::jsonInteger(value);
    if (value.isString()) {
        bool ok = false;
        const qint64 count = value.toString().trimmed().toLongLong(&ok);
        if (ok) return count;
    }
    return std::nullopt;
}

// The exchange code as text; absent when the prize carries none.
QString exchangeCodeOf(const std::optional<QJsonObject>& prize) {
    // No prize, or an undefined or null code, gives a null string, which copySeriesNumber takes as
    // nothing to copy; any other value is turned to text by describe, so a numeric code is copied
    // as text too.
    if (!prize) return QString();
    const QJsonValue code = prize->value(kExchangeCodeKey);
    if (code.isUndefined() || code.isNull()) return QString();
    return platform::values::describe(code);
}

void showAlert(const QString& message) {
    auto* alert = new ui::AlertView(QStringLiteral("Yoquel游戏中心"), message, nullptr, QStringLiteral("确定"));
    alert->show();
}

qreal screenHeight() { return ui::Window::mainScreenSize().height(); }

}  // namespace

LotteryPanelViewController::LotteryPanelViewController() {
    YOQUEL_ASSERT_MAIN_THREAD();
    // The chances a game earns arrive with the portal's answer to it, which can come after the player
    // is back at the board.
    recordObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LotteryCenter::kGameRankNotification),
        [this](const platform::Notification&) { playerRecordChanged(); });
}

LotteryPanelViewController::~LotteryPanelViewController() {
    // Timer and request are stopped first so neither calls back into the board while it is torn
    // down.
    closeTimer_.invalidate();
    if (request_) request_->clearDelegatesAndCancel();
    // A draw cut short leaves nobody to take the busy panel down.
    if (busyShown_) UIShowBusyView::hide();
    for (const auto& box : std::as_const(boxArray_)) {
        // Cleared so a box that survives the board no longer calls back into it.
        if (box) box->setDelegate(nullptr);
    }
    // The panel that is not on screen belongs to the board.
    for (ui::View* panel : {prizeView_.data(), thanksView_.data()}) {
        if (panel && !panel->superview()) delete panel;
    }
}

// Plain pointers for callers; a box already destroyed shows up as a null entry.
QList<PrizeBoxView*> LotteryPanelViewController::boxArray() const {
    QList<PrizeBoxView*> boxes;
    for (const auto& box : boxArray_) boxes.append(box.data());
    return boxes;
}

// ---- layout

void LotteryPanelViewController::viewDidLoad() {
    const QSizeF screen = ui::Window::mainScreenSize();
    const qreal w = screen.width();
    const qreal h = screen.height();
    // Taller screens start the grid 65 points down instead of 15.
    const qreal top = h > 480 ? 65 : 15;
    ui::View* root = view();
    root->setFrame(QRectF(0, 0, w, h));
    root->setBackgroundColor(Qt::black);

    auto* background = new ui::ImageView(QRectF(0, 0, w, h));
    background->setImage(ui::Image::named(QStringLiteral("game_lottery_bg.png")));
    background->setContentMode(ui::ContentMode::Center);
    root->addSubview(background);

    for (int i = 0; i < kBoxCount; ++i) {
        PrizeBoxView* box = PrizeBoxView::prizeBox();
        box->setTag(i);
        // Three columns 100 points apart: box 4 sits at (115, top + 100), box 8 at (215, top +
        // 200). The tag is the box's index into orginalPrizesArray_.
        box->setFrame(QRectF(15 + 100 * (i % 3), top + 100 * (i / 3), PrizeBoxView::kSize, PrizeBoxView::kSize));
        box->setDelegate(this);
        box->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* sender) {
            onPrizebox(static_cast<PrizeBoxView*>(sender));
        });
        box->close(false);
        root->addSubview(box);
        boxArray_.append(box);
    }

    // Under the grid at top + 330, raised 10 points on a screen exactly 480 high.
    auto* message = new ui::Label(QRectF(0, top + 330 - (h == 480 ? 10 : 0), w, 25));
    message->setFont(platform::text::systemFont(16));
    message->setTextColor(Qt::white);
    message->setBackgroundColor(Qt::transparent);
    message->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(message);
    messageLabel_ = message;

    const ui::Image moreImage = ui::Image::named(QStringLiteral("game_button_more_chance.png"));
    // Centred at its image's own size, 5 points under the message; the two tool buttons follow 5
    // points under this one.
    auto* more = new ui::Button(QRectF(int((w - moreImage.size().width()) / 2), message->frame().bottom() + 5,
                                       moreImage.size().width(), moreImage.size().height()));
    more->setBackgroundImage(moreImage);
    more->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* sender) { getMoreChance(sender); });
    root->addSubview(more);
    moreChanceButton_ = more;

    const qreal toolsY = more->frame().bottom() + 5;
    auto* rules = new ui::Button(QRectF(10, toolsY, 146, 40));
    rules->setBackgroundImage(ui::Image::named(QStringLiteral("lottery_button_detail.png")));
    rules->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* sender) { detail(sender); });
    root->addSubview(rules);
    detailButton_ = rules;
    auto* quitter = new ui::Button(QRectF(164, toolsY, 146, 40));
    quitter->setBackgroundImage(ui::Image::named(QStringLiteral("lottery_button_quit.png")));
    quitter->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* sender) { quit(sender); });
    root->addSubview(quitter);
    quitButton_ = quitter;

    auto* deadline = new ui::Label(QRectF(0, h - 30, w, 30));
    deadline->setFont(platform::text::systemFont(16));
    deadline->setTextColor(Qt::white);
    deadline->setBackgroundColor(Qt::transparent);
    deadline->setTextAlignment(ui::TextAlignment::Center);
    deadline->setText(QStringLiteral("活动截止：2013-11-27"));
    root->addSubview(deadline);

    // The panels stay off screen until showPanel adds one; the destructor deletes whichever is
    // still detached.
    const LotteryPanelLayout panels = LotteryPanelLayout::build(w, h);
    prizeView_ = panels.prizeView;
    prizeImageView_ = panels.prizeImageView;
    seriesLabel_ = panels.seriesLabel;
    copyButton_ = panels.copyButton;
    screenshotButton_ = panels.screenshotButton;
    fillWinnerButton_ = panels.fillWinnerButton;
    prizeAgainButton_ = panels.prizeAgainButton;
    thanksView_ = panels.thanksView;
    thanksLabel_ = panels.thanksLabel;
    thanksAgainButton_ = panels.thanksAgainButton;
    copyButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* s) { copySeriesNumber(s); });
    screenshotButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* s) { sameAsImage(s); });
    fillWinnerButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* s) { fitPrizeWinner(s); });
    prizeAgainButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* s) { playOrLotteryAgain(s); });
    thanksAgainButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* s) { playOrLotteryAgain(s); });
}

void LotteryPanelViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
    onScreen_ = true;
    updateMessage();
    // Only a prize panel still on screen holds its round over an appearance; otherwise appearing
    // starts a round.
    if (!prizeView_ || !prizeView_->superview()) {
        startLottery();
    } else if (LotteryCenter::chanceCount() <= 0) {
        for (const auto& box : std::as_const(boxArray_)) {
            if (box) box->close(false);
        }
    }
}

void LotteryPanelViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    onScreen_ = false;
    // Flights stop off screen; the close timer is left running.
    stopAnimation();
}

void LotteryPanelViewController::updateMessage() {
    if (!messageLabel_) return;
    messageLabel_->setText(lottery_screens::formatWithNumber(QStringLiteral("FORMAT_LOTTERY_TIMES_CHANCE"),
                                                             LotteryCenter::chanceCount()));
}

void LotteryPanelViewController::playerRecordChanged() {
    updateMessage();
    // A board on screen between rounds starts one as its appearance would have.
    if (!onScreen_ || !isTopOfStack() || isLoading_ || isReadyLottery_) return;
    // A result panel still up means the player has not finished the current round.
    for (ui::View* panel : {prizeView_.data(), thanksView_.data()}) {
        if (panel && panel->superview()) return;
    }
    startLottery();
}

void LotteryPanelViewController::setTouchesLocked(bool locked) {
    // Guarded so that locking never forces the view to load.
    if (isViewLoaded()) view()->setUserInteractionEnabled(!locked);
}

bool LotteryPanelViewController::isTopOfStack() {
    ui::NavigationController* nav = navigationController();
    return nav && nav->topViewController() == this;
}

// ---- a round: draw, reveal, shuffle

void LotteryPanelViewController::startLottery() {
    // A draw in flight or an empty balance makes this a no-op.
    if (isLoading_ || LotteryCenter::chanceCount() <= 0) return;
    if (!isReadyLottery_) {
        isLoading_ = true;
        drawGaveUp_ = false;
        setTouchesLocked(true);
        // busyShown_ keeps retries from stacking busy panels: requestFailed calls back in here
        // while the panel is still up.
        if (!busyShown_) {
            UIShowBusyView::show();
            busyShown_ = true;
        }
        if (spendState_ == SpendState::Sent) return;  // the draw follows the spend's answer
        // A spend the portal refused gives up at once instead of drawing.
        if (spendState_ == SpendState::Failed) {
            drawFailed();
            return;
        }
        sendDraw();
        return;
    }
    // A drawn prize is waiting: show it again without asking the portal.
    hasShownPrizes_ = false;
    showPrize();
    scheduleClose();
}

void LotteryPanelViewController::sendDraw() {
    // An earlier request loses its delegate before it is dropped, so only this one answers into
    // the board.
    if (request_) request_->clearDelegatesAndCancel();
    request_ = lottery::drawRequest();
    request_->setDelegate(this);
    request_->startAsynchronous();
}

void LotteryPanelViewController::spendAnswered(bool spent) {
    // A refused spend is remembered even outside a round, so the next startLottery goes straight
    // to drawFailed.
    spendState_ = spent ? SpendState::None : SpendState::Failed;
    // A round that waited for the spend goes on now.
    if (!isLoading_ || request_) return;
    if (spent) {
        sendDraw();
    } else {
        drawFailed();
    }
}

void LotteryPanelViewController::drawFailed() {
    // The portal is out of reach: stop asking and let the player leave or tap a box to try again.
    request_.reset();
    isLoading_ = false;
    // Resetting the counter and spend state gives the next tap a fresh set of attempts.
    failedDraws_ = 0;
    spendState_ = SpendState::None;
    drawGaveUp_ = true;
    setTouchesLocked(false);
    UIShowBusyView::hide();
    busyShown_ = false;
    showToast(QStringLiteral("亲，没有网络链接哟..."), 2000);
}

void LotteryPanelViewController::requestFinished(platform::HttpRequest& request) {
    const QJsonDocument document = QJsonDocument::fromJson(request.responseData());
    // An error page or a body cut short says nothing about the draw.
    if (!document.isObject()) {
        requestFailed(request);
        return;
    }
    const QJsonObject reply = document.object();
    request_.reset();
    failedDraws_ = 0;
    setTouchesLocked(false);
    // The previous prize is dropped before reading: an unsuccessful status, or a missing or
    // non-object Prize, leaves it empty and the round becomes a thanks round.
    currentPrize_.reset();
    const QJsonValue data = reply.value(QStringLiteral("data"));
    const QJsonObject dataObject = data.isObject() ? data.toObject() : QJsonObject();
    if (isStatusSuccess(reply)) {
        const QJsonValue prize = dataObject.value(QStringLiteral("Prize"));
        if (prize.isObject()) currentPrize_ = prize.toObject();
    }
    // Boxes already showing an arrangement are not reshuffled; in both cases the close timer is
    // started again from this answer.
    if (!hasShownPrizes_) showPrize();
    scheduleClose();
    LotteryCenter::setProbabilistic(dataObject.value(QStringLiteral("Pct")));
    // Only a count the reply carries replaces the one the player has.
    if (const std::optional<qint64> count = chanceCountIn(dataObject.value(QStringLiteral("LotteryChanceCount"))))
        LotteryCenter::setChanceCount(*count);
    updateMessage();
    UIShowBusyView::hide();
    busyShown_ = false;
    isLoading_ = false;
}

void LotteryPanelViewController::requestFailed(platform::HttpRequest& request) {
    Q_UNUSED(request);
    request_.reset();
    isLoading_ = false;
    // Failures count across retries: below kDrawAttempts startLottery sends another draw with the
    // busy panel still up; the last allowed failure gives up.
    if (++failedDraws_ < kDrawAttempts) {
        startLottery();
        return;
    }
    drawFailed();
}

void LotteryPanelViewController::scheduleClose() {
    // After kRevealMs the boxes close; closeAndAnimationAllBoxes ignores a firing when nothing is
    // being shown.
    closeTimer_.start(kRevealMs, false, [this] { closeAndAnimationAllBoxes(); });
}

void LotteryPanelViewController::showPrize() {
    // Set first so a draw answer or a timer firing during the reveal sees it under way.
    hasShownPrizes_ = true;
    randomPrizeListWith();
    // Bounded by both lists, so boxes beyond a short arrangement are left as they are.
    for (int i = 0; i < boxArray_.size() && i < orginalPrizesArray_.size(); ++i) {
        if (boxArray_[i]) boxArray_[i]->openWithPrize(orginalPrizesArray_[i], true);
    }
}

QList<QJsonObject> LotteryPanelViewController::arrangementWithPrize(const std::optional<QJsonObject>& prize) {
    QList<QJsonObject> entries;
    QList<int> pool;
    // Example: a prize with id 4 goes in first and 4 leaves the pool, so decoys come without
    // repeats from the other eight ids until kShownPrizes entries exist; a thanks round draws all
    // of them from the nine. Each box left over up to kBoxCount gets an id-0 thanks entry.
    for (int id = 1; id <= kPoolSize; ++id) pool.append(id);
    if (prize) {
        entries.append(*prize);
        const QJsonValue id = prize->value(kPrizeIdKey);
        // A prize with no id leaves all nine ids in the pool, so a decoy can share its id.
        if (!id.isUndefined() && !id.isNull()) pool.removeOne(platform::values::jsonInt(id));
    }
    while (entries.size() < kShownPrizes && !pool.isEmpty()) {
        const quint32 r = QRandomGenerator::global()->generate();
        // takeAt removes the chosen id, so no decoy repeats.
        const int id = pool.takeAt(int(r % quint32(pool.size())));
        entries.append(entryWithId(id));
    }
    while (entries.size() < kBoxCount) entries.append(entryWithId(0));
    // Boxes get their entries in a random order, so the prizes do not always stand in the same boxes.
    std::shuffle(entries.begin(), entries.end(), *QRandomGenerator::global());
    return entries;
}

void LotteryPanelViewController::randomPrizeListWith() {
    orginalPrizesArray_ = arrangementWithPrize(currentPrize_);
    // Only a last pick that is still open needs adjusting; otherwise the fresh arrangement stands.
    PrizeBoxView* last = lastPrizeBox_.data();
    if (!last || !last->isOpen()) return;
    const int tag = last->tag();
    // A tag outside the arrangement leaves it untouched.
    if (tag < 0 || tag >= orginalPrizesArray_.size()) return;
    if (!isThanks(orginalPrizesArray_[tag])) {
        // The open box keeps showing its last pick; the prize it would have had moves to a thanks box.
        for (int i = 0; i < orginalPrizesArray_.size(); ++i) {
            if (isThanks(orginalPrizesArray_[i])) {
                orginalPrizesArray_.swapItemsAt(i, tag);
                break;
            }
        }
    } else {
        // A thanks entry already sits at its tag: the box is closed here, before showPrize opens
        // every box.
        last->close(false);
    }
}

void LotteryPanelViewController::closeAndAnimationAllBoxes() {
    // The timer may fire off the main thread; the call is posted back and dropped if the board is
    // gone by then.
    if (!platform::main_thread::isMainThread()) {
        QPointer<LotteryPanelViewController> self(this);
        platform::main_thread::post([self] {
            if (self) self->closeAndAnimationAllBoxes();
        });
        return;
    }
    // A firing after the boxes have already closed, or before any reveal, does nothing.
    if (!hasShownPrizes_) return;
    // Boxes fly only while the board is the top page; under another page they just shut.
    const bool fly = isTopOfStack();
    for (const auto& box : std::as_const(boxArray_)) {
        if (!box) continue;
        if (fly)
            box->closeWithAnimation(true, pathCAAnimation(box));
        else
            box->close(false);
    }
    // From here a tap on a box spends a chance and reveals currentPrize_.
    isReadyLottery_ = true;
    hasShownPrizes_ = false;
}

std::shared_ptr<ui::Animation> LotteryPanelViewController::pathCAAnimation(PrizeBoxView* box) const {
    Q_UNUSED(box);
    // Each of the eight points has x in 60–259 and y from base to base + 199; base is 110 on
    // screens taller than 480 and 60 otherwise, the same 50-point shift as the grid's top.
    const int base = screenHeight() > 480 ? 110 : 60;
    auto path = ui::KeyframeAnimation::animationWithKeyPath(QStringLiteral("position"));
    for (int i = 0; i < kFlightPoints; ++i) {
        const quint32 r1 = QRandomGenerator::global()->generate();
        const quint32 r2 = QRandomGenerator::global()->generate();
        path->values.append(QPointF(60 + r1 % 200, base + r2 % 200));
    }
    return path;
}

void LotteryPanelViewController::stopAnimation() {
    for (const auto& box : std::as_const(boxArray_)) {
        if (box) box->stopAnimation();
    }
}

// ---- picking a box

void LotteryPanelViewController::onPrizebox(PrizeBoxView* box) {
    if (!box) return;
    const int chances = LotteryCenter::chanceCount();
    if (!isReadyLottery_) {
        if (chances > 0) {
            // After the board gave up on an unreachable portal a tap asks again.
            if (drawGaveUp_ && !isLoading_) startLottery();
            return;
        }
        // With no chance left, a tap before the boxes are pickable shows the no-chance message,
        // and that panel's button then leads to the game home.
        againImageName_ = QStringLiteral("game_button_play_again.png");
        thanksLabel_->setText(localizedString(QStringLiteral("MSG_HAS_NO_CHANCE")));
        thanksAgainButton_->setBackgroundImage(ui::Image::named(againImageName_));
        showPanel(thanksView_);
        return;
    }
    // Ignored while the box is open, the reveal is showing, a draw is loading or the balance is
    // empty.
    if (box->isOpen() || hasShownPrizes_ || isLoading_ || chances <= 0) return;

    // Cleared at once so a second tap cannot spend another chance on the same draw.
    isReadyLottery_ = false;
    lastPrizeBox_ = box;
    QPointer<LotteryPanelViewController> self(this);
    // A true result marks the spend as waiting on the portal; its answer reaches spendAnswered
    // only if the board still exists.
    if (LotteryCenter::decreaseChanceCount([self](bool spent) {
            if (self) self->spendAnswered(spent);
        })) {
        spendState_ = SpendState::Sent;
    }
    updateMessage();
    // The tapped box gets the prize drawn before the tap; without one it opens on an empty entry.
    box->openWithPrize(currentPrize_.value_or(QJsonObject()), true);
    // Read after the spend, so the image already reflects the chance just used: the last chance
    // gets play-again.
    againImageName_ = LotteryCenter::chanceCount() > 0 ? QStringLiteral("game_button_lottery_again.png")
                                                       : QStringLiteral("game_button_play_again.png");
    const ui::Image again = ui::Image::named(againImageName_);
    if (currentPrize_) {
        prizeImageView_->setImage(PrizeBoxView::bigImageWithPrize(*currentPrize_));
        seriesLabel_->setText(QStringLiteral("兑换码：%1").arg(exchangeCodeOf(currentPrize_)));
        // Claim is offered first; the again button appears only once the claim form has been
        // opened.
        fillWinnerButton_->setHidden(false);
        prizeAgainButton_->setHidden(true);
        prizeAgainButton_->setBackgroundImage(again);
        showPanel(prizeView_);
    } else {
        thanksLabel_->setText(localizedString(QStringLiteral("MSG_THANKS_ATTENDED")));
        thanksAgainButton_->setBackgroundImage(again);
        showPanel(thanksView_);
    }
}

void LotteryPanelViewController::showPanel(ui::View* panel) {
    if (!panel) return;
    // Starts transparent and fades in over kPanelFadeSeconds; the same panel object is reused
    // every round.
    panel->setAlpha(0);
    view()->addSubview(panel);
    ui::animate(kPanelFadeSeconds, [panel] { panel->setAlpha(1); });
}

void LotteryPanelViewController::playOrLotteryAgain(QObject* sender) {
    setTouchesLocked(true);
    // Any sender other than the thanks button, including none, closes the prize panel.
    QPointer<ui::View> panel = (sender && sender == thanksAgainButton_.data()) ? thanksView_ : prizeView_;
    QPointer<LotteryPanelViewController> self(this);
    ui::animate(
        kPanelFadeSeconds, [panel] { if (panel) panel->setAlpha(0); },
        [self, panel](bool) {
            if (panel) panel->removeFromSuperview();
            if (!self) return;
            // Unlocked first: a new round locks the board again while it draws.
            self->setTouchesLocked(false);
            // The balance is read after the fade, so a spend answer or record change during the
            // fade counts.
            if (LotteryCenter::chanceCount() > 0)
                self->startLottery();
            else
                self->pushGameHome();
        });
}

void LotteryPanelViewController::pushGameHome() {
    // Pushed without animation; a board outside a navigation stack does nothing.
    if (ui::NavigationController* nav = navigationController()) nav->pushViewController(new GameHomeViewController(), false);
}

void LotteryPanelViewController::getMoreChance(QObject* sender) {
    Q_UNUSED(sender);
    pushGameHome();
}

void LotteryPanelViewController::detail(QObject* sender) {
    Q_UNUSED(sender);
    ui::Window* key = ui::Application::shared().keyWindow();
    // No key window means no rules picture.
    if (!key) return;
    HUDView::ShowHUDWithImage(ui::Image::named(QStringLiteral("game_lottery_description.png")), key, false, 0.5, true);
}

void LotteryPanelViewController::quit(QObject* sender) {
    Q_UNUSED(sender);
    LotteryCenter::disappearLottery();
}

// ---- panel tools

void LotteryPanelViewController::copySeriesNumber(QObject* sender) {
    Q_UNUSED(sender);
    const QString code = exchangeCodeOf(currentPrize_);
    // No prize or no code: nothing is copied and no alert shows.
    if (code.isNull()) return;
    media::Pasteboard::generalPasteboard().setString(code);
    showAlert(localizedString(QStringLiteral("MSG_EXCHANGE_COPYED")));
}

void LotteryPanelViewController::sameAsImage(QObject* sender) {
    Q_UNUSED(sender);
    // The busy panel comes down in the save callback whatever the outcome; only success shows an
    // alert.
    UIShowBusyView::show();
    // One pixel per point, the size of the screen: the board as the player sees it.
    const QSize screen = ui::Window::mainScreenSize().toSize();
    QImage picture(screen, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        // Drawn at scale 1 over black, so any part the view leaves uncovered comes out black.
        painter.drawImage(QPoint(0, 0), ui::snapshotView(view(), 1.0));
    }
    media::PhotoAlbum::saveImage(picture, [](const media::PhotoAlbum::Result& result) {
        UIShowBusyView::hide();
        if (result.ok()) showAlert(localizedString(QStringLiteral("MSG_SAVED_SCREEN")));
    });
}

void LotteryPanelViewController::fitPrizeWinner(QObject* sender) {
    Q_UNUSED(sender);
    auto* form = new LotteryPrizeConfirmViewController();
    // The form gets the code (null when the prize has none) and reports back through
    // didAppliedLottery.
    form->setExchangeCode(exchangeCodeOf(currentPrize_));
    form->setDelegate(this);
    // Without a stack the form is deleted here, since nothing else would own it.
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(form, false);
    else
        delete form;
    // Opening the form reveals the again button, so the player can leave the panel even without
    // submitting.
    if (prizeAgainButton_) prizeAgainButton_->setHidden(false);
}

void LotteryPanelViewController::didAppliedLottery() {
    // After a successful submission the claim button goes away and only the again button remains.
    if (fillWinnerButton_) fillWinnerButton_->setHidden(true);
}

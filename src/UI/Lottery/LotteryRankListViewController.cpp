/*
 * Shows the score ranking. viewDidLoad builds a top strip with a scrolling winner label, then a
 * container holding a description sized to its text, the table, the player's rank and an apply
 * button, and a back button below it. Each appearance starts two requests: the rank list, shown
 * behind the busy panel, and the winner line. Their completion blocks fill rankArray_, ranNumber_
 * and the labels and clear their own request pointer. Disappearing and destruction cancel whatever
 * is still pending. Rows come from rankArray_ in reused cells whose two labels are found by tag.
 */
#include "UI/Lottery/LotteryRankListViewController.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "Lottery/LotteryCenter.h"
#include "Lottery/LotteryRequests.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Core/Values.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/SharedFunctions.h"
#include "UI/Lottery/LotteryApplyViewController.h"
#include "UI/Lottery/LotteryScreens.h"
#include "UI/Widgets/StringTable.h"
#include "UI/Widgets/UICustomAlertView.h"
#include "UI/Widgets/UIFlashLabel.h"

namespace {

// Reuse identifier shared by every row, so any dequeued cell already carries the two tagged
// labels.
const QString kCellIdentifier = QStringLiteral("Cell");
constexpr int kLeftLabelTag = 1;
constexpr int kRightLabelTag = 2;

// A body that is not a JSON object, including one that fails to parse, yields an empty object, so
// callers read keys without checking the parse.
QJsonObject decodeObject(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

// White label with a transparent background in the system font at the given size, used for the
// description, the rank line and both row labels.
ui::Label* whiteLabel(const QRectF& frame, qreal size) {
    auto* label = new ui::Label(frame);
    label->setFont(platform::text::systemFont(size));
    label->setTextColor(Qt::white);
    label->setBackgroundColor(Qt::transparent);
    return label;
}

// Fills the ranking format from the string table, e.g. rank 7 replaces its "%d" with "7".
QString rankingText(int rank) {
    return lottery_screens::formatWithNumber(QStringLiteral("FORMAT_YOUR_CURRENT_RANKING"), rank);
}

}  // namespace

LotteryRankListViewController::LotteryRankListViewController() {
    YOQUEL_ASSERT_MAIN_THREAD();
}

// Any request still outstanding is cancelled and dropped, since its blocks capture this.
LotteryRankListViewController::~LotteryRankListViewController() { cancelLoading(); }

void LotteryRankListViewController::viewDidLoad() {
    const QSizeF screen = ui::Window::mainScreenSize();
    const qreal w = screen.width();
    const qreal h = screen.height();
    const qreal statusBar = ui::Application::shared().statusBarFrame().height();
    ui::View* root = view();
    root->setBackgroundColor(QColor(27, 31, 38));

    // The strip's picture only changes downwards, so stretching it across shows what its pattern would
    // (the kit's pattern brush draws @2x pictures at half size).
    auto* topBar = new ui::ImageView(QRectF(0, 0, w, 31));
    topBar->setImage(ui::Image::named(QStringLiteral("game_rank_screen")));
    root->addSubview(topBar);
    auto* winner = new UIFlashLabel(QRectF(0, 0, w, 31));
    winner->setBackgroundColor(Qt::transparent);
    winner->setTextColor(Qt::white);
    winner->setFont(platform::text::systemFont(14));
    root->addSubview(winner);
    winnerLabel_ = winner;

    // The container fills what is left under the 31-point strip, keeping the status bar height and
    // 68 points at the bottom for the back button; e.g. a 480-high screen with a 20-point bar
    // gives 480 - 20 - 31 - 68 = 361.
    const qreal containerHeight = h - statusBar - 31 - 68;
    auto* container = new ui::View(QRectF(0, 31, w, containerHeight));
    auto* containerImage = new ui::ImageView(container->bounds());
    containerImage->setImage(ui::Image::named(QStringLiteral("game_rank_bg")));
    container->addSubview(containerImage);
    root->addSubview(container);

    ui::Label* description = whiteLabel(QRectF(0, 15, 320, 50), 14);
    description->setTextAlignment(ui::TextAlignment::Center);
    description->setNumberOfLines(0);
    description->setText(localizedString(QStringLiteral("DSC_RANK_LIST")));
    // Measures the wrapped text in a 320-wide, practically unbounded box, so the frame takes
    // exactly the lines it needs; the table then starts 15 points below it.
    const QSizeF optimum = description->sizeThatFits(QSizeF(320, 10000));
    description->setFrame(QRectF(0, 15, 320, optimum.height()));
    container->addSubview(description);

    auto* table = new ui::TableView(QRectF(0, description->frame().bottom() + 15, 320, containerHeight - 125));
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setScrollEnabled(true);
    table->setClipsToBounds(true);
    // The controller is both data source and delegate, so the rows come straight from rankArray_.
    table->setDataSource(this);
    table->setDelegate(this);
    container->addSubview(table);
    rankTableView_ = table;

    ui::Label* ranking = whiteLabel(QRectF(20, containerHeight - 53, 180, 25), 14);
    // Starts from the rank LotteryCenter holds; a successful list load overwrites it with the
    // portal's ranno.
    ranking->setText(rankingText(LotteryCenter::rankno()));
    container->addSubview(ranking);
    currentRankingLabel_ = ranking;

    // Apply sits on the rank line's row, 20 points in from the right edge.
    auto* apply = new ui::Button(QRectF(w - 120, ranking->frame().y(), 100, 25));
    apply->setBackgroundImage(ui::Image::named(QStringLiteral("game_rank_submit.png")));
    apply->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* sender) { commit(sender); });
    container->addSubview(apply);
    applyButton_ = apply;

    auto* backButton = new ui::Button(QRectF(101, h - 50, 117, 31));
    backButton->setBackgroundImage(ui::Image::named(QStringLiteral("game_randk_ok.png")));
    backButton->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* sender) { back(sender); });
    root->addSubview(backButton);
    backButton_ = backButton;
}

void LotteryRankListViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
}

void LotteryRankListViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Both loads run on every appearance rather than once at load, so coming back from the form
    // shows a fresh list.
    reloadRankList();
    reloadWinner();
}

void LotteryRankListViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // Every appearance loads afresh; a load still on its way when the list goes would keep the busy
    // panel over the next screen.
    cancelLoading();
}

// Only the rank request shows the busy panel, so the panel is hidden only when that request was
// still pending. The winner request is just cancelled.
void LotteryRankListViewController::cancelLoading() {
    if (winnerRequest_) {
        winnerRequest_->clearDelegatesAndCancel();
        winnerRequest_.reset();
    }
    if (rankRequest_) {
        rankRequest_->clearDelegatesAndCancel();
        rankRequest_.reset();
        UIShowBusyView::hide();
    }
}

// ---- loading

void LotteryRankListViewController::reloadRankList() {
    // An earlier list load is cancelled before the new one replaces it, so only one completion
    // block answers.
    if (rankRequest_) rankRequest_->clearDelegatesAndCancel();
    UIShowBusyView::show();
    rankRequest_ = lottery::rankListRequest();
    rankRequest_->setCompletionBlock([this](platform::HttpRequest& r) {
        const QJsonObject reply = decodeObject(r.responseData());
        // Clearing the pointer on every answer means a later cancelLoading neither cancels this
        // request nor hides the panel a second time.
        rankRequest_.reset();
        // Only a successful status replaces the rows and the rank. Otherwise the old rows stay,
        // but the table still reloads and the panel still hides.
        if (isStatusSuccess(reply)) {
            const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
            rankArray_ = data.value(QStringLiteral("ranklist")).toArray();
            ranNumber_ = platform::values::jsonInt(data.value(QStringLiteral("ranno")));
            // The label is held by a weak pointer and checked, because it may be gone by the time
            // the answer arrives.
            if (currentRankingLabel_) currentRankingLabel_->setText(rankingText(ranNumber_));
        }
        if (rankTableView_) rankTableView_->reloadData();
        UIShowBusyView::hide();
    });
    // On a network failure the list and rank stay as they were; only the request pointer and the
    // busy panel are cleared.
    rankRequest_->setFailedBlock([this](platform::HttpRequest&) {
        rankRequest_.reset();
        UIShowBusyView::hide();
    });
    rankRequest_->startAsynchronous();
}

// The winner line loads without the busy panel; a failed or unsuccessful reply leaves the label's
// previous text in place.
void LotteryRankListViewController::reloadWinner() {
    if (winnerRequest_) winnerRequest_->clearDelegatesAndCancel();
    winnerRequest_ = lottery::winnersInfoRequest();
    winnerRequest_->setCompletionBlock([this](platform::HttpRequest& r) {
        const QJsonObject reply = decodeObject(r.responseData());
        winnerRequest_.reset();
        if (!isStatusSuccess(reply) || !winnerLabel_) return;
        // Whatever the data value is, it is turned into text, then updateLabel is called so the
        // flash label takes up the new text.
        winnerLabel_->setText(platform::values::describe(reply.value(QStringLiteral("data"))));
        winnerLabel_->updateLabel();
    });
    winnerRequest_->setFailedBlock([this](platform::HttpRequest&) { winnerRequest_.reset(); });
    winnerRequest_->startAsynchronous();
}

// ---- actions

void LotteryRankListViewController::back(QObject* sender) {
    Q_UNUSED(sender);
    // Pops without animation; outside a navigation stack the tap does nothing.
    if (ui::NavigationController* nav = navigationController()) nav->popViewController(false);
}

void LotteryRankListViewController::commit(QObject* sender) {
    Q_UNUSED(sender);
    // Each tap pushes a new application form, without animation.
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(new LotteryApplyViewController(), false);
}

// ---- rows

int LotteryRankListViewController::numberOfRowsInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    // One row per entry from the last successful load; zero rows until one arrives.
    return static_cast<int>(rankArray_.size());
}

qreal LotteryRankListViewController::heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    Q_UNUSED(indexPath);
    return kRowHeight;
}

// cellForRowAtIndexPath finds these labels by tag 1 and 2, so no other content subview may use
// those tags. The left label holds rank and name; the right one holds the score, in FFF000,
// aligned right.
void LotteryRankListViewController::addSubViewsForCell(ui::TableViewCell* cell) {
    ui::Label* left = whiteLabel(QRectF(20, 0, 150, kRowHeight), 16);
    left->setTag(kLeftLabelTag);
    cell->contentView()->addSubview(left);
    ui::Label* right = whiteLabel(QRectF(150, 0, 150, kRowHeight), 16);
    right->setTextColor(colorFromHexString(QStringLiteral("FFF000")));
    right->setTextAlignment(ui::TextAlignment::Right);
    right->setTag(kRightLabelTag);
    cell->contentView()->addSubview(right);
}

QString LotteryRankListViewController::scoreText(const QJsonObject& row) {
    // GameTime is in seconds, and each part is zero-padded to two digits; e.g. 125 gives "
    // (02'05'')" after the score.
    const int seconds = platform::values::jsonInt(row.value(QStringLiteral("GameTime")));
    return platform::values::describe(row.value(QStringLiteral("GameScoreAll"))) +
           platform::values::format(" (%.2d'%.2d'')", seconds / 60, seconds % 60);
}

ui::TableViewCell* LotteryRankListViewController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                        const ui::IndexPath& indexPath) {
    // A dequeued cell already has its labels; only a newly made cell gets them built.
    ui::TableViewCell* cell = tableView->dequeueReusableCell(kCellIdentifier);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(Qt::transparent);
        cell->contentView()->setBackgroundColor(Qt::transparent);
        addSubViewsForCell(cell);
    }
    // The static casts rely on addSubViewsForCell having put labels under these tags.
    auto* left = static_cast<ui::Label*>(cell->contentView()->viewWithTag(kLeftLabelTag));
    auto* right = static_cast<ui::Label*>(cell->contentView()->viewWithTag(kRightLabelTag));
    // An index outside rankArray_ clears both labels instead of reading past the array, so a
    // reused cell shows nothing stale.
    if (indexPath.row >= 0 && indexPath.row < rankArray_.size()) {
        const QJsonObject row = rankArray_.at(indexPath.row).toObject();
        // The left text is RowNum, a space, then PlayerName; e.g. row 3 reads "3 " followed by the
        // name.
        left->setText(platform::values::describe(row.value(QStringLiteral("RowNum"))) + QLatin1Char(' ') +
                      platform::values::describe(row.value(QStringLiteral("PlayerName"))));
        right->setText(scoreText(row));
    } else {
        left->setText(QString());
        right->setText(QString());
    }
    return cell;
}

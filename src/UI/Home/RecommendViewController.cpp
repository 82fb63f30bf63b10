/*
 * Runs the home screen: a refreshable table whose row 0 is the banner and whose rows 1 to 3 are
 * the three section cells, made once in initView and kept by the controller. loadData starts the
 * banner's load and every cell's load, then reloads the table. Each cell reports back through the
 * delegate methods. These reload the table so new cell heights apply, and they end the
 * pull-to-refresh once no cell is still requesting. The bar buttons open settings and either the
 * lottery or the QR scanner.
 */
#include "UI/Home/RecommendViewController.h"

#include "Lottery/LotteryCenter.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"
#include "Service/AppGlobal.h"
#include "Service/HintBubble.h"
#include "Service/SharedFunctions.h"
#include "UI/Home/RecommendedListViewController.h"
#include "UI/List/ListCommon.h"
#include "UI/Settings/SettingController.h"
#include "UI/Widgets/ScreenRoutes.h"
#include "UI/Widgets/WidgetHooks.h"

namespace {

constexpr qreal kNavigationBarHeight = 44;

}  // namespace

RecommendViewController::RecommendViewController() {
    YOQUEL_ASSERT_MAIN_THREAD();
}

RecommendViewController::~RecommendViewController() {
    // The cells are ours; the table hands them back when it goes first.
    delete ascrolldview_.data();
    for (const auto& cell : listCells_) delete cell.data();
}

// A function-local static, so every instance of the controller shares one tab bar rule state.
TabBarRuleState& RecommendViewController::tabBarRule() {
    static TabBarRuleState state;
    return state;
}

// Cells already deleted show up as null entries.
QList<RecommendListCell*> RecommendViewController::listCells() const {
    QList<RecommendListCell*> out;
    for (const auto& cell : listCells_) out.append(cell.data());
    return out;
}

void RecommendViewController::loadView() {
    auto* view = new ui::View(QRectF(QPointF(0, 0), ui::Window::mainScreenSize()));
    view->setBackgroundColor(Qt::transparent);
    setView(view);
}

// initView must run before loadData, because loadData walks the cells that initView creates.
void RecommendViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto* titleLabel = new ui::Label(QRectF(0, 0, 120, 35));
    titleLabel->setBackgroundColor(Qt::transparent);
    titleLabel->setFont(platform::text::systemFont(17));
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    titleLabel->setTextColor(Qt::white);
    titleLabel->setText(QStringLiteral("Yoquel游戏中心"));
    navigationItem()->setTitleView(titleLabel);
    buildBarButtons();

    const qreal screenWidth = ui::Window::mainScreenSize().width();
    // The table takes the screen height minus the navigation bar's 44 points.
    auto* table = new UIExtendedTableView(QRectF(0, 0, screenWidth, view()->bounds().height() - kNavigationBarHeight));
    table->setSupportRefresh(true);
    table->setSupportPager(false);
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setShowsVerticalScrollIndicator(false);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setExtendedDelegate(this);
    view()->addSubview(table);
    maintable_ = table;

    initView();
    loadData();
}

void RecommendViewController::buildBarButtons() {
    const ui::Image settingImage = ui::Image::named(QStringLiteral("settingicon.png"));
    auto* setting = new ui::Button(QRectF(QPointF(0, 0), settingImage.size()));
    setting->setBackgroundImage(settingImage);
    // A badge marks the settings button only when the setting "HasNewsActivity" is "YES".
    if (AppGlobal::settingValueWithKey(QStringLiteral("HasNewsActivity")) == QLatin1String("YES")) {
        const ui::Image badge = ui::Image::named(QStringLiteral("settingnews.png"));
        auto* mark = new ui::ImageView(QRectF(QPointF(25, 2), badge.size()));
        mark->setImage(badge);
        setting->addSubview(mark);
    }
    setting->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { pushSettingView(); });
    navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(setting));
    settingButton_ = setting;

    ui::Button* right = nullptr;
    // The right button's look is chosen once, when it is built. While the game status is on it is
    // an animated lottery icon with a new flag; otherwise it is the QR code button tagged
    // kQRButtonTag.
    if (LotteryCenter::gameStatus()) {
        right = new ui::Button(QRectF(0, 0, 44, 44));
        auto* animated = new ui::ImageView(QRectF(20, 12, 20, 20));
        QList<ui::Image> frames;
        for (int n : {1, 2, 3, 2, 4, 2, 3, 2, 4, 2})
            frames.append(ui::Image::named(QStringLiteral("lottery_icon_%1.png").arg(n)));
        animated->setAnimationImages(frames);
        animated->setAnimationDuration(1.0);
        animated->setAnimationRepeatCount(0);
        animated->startAnimating();
        right->addSubview(animated);
        auto* flag = new ui::ImageView(QRectF(0, 6, 24, 11));
        flag->setImage(ui::Image::named(QStringLiteral("flag_NEW.png")));
        right->addSubview(flag);
    } else {
        const ui::Image qr = ui::Image::named(QStringLiteral("QCcode.png"));
        right = new ui::Button(QRectF(QPointF(0, 0), qr.size()));
        right->setImage(qr);
        right->setTag(kQRButtonTag);
    }
    right->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { onRightButton(); });
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(right));
    rightButton_ = right;
}

void RecommendViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // A full list hides the right button while it shows; it comes back with the home screen.
    if (rightButton_) rightButton_->setHidden(false);
}

void RecommendViewController::initView() {
    const qreal screenWidth = ui::Window::mainScreenSize().width();
    // The banner and the cells are kept by their owner, which is why the destructor deletes them
    // itself.
    auto* banner = new scorllAdvertisingView(QRectF(0, 0, screenWidth, scorllAdvertisingView::kHeight));
    banner->setKeptByOwner(true);
    ascrolldview_ = banner;
    // Section types 1, 2 and 3, in table order after the banner.
    for (int type = 1; type <= 3; ++type) {
        RecommendListCell* cell = RecommendListCell::loadFromLayout();
        cell->setKeptByOwner(true);
        cell->setCellType(type);
        cell->setDelegate(this);
        listCells_.append(cell);
    }
}

void RecommendViewController::loadData() {
    // Every load, a refresh included, restarts the banner and all three cells together.
    if (ascrolldview_) ascrolldview_->loadRemoteData();
    for (const auto& cell : listCells_) {
        if (cell) cell->loadData();
    }
    if (maintable_) maintable_->reloadData();
}

void RecommendViewController::pushSettingView() {
    auto* navigation = new ui::NavigationController(new SettingController());
    presentViewController(navigation, true);
}

// The game status is read again at tap time, so the action follows the current status rather than
// the one the button was built with.
void RecommendViewController::onRightButton() {
    if (LotteryCenter::gameStatus()) {
        LotteryCenter::appearLottery();
        return;
    }
    if (screenRoutes().showQRScanner) screenRoutes().showQRScanner(this);
}

// Returns nullptr without pushing when the type has no list condition or the controller has no
// navigation controller.
RecommendedListViewController* RecommendViewController::pushListForType(int cellType) {
    const QJsonObject condition = RecommendListCell::fullListCondition(cellType);
    if (condition.isEmpty() || !navigationController()) return nullptr;
    if (widgetHooks().setTabBarVisibility) widgetHooks().setTabBarVisibility(true, true);
    auto* list = new RecommendedListViewController(condition);
    navigationController()->pushViewController(list, true);
    return list;
}

int RecommendViewController::numberOfRowsInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    // The banner plus one row per cell: four rows with the three sections.
    return 1 + int(listCells_.size());
}

ui::TableViewCell* RecommendViewController::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    // Row 0 is always the banner; a row past the cells gives null.
    if (indexPath.row == 0) return ascrolldview_.data();
    const int index = indexPath.row - 1;
    return index < listCells_.size() ? listCells_.at(index).data() : nullptr;
}

qreal RecommendViewController::heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    // The banner has a fixed height; each section asks its cell, and a missing cell gives 0.
    if (indexPath.row == 0) return scorllAdvertisingView::kHeight;
    const int index = indexPath.row - 1;
    RecommendListCell* cell = index < listCells_.size() ? listCells_.at(index).data() : nullptr;
    return cell ? cell->cellHeight() : 0;
}

void RecommendViewController::scrollViewDidScroll(ui::ScrollView* scrollView) {
    // The scroll is passed to the table first for its pull-to-refresh handling, then to the tab
    // bar rule.
    if (maintable_) maintable_->exScrollViewDidScroll(scrollView);
    applyTabBarRule(tabBarRule(), scrollView);
}

void RecommendViewController::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) {
    Q_UNUSED(willDecelerate);
    if (maintable_) maintable_->exScrollViewDidEndDragging(scrollView);
}

void RecommendViewController::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    // Offline, the refresh only shows a toast and nothing is loaded.
    if (!isNetworkReachable()) {
        showToast(QString::fromUtf8(list_common::kNoNetworkToast), list_common::kNoNetworkToastMs);
        return;
    }
    table->setRequestType(UIExtendedTableView::RequestRefresh);
    loadData();
}

// The pager is turned off in viewDidLoad, so there is no next page to load.
void RecommendViewController::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) { Q_UNUSED(table); }

// Deleted cells are skipped. One cell still requesting is enough to keep the refresh open.
bool RecommendViewController::extendedTableDataSourceIsRequesting(UIExtendedTableView* table) {
    Q_UNUSED(table);
    for (const auto& cell : listCells_) {
        if (cell && cell->dataRequesting()) return true;
    }
    return false;
}

void RecommendViewController::recommendListCell(RecommendListCell* cell, int finisiedRequest, int cellType) {
    Q_UNUSED(cell);
    Q_UNUSED(finisiedRequest);
    Q_UNUSED(cellType);
    if (!maintable_) return;
    // The refresh ends only when the last running cell reports. The table reloads on every report,
    // so each cell's new height applies.
    if (!extendedTableDataSourceIsRequesting(maintable_)) maintable_->dataSourceDidFinishedRequesting(maintable_);
    maintable_->reloadData();
}

void RecommendViewController::recommendListCellTitleTapped(RecommendListCell* cell, int titleTappWithCellType) {
    Q_UNUSED(cell);
    pushListForType(titleTappWithCellType);
}

// A cached layout only needs a reload for its new height; it does not end the refresh.
void RecommendViewController::recommendListCellDataShouldReload(RecommendListCell* cell) {
    Q_UNUSED(cell);
    if (maintable_) maintable_->reloadData();
}

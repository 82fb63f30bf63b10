#include "UI/Settings/SettingController.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Services/Ui/ShareClient.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Switch.h"
#include "Platform/Ui/Window.h"
#include "Service/AppGlobal.h"
#include "Service/AppSetting.h"
#include "Service/HintBubble.h"
#include "UI/Activity/AdvertActivityController.h"
#include "UI/Settings/AboutViewController.h"
#include "UI/Settings/SettingsLook.h"
#include "UI/Settings/SubmitAdviceController.h"
#include "UI/Widgets/WidgetHooks.h"

using platform::services::ShareClient;

namespace {

const QString kAlertTitle = QStringLiteral("Yoquel游戏中心");

// Row icons are read straight from their files, the @2x one on a screen of scale 2.
ui::Image iconNamed(const QString& name) {
    const bool retina = platform::device::screenScale() >= 2.0;
    const QString base = ui::Image::resourceRoot() + QStringLiteral("/images/") + name;
    ui::Image image = ui::Image::fromFile(base + (retina ? QStringLiteral("@2x.png") : QStringLiteral(".png")));
    if (image.isNull() && retina) image = ui::Image::fromFile(base + QStringLiteral(".png"));
    return image;
}

// The switch inside a cell: the first content subview tagged 10000 to 10011.
ui::Switch* switchOfCell(ui::TableViewCell* cell) {
    if (!cell) return nullptr;
    for (ui::View* v : cell->contentView()->subviews()) {
        if (v->tag() >= SettingController::kSwitchTagBase && v->tag() <= SettingController::kSwitchTagBase + 11)
            return qobject_cast<ui::Switch*>(v);
    }
    return nullptr;
}

}  // namespace

SettingController::SettingController() {
    YOQUEL_ASSERT_MAIN_THREAD();
}

SettingController::~SettingController() = default;

void SettingController::initData() {
    struct RowLook {
        int section, settingType, cellType;
        const char* title;
        const char* subTitle;
        const char* icon;
    };
    static const RowLook rows[] = {
        {0, 0, 0, "活动中心", "", "活动中心"},
        {1, 1, 1, "桌面下载", "直接在桌面下载", "桌面下载"},
        {1, 3, 1, "节省流量", "降低应用图标质量以节省流量", "节省流量"},
        {2, 4, 1, "桌面提示", "桌面显示软件更新数量", "桌面提示"},
        {2, 5, 1, "仅在WIFI环境下下载", "避免通过2G/3G下载产生流量费用", "仅用WIFI"},
        {2, 6, 1, "删除软件包", "软件安装完成后自动删除软件包", "删除安装包"},
        {2, 7, 0, "清除所有缓存", "", "清除缓存"},
        {3, 8, 1, "绑定新浪微博", "", "绑定新浪"},
        {3, 9, 1, "绑定腾讯微博", "", "绑定腾讯"},
        {4, 10, 0, "意见反馈", "", "意见反馈"},
        {4, 11, 0, "关于", "", "关于我们"},
    };
    data_.clear();
    for (const RowLook& s : rows) {
        data_.append(Row{s.section, s.settingType, s.cellType, QString::fromUtf8(s.title),
                         QString::fromUtf8(s.subTitle), iconNamed(QString::fromUtf8(s.icon))});
    }
}

void SettingController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    if (widgetHooks().setTabBarVisibility) widgetHooks().setTabBarVisibility(false, true);
    initData();

    const ui::Image pattern = ui::Image::named(QStringLiteral("appBackground-iphone.png"));
    if (ui::NavigationController* nav = navigationController()) nav->navigationBar()->setBackgroundImage(pattern);
    settingslook::setBackground(view());
    settingslook::setUpBar(navigationItem(), this, [this] { backButtonTapped(); }, QStringLiteral("完成"),
                           QStringLiteral("设置"), settingslook::kOrange);

    const QRectF bounds = view()->bounds();
    auto* table = new ui::TableView(QRectF(0, 0, bounds.width(), bounds.height() - ui::kNavigationBarHeight),
                                    ui::TableViewStyle::Plain);
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setDelegate(this);
    table->setDataSource(this);
    view()->addSubview(table);
    tableView_ = table;
}

const SettingController::Row* SettingController::rowAt(const ui::IndexPath& indexPath) const {
    for (int i = 0; i < data_.size(); ++i) {
        if (data_.at(i).section != indexPath.section) continue;
        const int at = i + indexPath.row;
        if (indexPath.row < 0 || at >= data_.size() || data_.at(at).section != indexPath.section) return nullptr;
        return &data_.at(at);
    }
    return nullptr;
}

int SettingController::numberOfSectionsInTableView(ui::TableView*) {
    return data_.isEmpty() ? 0 : data_.last().section + 1;
}

int SettingController::numberOfRowsInSection(ui::TableView*, int section) {
    int rows = 0;
    for (const Row& row : std::as_const(data_)) rows += row.section == section ? 1 : 0;
    return rows;
}

qreal SettingController::heightForHeaderInSection(ui::TableView*, int section) { return section == 0 ? 0 : 35; }

ui::View* SettingController::viewForHeaderInSection(ui::TableView*, int section) {
    if (section == 0) return nullptr;
    // One clear spacer per section: a view stands in one place only.
    auto* header = new ui::View(QRectF(0, 0, 320, 35));
    header->setBackgroundColor(Qt::transparent);
    return header;
}

ui::TableViewCell* SettingController::newCell(ui::TableView* tableView) {
    auto* cell = new ui::TableViewCell(ui::TableViewCellStyle::Subtitle, QString::fromLatin1(kCellIdentifier));
    const qreal height = tableView->rowHeight();
    cell->setFrame(QRectF(0, 0, tableView->bounds().width(), height));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The row is a tenth of white over the screen's dark pattern: the cell itself stays clear (the kit's
    // cells are white until told otherwise, which hid the white titles).
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setBackgroundColor(Qt::transparent);
    auto* background = new ui::View(cell->bounds());
    background->setBackgroundColor(QColor(255, 255, 255, 26));
    cell->setBackgroundView(background);
    cell->textLabel()->setTextColor(Qt::white);
    cell->textLabel()->setFont(platform::text::systemFont(17));
    cell->detailTextLabel()->setFont(platform::text::systemFont(9));
    cell->detailTextLabel()->setTextColor(QColor(150, 150, 150));

    auto* toggle = new ui::Switch();
    toggle->setOnTintColor(QColor(69, 186, 91));
    toggle->setTag(kSwitchTagBase);
    const QSizeF size = toggle->frame().size();
    toggle->setFrame(QRectF(QPointF(cell->bounds().width() - size.width() - 10, (height - size.height()) / 2), size));
    QPointer<SettingController> self(this);
    toggle->addTarget(this, ui::ControlEventValueChanged, [self](ui::Control* sender) {
        if (self) self->switchTapped(qobject_cast<ui::Switch*>(sender));
    });
    cell->contentView()->addSubview(toggle);

    const QColor lineColor(87, 87, 87, 102);
    auto* top = new ui::View(QRectF(0, 0, 320, 1));
    top->setTag(kTopLineTag);
    auto* bottom = new ui::View(QRectF(0, height - 1, 320, 1));
    bottom->setTag(kBottomLineTag);
    for (ui::View* line : {top, bottom}) {
        line->setBackgroundColor(lineColor);
        line->setHidden(true);
        cell->addSubview(line);
    }
    return cell;
}

ui::TableViewCell* SettingController::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    ui::TableViewCell* cell = tableView->dequeueReusableCell(QString::fromLatin1(kCellIdentifier));
    if (!cell) cell = newCell(tableView);
    const Row* row = rowAt(indexPath);
    if (!row) return cell;

    cell->textLabel()->setText(row->title);
    cell->detailTextLabel()->setText(row->subTitle.isEmpty() ? QString(QLatin1String("")) : row->subTitle);
    cell->imageView()->setImage(row->icon);
    if (ui::View* top = cell->viewWithTag(kTopLineTag)) top->setHidden(false);
    const bool last = indexPath.row == numberOfRowsInSection(tableView, indexPath.section) - 1;
    if (ui::View* bottom = cell->viewWithTag(kBottomLineTag)) bottom->setHidden(!last);

    ui::Switch* toggle = switchOfCell(cell);
    if (toggle) {
        toggle->setTag(kSwitchTagBase + row->settingType);
        toggle->setHidden(true);
    }
    if (row->cellType == 1) {
        if (toggle) toggle->setHidden(false);
        cell->setAccessoryView(nullptr);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
        initSwitchCell(cell, *row, toggle, row->settingType);
    } else {
        cell->setAccessoryView(new ui::ImageView(ui::Image::named(QStringLiteral("turn"))));
    }
    return cell;
}

void SettingController::initSwitchCell(ui::TableViewCell*, const Row&, ui::Switch* switchView, int settingType) {
    if (!switchView) return;
    bool on = false;
    if (const std::optional<bool> stored = storedSetting(settingType)) {
        on = *stored;
    } else if (settingType == 8) {
        on = ShareClient::shared().hasAuthorized(ShareClient::SinaWeibo);
    } else if (settingType == 9) {
        on = ShareClient::shared().hasAuthorized(ShareClient::TencentWeibo);
    } else {
        return;
    }
    switchView->setOn(on, false);
}

std::optional<bool> SettingController::storedSetting(int settingType) {
    const AppSetting& setting = AppSetting::sharedSetting();
    switch (settingType) {
        case 1: return setting.getDesktopInstall();
        case 3: return setting.getSaveNetworkBand();
        case 4: return setting.getShowDesktopBadge();
        case 5: return setting.getOnlyWifi();
        case 6: return setting.getDeletePackageAfterInstall();
        default: return std::nullopt;
    }
}

void SettingController::switchTapped(ui::Switch* sender) {
    if (!sender) return;
    AppSetting& setting = AppSetting::sharedSetting();
    const bool on = sender->isOn();
    const int settingType = sender->tag() - kSwitchTagBase;
    switch (settingType) {
        case 1: setting.setDesktopInstall(on); break;
        case 3: setting.setSaveNetworkBand(on); break;
        case 4: setting.setShowDesktopBadge(on); break;
        case 5: setting.setOnlyWifi(on); break;
        case 6: setting.setDeletePackageAfterInstall(on); break;
        case 8:
        case 9: {
            const int service = sender->tag() - kSwitchTagBase == 8 ? ShareClient::SinaWeibo : ShareClient::TencentWeibo;
            ShareClient& client = ShareClient::shared();
            if (on && !client.hasAuthorized(service)) {
                QPointer<ui::Switch> toggle(sender);
                client.authorize(service, [toggle](int state) {
                    if (state != ShareClient::AuthorizeSuccess && toggle) toggle->setOn(false, false);
                });
            } else {
                askToUnbind(sender, service);
            }
            break;
        }
        default: break;
    }
    // A setting whose write failed keeps its stored value, and its switch goes back to show it.
    if (const std::optional<bool> stored = storedSetting(settingType); stored && *stored != sender->isOn())
        sender->setOn(*stored, true);
}

void SettingController::askToUnbind(ui::Switch* sender, int service) {
    const QString message = service == ShareClient::SinaWeibo ? QStringLiteral("你是否要取消绑定新浪微博?")
                                                              : QStringLiteral("你是否要取消绑定腾讯微博?");
    QPointer<ui::Switch> toggle(sender);
    auto* alert = new ui::AlertView(
        kAlertTitle, message,
        ui::AlertButtonItem{QStringLiteral("取消"), [toggle] { if (toggle) toggle->setOn(true); }},
        {ui::AlertButtonItem{QStringLiteral("确定"), [toggle, service] {
             ShareClient::shared().cancelAuthorize(service);
             if (toggle) toggle->setOn(false);
         }}});
    alert->show();
}

void SettingController::askToClearCache() {
    auto* alert = new ui::AlertView(
        kAlertTitle, QStringLiteral("清除缓存会删除所有已经下载的应用，确定清除么?"),
        ui::AlertButtonItem{QStringLiteral("取消"), {}},
        {ui::AlertButtonItem{QStringLiteral("确定"), [] {
             showToast(QStringLiteral("正在清理缓存..."), 2000);
             AppGlobal::clearCache();
             platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kDownloadedQueueRemovedNotification));
             showToast(QStringLiteral("清理完成..."), 2000);
         }}});
    alert->show();
}

void SettingController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    const Row* row = rowAt(indexPath);
    if (!row) return;
    ui::NavigationController* nav = navigationController();
    switch (row->settingType) {
        case 0:
            if (nav) nav->pushViewController(new AdvertActivityController(), true);
            break;
        case 10:
            if (nav) nav->pushViewController(new SubmitAdviceController(), true);
            break;
        case 11:
            if (nav) nav->pushViewController(new AboutViewController(), true);
            break;
        case 7:
            askToClearCache();
            break;
        default:
            break;  // switch rows
    }
}

void SettingController::backButtonTapped() {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNeedUpgradeRefreshNotification));
    ui::ViewController* modal = navigationController();
    if (!modal) modal = this;
    // The screen hid the tab bar as it opened; the screen under it must not be left without one, unless
    // its list was left at its end, whose last row the bar would cover.
    if (widgetHooks().showTabBarFor) widgetHooks().showTabBarFor(modal->presentingViewController(), true);
    modal->dismissViewController(true);
}

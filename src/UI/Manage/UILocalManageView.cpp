#include "UI/Manage/UILocalManageView.h"

#include "Download/LocalAppInfo.h"
#include "Download/TApplicationManager.h"
#include "Download/TDownloadQueue.h"
#include "Download/TLocalAppManager.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Ui/Application.h"
#include "Service/AppSetting.h"
#include "UI/Manage/UILocalListCell.h"
#include "UI/Manage/UILocalListUpdateCell.h"
#include "UI/Manage/UIManageListSectionView.h"

UILocalManageView::UILocalManageView(const QRectF& frame) : ui::TableView(frame) {
    YOQUEL_ASSERT_MAIN_THREAD();
    initProperty();
}

UILocalManageView::~UILocalManageView() { observers_.clear(); }

void UILocalManageView::initProperty() {
    appUpgradeCheckState_ = kCheckNone;
    setDataSource(this);
    setDelegate(this);
    setBackgroundColor(Qt::transparent);
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    checkRow();

    auto& center = platform::NotificationCenter::defaultCenter();
    auto observe = [&](const char* name, platform::NotificationCenter::Handler handler) {
        observers_.push_back(center.addObserver(QString::fromLatin1(name), std::move(handler)));
    };
    observe(TApplicationManager::kAppRefreshCompletedNotification,
            [this](const platform::Notification&) { notificationInstalledAppReadComplete(); });
    observe(TApplicationManager::kCheckAppUpgradeCompletedNotification,
            [this](const platform::Notification&) { notificationAppUpgradeCheck(true); });
    observe(TApplicationManager::kCheckAppUpgradeFailedNotification,
            [this](const platform::Notification&) { notificationAppUpgradeCheck(false); });
    for (const char* name : {TDownloadQueue::kQueueRemovedNotification, TDownloadQueue::kStatusChangedNotification,
                             TDownloadQueue::kQueueAddedNotification}) {
        observe(name, [this](const platform::Notification& n) { notificationDownloadStatusChanged(n); });
    }
    for (const char* name : {TLocalAppManager::kUninstallStatusChangedNotification,
                             TLocalAppManager::kUninstallCompleteNotification}) {
        observe(name, [this](const platform::Notification& n) { notificationUninstallProxy(n); });
    }
    observe(TLocalAppManager::kInstallCompleteNotification,
            [this](const platform::Notification&) { notificationInstallProxy(); });
}

UILocalListUpdateCell* UILocalManageView::checkRow() {
    if (updateCell_) return updateCell_;
    auto* cell = UILocalListUpdateCell::loadFromLayout();
    const QPointer<UILocalManageView> self(this);
    cell->updateHandel = [self] {
        if (self) self->startUpgradeCheck();
    };
    // The table owns it from the start (hidden until its row shows), so it goes with the page.
    cell->setHidden(true);
    addSubview(cell);
    updateCell_ = cell;
    return cell;
}

void UILocalManageView::startUpgradeCheck() {
    appUpgradeCheckState_ = kCheckRunning;
    checkRow()->setLoading();
    TApplicationManager::sharedManager().checkAppUpgrade(std::nullopt);
}

void UILocalManageView::firstLoad() {
    // The first fill checks for upgrades, but only from a list a scan has made: an installation's news
    // may fill the page before its scan ends, and must not take that check's place.
    upgradeCheckDue_ = true;
    readInstalledApps(true);
}

void UILocalManageView::readInstalledApps(bool rescan) {
    TApplicationManager& manager = TApplicationManager::sharedManager();
    int scanning = 0;
    manager.installedApplications(rescan, &scanning);
    // The scan's completion notification brings this back without a rescan.
    if (scanning) return;
    bool wasEmpty = false;
    {
        wasEmpty = installedApp_.isEmpty();
        needUpgradeApps_ = manager.appNeedUpgrade();
        installedApp_ = manager.installedApps().value_or(LocalAppList());
        setInstalledHeaderTitle();
    }
    if (wasEmpty || upgradeCheckDue_) {
        upgradeCheckDue_ = false;
        appUpgradeCheckState_ = kCheckRunning;
        manager.checkAppUpgrade(std::nullopt);
    }
    reloadData();
}

QList<std::shared_ptr<LocalAppInfo>> UILocalManageView::needUpgradeApps() const {
    return needUpgradeApps_;
}

QList<std::shared_ptr<LocalAppInfo>> UILocalManageView::installedApp() const {
    return installedApp_;
}

QList<UILocalListCell*> UILocalManageView::visibleRowCells(int section) const {
    QList<UILocalListCell*> cells;
    for (const ui::IndexPath& path : indexPathsForVisibleRows()) {
        if (path.section != section) continue;
        if (auto* cell = qobject_cast<UILocalListCell*>(ui::TableView::cellForRowAtIndexPath(path)))
            cells.append(cell);
    }
    return cells;
}

void UILocalManageView::updateBadge() {
    if (!AppSetting::sharedSetting().getShowDesktopBadge()) return;
    ui::Application::shared().setApplicationIconBadgeNumber(static_cast<int>(needUpgradeApps_.size()));
}

void UILocalManageView::setInstalledHeaderTitle() {
    if (installedSectionHeader_)
        installedSectionHeader_->setSectionTitle(QStringLiteral("已安装 ( %1 ) ").arg(installedApp_.size()));
}

// ---- table

int UILocalManageView::numberOfSectionsInTableView(ui::TableView* tableView) {
    Q_UNUSED(tableView);
    return 2;
}

int UILocalManageView::numberOfRowsInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    if (section == 0) {
        if (appUpgradeCheckState_ == kCheckRunning || appUpgradeCheckState_ == kCheckFailed) return 1;
        return static_cast<int>(needUpgradeApps_.size());
    }
    return static_cast<int>(installedApp_.size());
}

qreal UILocalManageView::heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    Q_UNUSED(indexPath);
    return UILocalListCell::cellHeight();
}

qreal UILocalManageView::heightForHeaderInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return kHeaderHeight;
}

ui::View* UILocalManageView::viewForHeaderInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    QPointer<UIManageListSectionView>& header = section == 0 ? canUpdateSectionHeader_ : installedSectionHeader_;
    if (!header) header = new UIManageListSectionView();
    if (section == 0) {
        header->setSectionTitle(QStringLiteral("可更新 ( %1 ) ").arg(needUpgradeApps_.size()));
    } else {
        header->setSectionTitle(QStringLiteral("已安装 ( %1 ) ").arg(installedApp_.size()));
    }
    return header;
}

ui::TableViewCell* UILocalManageView::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    if (indexPath.section == 0 &&
        (appUpgradeCheckState_ == kCheckRunning || appUpgradeCheckState_ == kCheckFailed)) {
        UILocalListUpdateCell* cell = checkRow();
        // Hidden until its row shows: the table never unhides a cell its data source hid.
        cell->setHidden(false);
        cell->setFrame(QRectF(0, 0, bounds().width(), UILocalListUpdateCell::kCellHeight));
        if (appUpgradeCheckState_ == kCheckRunning) {
            cell->setLoading();
        } else {
            cell->setFailed();
        }
        return cell;
    }
    const QList<std::shared_ptr<LocalAppInfo>>& items = indexPath.section == 0 ? needUpgradeApps_ : installedApp_;
    if (indexPath.row < 0 || indexPath.row >= items.size()) return nullptr;
    auto* cell = qobject_cast<UILocalListCell*>(tableView->dequeueReusableCell(UILocalListCell::cellReuseIdentity()));
    if (!cell) {
        cell = UILocalListCell::loadFromLayout();
        cell->firstLoad();
    }
    cell->setUILocalListCellType(indexPath.section == 0 ? UILocalListCell::Upgradable : UILocalListCell::Installed);
    cell->updateInfoWithEntry(items.at(indexPath.row), true, indexPath);
    cell->cellSeperator->setHidden(indexPath.row == items.size() - 1);
    return cell;
}

// ---- the engine's notifications

void UILocalManageView::notificationInstalledAppReadComplete() { readInstalledApps(false); }

void UILocalManageView::notificationAppUpgradeCheck(bool completed) {
    {
        if (completed) {
            appUpgradeCheckState_ = kCheckNone;
            needUpgradeApps_ = TApplicationManager::sharedManager().appNeedUpgrade();
            if (canUpdateSectionHeader_)
                canUpdateSectionHeader_->setSectionTitle(QStringLiteral("可更新 ( %1 ) ").arg(needUpgradeApps_.size()));
            updateBadge();
        } else if (needUpgradeApps_.isEmpty()) {
            appUpgradeCheckState_ = kCheckFailed;
            checkRow()->setFailed();
        } else {
            appUpgradeCheckState_ = kCheckNone;
        }
    }
    // The check row comes or goes with the state, so the rows are counted again.
    reloadData();
}

void UILocalManageView::refreshVisibleRows(const QString& bundleId) {
    for (int section : {0, 1}) {
        for (UILocalListCell* cell : visibleRowCells(section)) cell->appStatusChanged(bundleId);
    }
}

void UILocalManageView::notificationDownloadStatusChanged(const platform::Notification& notification) {
    const QString* object = notification.objectAs<QString>();
    const QString bundleId = object ? *object : QString();
    if (notification.name == QLatin1String(TDownloadQueue::kQueueRemovedNotification)) {
        bool upgradable = false;
        {
            for (const auto& app : std::as_const(needUpgradeApps_)) {
                if (app->bundleID == bundleId) upgradable = true;
            }
            if (upgradable) {
                // Its upgrade was cancelled: the row gets its upgrade button back.
                needUpgradeApps_ = TApplicationManager::sharedManager().appNeedUpgrade();
                updateBadge();
            }
        }
        if (upgradable) {
            reloadData();
            return;
        }
    }
    // The once-a-second tick carries no identifier.
    if (bundleId.isEmpty()) return;
    refreshVisibleRows(bundleId);
}

void UILocalManageView::notificationUninstallProxy(const platform::Notification& notification) {
    const QString* object = notification.objectAs<QString>();
    const QString bundleId = object ? *object : QString();
    if (notification.name == QLatin1String(TLocalAppManager::kUninstallStatusChangedNotification)) {
        refreshVisibleRows(bundleId);
        return;
    }
    std::shared_ptr<LocalAppInfo> app;
    bool uninstalled = false;
    {
        for (const auto& entry : std::as_const(installedApp_)) {
            if (entry->bundleID == bundleId) {
                app = entry;
                break;
            }
        }
        if (!app) return;
        uninstalled = app->status == LocalAppInfo::Status::Uninstalled;
        if (uninstalled) {
            needUpgradeApps_ = TApplicationManager::sharedManager().appNeedUpgrade();
            installedApp_.removeOne(app);
            updateBadge();
        }
    }
    if (uninstalled) {
        reloadData();
    } else {
        refreshVisibleRows(bundleId);
    }
}

void UILocalManageView::notificationInstallProxy() {
    {
        TApplicationManager& manager = TApplicationManager::sharedManager();
        const LocalAppList upgradable = manager.appNeedUpgrade();
        if (upgradable.size() != needUpgradeApps_.size()) {
            needUpgradeApps_ = upgradable;
            updateBadge();
        }
        installedApp_ = manager.installedApps().value_or(LocalAppList());
    }
    reloadData();
}

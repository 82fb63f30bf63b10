#include "UI/Manage/UIDownloadManageView.h"

#include "Download/LocalAppInfo.h"
#include "Download/TApplicationManager.h"
#include "Download/TDownloadQueue.h"
#include "Download/TLocalAppManager.h"
#include "Platform/Core/MainThread.h"
#include "UI/Manage/UIDownloadListCell.h"
#include "UI/Manage/UIManageListSectionView.h"
#include "UI/Widgets/WidgetHooks.h"

UIDownloadManageView::UIDownloadManageView(const QRectF& frame) : ui::TableView(frame) {
    YOQUEL_ASSERT_MAIN_THREAD();
    initProperty();
}

UIDownloadManageView::~UIDownloadManageView() { observers_.clear(); }

void UIDownloadManageView::initProperty() {
    setDataSource(this);
    setDelegate(this);
    setBackgroundColor(Qt::transparent);
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

    auto& center = platform::NotificationCenter::defaultCenter();
    auto observe = [&](const char* name, platform::NotificationCenter::Handler handler) {
        observers_.push_back(center.addObserver(QString::fromLatin1(name), std::move(handler)));
    };
    for (const char* name : {TDownloadQueue::kQueueAddedNotification, TDownloadQueue::kQueueRemovedNotification,
                             TDownloadQueue::kQueueChangedNotification, TDownloadQueue::kQueueCompleteNotification}) {
        observe(name, [this](const platform::Notification& n) { notificationDownloadQueueChanged(n); });
    }
    observe(TDownloadQueue::kStatusChangedNotification,
            [this](const platform::Notification&) { notificationDownloadStatusChanged(); });
    // An uninstallation ends: a downloaded row of the app no longer reads as installed.
    for (const char* name : {TLocalAppManager::kInstallStatusChangedNotification,
                             TLocalAppManager::kInstallCompleteNotification,
                             TLocalAppManager::kUninstallCompleteNotification}) {
        observe(name, [this](const platform::Notification&) { notificationInstallProxy(); });
    }
    observe(TLocalAppManager::kQueueRemovedNotification,
            [this](const platform::Notification&) { notificationDownloadQueueProxy(); });
    observe(TApplicationManager::kAppRefreshCompletedNotification,
            [this](const platform::Notification&) { notificationInstalledAppReadComplete(); });
}

void UIDownloadManageView::readDownloadingItems() {
    downloadingItems_.clear();
    for (const auto& item : TDownloadQueue::sharedQueue().downloadingItems()) {
        if (auto app = std::dynamic_pointer_cast<LocalAppInfo>(item)) downloadingItems_.append(app);
    }
}

void UIDownloadManageView::readDownloadedItems() { downloadedItems_ = TLocalAppManager::sharedManager().downloadedApps(); }

void UIDownloadManageView::firstLoad() {
    readDownloadingItems();
    readDownloadedItems();
    reloadData();
}

void UIDownloadManageView::tryShowLeading() {
    bool queued = false;
    {
        queued = !downloadingItems_.isEmpty();
    }
    if (queued && widgetHooks().showLeading) widgetHooks().showLeading(kLeadingType);
}

QList<std::shared_ptr<LocalAppInfo>> UIDownloadManageView::downloadingItems() const {
    return downloadingItems_;
}

QList<std::shared_ptr<LocalAppInfo>> UIDownloadManageView::downloadedItems() const {
    return downloadedItems_;
}

UIDownloadListCell* UIDownloadManageView::rowCell(const ui::IndexPath& indexPath) const {
    return qobject_cast<UIDownloadListCell*>(cellForRowAtIndexPath(indexPath));
}

QList<UIDownloadListCell*> UIDownloadManageView::visibleRowCells(int section) const {
    QList<UIDownloadListCell*> cells;
    for (const ui::IndexPath& path : indexPathsForVisibleRows()) {
        if (path.section != section) continue;
        if (UIDownloadListCell* cell = rowCell(path)) cells.append(cell);
    }
    return cells;
}

// ---- table

int UIDownloadManageView::numberOfSectionsInTableView(ui::TableView* tableView) {
    Q_UNUSED(tableView);
    return 2;
}

int UIDownloadManageView::numberOfRowsInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    return static_cast<int>(section == 0 ? downloadingItems_.size() : downloadedItems_.size());
}

qreal UIDownloadManageView::heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    Q_UNUSED(indexPath);
    return UIDownloadListCell::cellHeight();
}

qreal UIDownloadManageView::heightForHeaderInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return kHeaderHeight;
}

ui::View* UIDownloadManageView::viewForHeaderInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    QPointer<UIManageListSectionView>& header = section == 0 ? downloadingSectionHeader_ : downloadedSectionHeader_;
    if (!header) header = new UIManageListSectionView();
    if (section == 0) {
        header->setSectionTitle(QStringLiteral("下载中 ( %1 ) ").arg(downloadingItems_.size()));
    } else {
        header->setSectionTitle(QStringLiteral("已下载 ( %1 ) ").arg(downloadedItems_.size()));
    }
    return header;
}

ui::TableViewCell* UIDownloadManageView::cellForRowAtIndexPath(ui::TableView* tableView,
                                                               const ui::IndexPath& indexPath) {
    const QList<std::shared_ptr<LocalAppInfo>>& items = indexPath.section == 0 ? downloadingItems_ : downloadedItems_;
    if (indexPath.row < 0 || indexPath.row >= items.size()) return nullptr;
    auto* cell = qobject_cast<UIDownloadListCell*>(tableView->dequeueReusableCell(UIDownloadListCell::cellReuseIdentity()));
    if (!cell) {
        cell = UIDownloadListCell::loadFromLayout();
        cell->firstLoad();
    }
    cell->setUIDownloadListCellType(indexPath.section == 0 ? UIDownloadListCell::Downloading
                                                           : UIDownloadListCell::Downloaded);
    const std::shared_ptr<LocalAppInfo>& app = items.at(indexPath.row);
    const bool last = (!downloadingItems_.isEmpty() && downloadingItems_.last() == app) ||
                      (!downloadedItems_.isEmpty() && downloadedItems_.last() == app);
    cell->cellSeperator->setHidden(last);
    cell->updateInfoWithEntry(app, true, indexPath);
    return cell;
}

ui::TableViewCellEditingStyle UIDownloadManageView::editingStyleForRowAtIndexPath(ui::TableView* tableView,
                                                                                 const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    // The row shows its own delete button; the platform's control never shows. A swipe also ends the
    // swipe of any other row, as the phone's table does before it asks about the new one.
    UIDownloadListCell* swiped = rowCell(indexPath);
    closeDeleteButtons(swiped);
    if (swiped) swiped->setCellEditing(!swiped->isEditing(), true);
    return ui::TableViewCellEditingStyle::None;
}

void UIDownloadManageView::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    UIDownloadListCell* tapped = rowCell(indexPath);
    closeDeleteButtons(tapped);
    if (tapped) tapped->setCellEditing(!tapped->isEditing(), true);
}

void UIDownloadManageView::scrollViewWillBeginDragging(ui::ScrollView* scrollView) {
    Q_UNUSED(scrollView);
    closeDeleteButtons(nullptr);
}

void UIDownloadManageView::closeDeleteButtons(const UIDownloadListCell* except) {
    for (ui::TableViewCell* visible : visibleCells()) {
        auto* cell = qobject_cast<UIDownloadListCell*>(visible);
        if (cell && cell != except && cell->isEditing()) cell->setCellEditing(false, true);
    }
}

// ---- the engine's notifications

void UIDownloadManageView::notificationDownloadQueueChanged(const platform::Notification& notification) {
    readDownloadingItems();
    if (notification.name == QLatin1String(TDownloadQueue::kQueueCompleteNotification)) readDownloadedItems();
    reloadData();
}

void UIDownloadManageView::updateVisibleRows(int section) {
    for (UIDownloadListCell* cell : visibleRowCells(section)) cell->updateDownloadState();
}

void UIDownloadManageView::notificationDownloadStatusChanged() { updateVisibleRows(0); }

void UIDownloadManageView::notificationInstallProxy() { updateVisibleRows(1); }

void UIDownloadManageView::notificationDownloadQueueProxy() {
    readDownloadedItems();
    reloadData();
}

void UIDownloadManageView::notificationInstalledAppReadComplete() { updateVisibleRows(1); }

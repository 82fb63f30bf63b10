#pragma once

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/TableView.h"
#include "UI/Manage/UILocalListUpdateCell.h"
#include "UI/Manage/UIManageListSectionView.h"

class LocalAppInfo;
class UILocalListCell;

// The app-list page of the management tab: section 0 the installed apps the portal has a newer version
// of (or, while the upgrade check runs or after it failed with nothing to show, the check row), section 1
// every installed user app. Copies the engine's lists (the records are the engine's own), follows its
// notifications and keeps the icon badge at the number of upgradable apps when the badge setting is on.
// Main thread.
class UILocalManageView : public ui::TableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT

public:
    // appUpgradeCheckState
    static constexpr int kCheckNone = -1;
    static constexpr int kCheckRunning = 0;
    static constexpr int kCheckFailed = 1;
    static constexpr qreal kHeaderHeight = 38;

    explicit UILocalManageView(const QRectF& frame = QRectF());
    ~UILocalManageView() override;

    // The first fill: a rescan of the installed apps, then the upgrade check.
    void firstLoad();
    // Copies the engine's lists (after the scan, when rescan starts one) and reloads. The first such copy
    // after firstLoad, or one from an empty list, also starts the upgrade check, whatever filled the page
    // meanwhile.
    void readInstalledApps(bool rescan);

    int appUpgradeCheckState() const { return appUpgradeCheckState_; }
    QList<std::shared_ptr<LocalAppInfo>> needUpgradeApps() const;
    QList<std::shared_ptr<LocalAppInfo>> installedApp() const;
    UILocalListUpdateCell* updateCell() const { return updateCell_.data(); }
    // The visible app rows of a section (the check row is not one), in row order.
    QList<UILocalListCell*> visibleRowCells(int section) const;

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;

    // TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView* tableView) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

    // TableViewDelegate
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForHeaderInSection(ui::TableView* tableView, int section) override;
    ui::View* viewForHeaderInSection(ui::TableView* tableView, int section) override;

private:
    void initProperty();
    UILocalListUpdateCell* checkRow();
    void startUpgradeCheck();
    void updateBadge();
    void setInstalledHeaderTitle();
    void notificationInstalledAppReadComplete();
    void notificationAppUpgradeCheck(bool completed);
    void notificationDownloadStatusChanged(const platform::Notification& notification);
    void notificationUninstallProxy(const platform::Notification& notification);
    void notificationInstallProxy();
    void refreshVisibleRows(const QString& bundleId);

    int appUpgradeCheckState_ = kCheckNone;
    // firstLoad asked for the upgrade check and no read from the engine's list has sent it yet.
    bool upgradeCheckDue_ = false;
    QList<std::shared_ptr<LocalAppInfo>> needUpgradeApps_;
    QList<std::shared_ptr<LocalAppInfo>> installedApp_;
    // Held by the table while it shows; made again if the table discarded it.
    QPointer<UILocalListUpdateCell> updateCell_;
    QPointer<UIManageListSectionView> canUpdateSectionHeader_;
    QPointer<UIManageListSectionView> installedSectionHeader_;
    std::vector<platform::NotificationObserver> observers_;
};

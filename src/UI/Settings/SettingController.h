#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include "Platform/Ui/Image.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/ViewController.h"

namespace ui {
class Switch;
}

// The settings screen, presented modally in its own navigation controller: the activity centre, the five
// user settings as switches, cache clearing, the two weibo bindings, feedback and about. Main thread only.
class SettingController : public ui::ViewController,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate {
    Q_OBJECT

public:
    static constexpr int kSwitchTagBase = 10000;
    static constexpr int kTopLineTag = 9903;
    static constexpr int kBottomLineTag = 9904;
    static constexpr const char* kCellIdentifier = "cellId_SettingCell";
    static constexpr const char* kNeedUpgradeRefreshNotification = "com.yoqnet.needUpgradeRefresh";
    static constexpr const char* kDownloadedQueueRemovedNotification = "com.yoqnet.downloaded.QueueRemoved";

    struct Row {
        int section = 0;
        int settingType = 0;
        int cellType = 0;  // 1 switch row, 0 row with an arrow
        QString title;
        QString subTitle;
        ui::Image icon;
    };

    SettingController();
    ~SettingController() override;

    void initData();
    // A switch's value changed; its tag says which setting.
    void switchTapped(ui::Switch* sender);
    // Sets the switch from the stored setting or the sharing client's state.
    void initSwitchCell(ui::TableViewCell* cell, const Row& data, ui::Switch* switchView, int settingType);
    // The user setting a switch row shows; absent for the rows that are no user setting.
    static std::optional<bool> storedSetting(int settingType);
    void backButtonTapped();

    const QList<Row>& data() const { return data_; }
    ui::TableView* tableView() const { return tableView_.data(); }
    // The row shown at an index path, or null.
    const Row* rowAt(const ui::IndexPath& indexPath) const;

    // TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView* tableView) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    // TableViewDelegate
    qreal heightForHeaderInSection(ui::TableView* tableView, int section) override;
    ui::View* viewForHeaderInSection(ui::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    ui::TableViewCell* newCell(ui::TableView* tableView);
    void askToUnbind(ui::Switch* sender, int service);
    void askToClearCache();

    QList<Row> data_;
    QPointer<ui::TableView> tableView_;
};

#pragma once

#include <QDateTime>
#include <QList>

#include <memory>

#include "Model/AdvertActivity.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/ViewController.h"

// The activity centre: the activities the start-up fetch stored, current ones first, past ones after.
// Read once when the view loads. Main thread only.
class AdvertActivityController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
    Q_OBJECT

public:
    AdvertActivityController();
    ~AdvertActivityController() override;

    // Reads every row of the activity table, groups them and reloads the table.
    void readAllActivities();
    // Current (ending after `now`) and past activities, each group in the reverse of the given order.
    void groupData(const QList<std::shared_ptr<AdvertActivity>>& activities,
                   const QDateTime& now = QDateTime::currentDateTime());
    // Thumbnails come from the image cache as rows show; this drops any picture request still queued.
    void cancelAllIconLoading();
    void backButtonTapped();

    // Section 0 current, section 1 past.
    const QList<QList<std::shared_ptr<AdvertActivity>>>& data() const { return data_; }
    ui::TableView* table() const { return table_.data(); }

    // TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView* tableView) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    // TableViewDelegate
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForHeaderInSection(ui::TableView* tableView, int section) override;
    ui::View* viewForHeaderInSection(ui::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void initView();
    QList<QList<std::shared_ptr<AdvertActivity>>> data_;
    QPointer<ui::TableView> table_;
    ui::Image tumbLoading_;
    QList<std::shared_ptr<platform::HttpRequest>> iconLoadQueue_;
};

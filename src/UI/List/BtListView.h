#pragma once

#include <QPointer>

#include "Platform/Ui/ViewController.h"
#include "UI/List/UIAppListView.h"
#include "UI/List/scorllAdvertisingView.h"
#include "UI/Widgets/TabBarScreen.h"

// The BT list: the BT banner as row 0, then the apps tagged "bt" from page 1 on.
class BtListView : public UIAppListView {
    Q_OBJECT

public:
    BtListView(const QRectF& frame, const QString& requestUrl);
    ~BtListView() override;

    // The banner row, made on first use.
    scorllAdvertisingView* ascrolldview() const { return ascrolldview_.data(); }

    static TabBarRuleState& tabBarRule();

    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;

private:
    QPointer<scorllAdvertisingView> ascrolldview_;
};

// Root of the BT tab: one BtListView, loading at once.
class BTViewController : public ui::ViewController, public TabBarScreen {
    Q_OBJECT

public:
    static constexpr const char* kCacheKey = "btviewlistcacha";

    BTViewController();
    ~BTViewController() override;

    BtListView* listView() const { return listView_.data(); }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    QPointer<BtListView> listView_;
};

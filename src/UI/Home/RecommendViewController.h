#pragma once

#include <QList>
#include <QPointer>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Home/RecommendListCell.h"
#include "UI/List/TabBarRule.h"
#include "UI/List/scorllAdvertisingView.h"
#include "UI/Widgets/TabBarScreen.h"
#include "UI/Widgets/UIExtendedTableView.h"

class RecommendedListViewController;

// Root of the home tab: the banner and the three sections in one table that a pull reloads; the settings
// button on the left, the lottery (while it ran at start-up) or QR button on the right. Lives for the
// process, as do its four cells. Main thread.
class RecommendViewController : public ui::ViewController,
                                public TabBarScreen,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public UIExtendedTableViewDelegate,
                                public RecommendListCellDelegate {
    Q_OBJECT

public:
    static constexpr int kQRButtonTag = 1;

    RecommendViewController();
    ~RecommendViewController() override;

    UIExtendedTableView* maintable() const { return maintable_.data(); }
    scorllAdvertisingView* ascrolldview() const { return ascrolldview_.data(); }
    QList<RecommendListCell*> listCells() const;
    // The bar buttons as built.
    ui::Button* settingButton() const { return settingButton_.data(); }
    ui::Button* rightButton() const { return rightButton_.data(); }

    static TabBarRuleState& tabBarRule();

    void loadData();
    void pushSettingView();
    void onRightButton();
    // The full list of a section type (1, 2 or 3); other types open nothing.
    RecommendedListViewController* pushListForType(int cellType);

    // TableViewDataSource
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    // TableViewDelegate
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;
    // UIExtendedTableViewDelegate
    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;
    // RecommendListCellDelegate
    void recommendListCell(RecommendListCell* cell, int finisiedRequest, int cellType) override;
    void recommendListCellTitleTapped(RecommendListCell* cell, int titleTappWithCellType) override;
    void recommendListCellDataShouldReload(RecommendListCell* cell) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void initView();
    void buildBarButtons();

    QPointer<UIExtendedTableView> maintable_;
    QPointer<scorllAdvertisingView> ascrolldview_;
    QList<QPointer<RecommendListCell>> listCells_;
    QPointer<ui::Button> settingButton_;
    QPointer<ui::Button> rightButton_;
};

#pragma once

#include <QList>
#include <QVariantMap>

#include "Platform/Ui/TableView.h"
#include "UI/List/TabBarRule.h"
#include "UI/Search/SearchDelegates.h"

class UiSearchTableviewcellCell;

// The search history list of the search panel, newest first, with a delete control on each row; a pick
// searches the entry again with its own code and type. Main thread.
class SearchHistoryTableview : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "SearchCell";
    static constexpr const char* kDeleteImage = "delhistory_default.png";

    SearchHistoryTableview(const QRectF& frame, qreal tableHeight);
    ~SearchHistoryTableview() override;

    ui::TableView* table() const { return table_; }
    // The entries ({"code", "name", "type"}) oldest first, as the history store keeps them.
    const QList<QVariantMap>& arrayData() const { return arrayData_; }
    void setArrayData(const QList<QVariantMap>& entries) { arrayData_ = entries; }
    ui::WeakDelegate<HistoryClickTableThenShearchDelegate> delegateClick;

    void reloaddata();
    // The delete control of a row was tapped: that row's entry leaves the history.
    void DelButtonTapped(UiSearchTableviewcellCell* cell);
    // The delete control of a row's cell (tests tap it).
    static ui::View* deleteControlOf(ui::TableViewCell* cell);

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView,
                                             const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;

private:
    ui::TableView* table_ = nullptr;
    QList<QVariantMap> arrayData_;
    static TabBarRuleState tabBarRule_;
};

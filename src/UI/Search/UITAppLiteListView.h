#pragma once

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/ImageView.h"
#include "UI/List/TabBarRule.h"
#include "UI/Search/AppListCondition.h"
#include "UI/Search/SearchDelegates.h"
#include "UI/Widgets/ListController.h"
#include "UI/Widgets/UIExtendedTableView.h"

class AppInfoLite;

// The search tab's result list: the apps matching one query, ten at a time, with pull-to-refresh and
// the pager; a picked app opens its detail. It keeps nothing across launches.
//
// One request at a time: a new search cancels the one under way and shows nothing of the old query, and
// a refresh or next page asked while a request runs is ignored. Replies are read as the list pattern
// reads them (ListController): only an object with an "AppItems" array is a page. Main thread.
class UITAppLiteListView : public ui::View,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public UIExtendedTableViewDelegate {
    Q_OBJECT

public:
    static constexpr const char* kEndpoint = "applistbyjson.ashx";
    static constexpr const char* kNoDataImage = "noSearchData.png";
    static constexpr const char* kDetailTitle = "搜索";

    explicit UITAppLiteListView(const QRectF& frame);
    ~UITAppLiteListView() override;

    // Starts a new search: type 0 keyword, 1 developer code, 2 tag.
    void searchAppWithName(const QString& text, int searchtype);
    // Sends the list to the back and forgets the keyword; the rows stay.
    void clearSearchResult();
    // Asks for the first page again.
    void refreshData();
    // Starts the request for the current query and the table's request type.
    void requeststring();

    UIExtendedTableView* tableView() const { return tableView_; }
    const QList<std::shared_ptr<AppInfoLite>>& data() const { return list_.rows(); }
    // The last page taken.
    int curPage() const { return list_.currentPage(); }
    bool dataIsLoading() const { return list_.isRequesting(); }
    ui::ImageView* noDataImage() const { return noDataImage_; }
    const std::optional<AppListCondition>& condition() const { return condition_; }
    ui::WeakDelegate<HideKeyBoardDelegate> hideDelegate;

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView,
                                             const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView* tableView,
                                                          const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

    // The table reaches below this view, where the tab bar stands when it is in view: with the bar away,
    // the rows shown there take taps as the others do.
    bool pointInside(const QPointF& point, const ui::Event* event = nullptr) const override;

    // UIExtendedTableViewDelegate
    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;

private:
    std::shared_ptr<platform::HttpRequest> makeRequest(const ListAsk& ask);

    UIExtendedTableView* tableView_ = nullptr;
    ui::ImageView* noDataImage_ = nullptr;
    std::optional<AppListCondition> condition_;
    ListController<std::shared_ptr<AppInfoLite>> list_;
    static TabBarRuleState tabBarRule_;
};

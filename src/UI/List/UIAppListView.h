#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "Platform/Ui/TableView.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"
#include "Service/AppResource.h"
#include "UI/List/TabBarRule.h"
#include "UI/Widgets/ListController.h"
#include "UI/Widgets/UIExtendedTableView.h"
#include "UI/Widgets/UITLoadingMaskView.h"

class AppInfoLite;

// A self-contained paged app list over an AppResource: the rows cached under cacheKey first, then page 1
// of its endpoint ("applistbyjson.ashx" pages by ten; "RankListByJson.ashx" asks from the row count and
// stops at 100 rows). Pull-down reloads page 1, the pager asks the next page. The list pattern's rules
// (ListController) hold: only a 2xx item array is a page. Main thread.
class UIAppListView : public ui::View,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public UIExtendedTableViewDelegate,
                      public AppResourceDelegate {
    Q_OBJECT

public:
    static constexpr const char* kAppListUrl = "applistbyjson.ashx";
    static constexpr const char* kRankListUrl = "RankListByJson.ashx";
    static constexpr int kRankRowLimit = 100;
    static constexpr int kRequestFirstPage = 0;
    static constexpr int kRequestNextPage = 1;

    // initWithFrame:requestUrl:. Nothing is sent before startAsyncRequest.
    UIAppListView(const QRectF& frame, const QString& requestUrl);
    ~UIAppListView() override;

    // The first load, and again after the owner changed a condition: the rows are emptied, the cached
    // copy shown, page 1 asked (with or without network).
    void startAsyncRequest();
    void checkLocalCache();
    // kRequestFirstPage or kRequestNextPage.
    void requestCenter(int type);

    UIExtendedTableView* listTable() const { return listTable_; }
    AppResource& appResource() { return appResource_; }
    const QList<std::shared_ptr<AppInfoLite>>& listSource() const { return list_.rows(); }
    QString requestUrl() const { return requestUrl_; }
    QString cacheKey() const { return list_.cacheKey(); }
    void setCacheKey(const QString& key) { list_.setCacheKey(key); }
    bool b_hasIndex() const { return hasIndex_; }
    void setB_hasIndex(bool hasIndex) { hasIndex_ = hasIndex; }
    ui::ScrollViewDelegate* exScrollViewDelegate() const { return exScrollViewDelegate_.get(); }
    void setExScrollViewDelegate(ui::ScrollViewDelegate* delegate) { exScrollViewDelegate_ = delegate; }
    // The last page of "applistbyjson.ashx" whose reply was accepted (1 at creation).
    int currentPage() const { return list_.currentPage(); }
    // The row count from which the last accepted rank batch started.
    int currentLimit() const { return list_.currentLimit(); }
    UITLoadingMaskView* loadingMask() const { return list_.loadingMask(); }

    // TableViewDataSource
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    // TableViewDelegate
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;
    // UIExtendedTableViewDelegate
    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;
    // AppResourceDelegate
    void asyncGetDataComplete(AppResource& resource) override;
    bool respondsToAsyncGetDataError() const override { return true; }
    void asyncGetDataError(AppResource& resource) override;

protected:
    // Opens the app of a row of listSource.
    void openApp(int index);
    bool isRankList() const;
    bool isPagedList() const;

private:
    UIExtendedTableView* listTable_ = nullptr;
    AppResource appResource_;
    QString requestUrl_;
    bool hasIndex_ = false;
    ui::WeakDelegate<ui::ScrollViewDelegate> exScrollViewDelegate_;
    // After appResource_: destroyed first, while the resource it starts still lives.
    ListController<std::shared_ptr<AppInfoLite>> list_;
};

#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/WeakDelegate.h"
#include "UI/Widgets/BLRefreshView.h"
#include "UI/Widgets/NetWorkWorkingView.h"

#include <QDateTime>
#include <QString>

#include <optional>

class UIExtendedTableView;

// The owner of an extended table: runs the page-1 and next-page requests the table's drags ask for.
class UIExtendedTableViewDelegate : public ui::DelegateTarget {
public:
    ~UIExtendedTableViewDelegate() override = default;
    // The list was pulled far enough (the slime tore): load page 1. requestType is 1 before the call.
    virtual void extendedTableDidTriggerRefresh(UIExtendedTableView* table) = 0;
    // The list was dragged past its end: load the next page. The table has set requestType 2 and shows
    // the pager before the call, so an owner may end the request (dataSourceDidFinishedRequesting) inside it.
    virtual void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) = 0;
    // YES while a request of this list runs, from the moment a next-page trigger arrived; otherwise the
    // trigger repeats on every scroll event.
    virtual bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) = 0;
    // Time of the last successful refresh; none when the owner does not tell.
    virtual std::optional<QDateTime> extendedTableDataSourceLastUpdate(UIExtendedTableView* table) {
        Q_UNUSED(table);
        return std::nullopt;
    }
};

// A plain table with the slime pull-to-refresh header above its content and the three-dot pager below
// it, turning the user's drags into refresh and next-page requests to its extendedDelegate. The owner
// forwards its scroll callbacks (exScrollViewDidScroll, exScrollViewDidEndDragging and, where wanted,
// extendTableViewDidEndDecelerating) and reports the end of every request with
// dataSourceDidFinishedRequesting. Offline, header and pager stay hidden and nothing is triggered.
class UIExtendedTableView : public ui::TableView, public BLRefreshDelegate {
    Q_OBJECT

public:
    enum RequestType { RequestNone = 0, RequestRefresh = 1, RequestNextPage = 2 };
    static constexpr qreal kPagerHeight = 40;
    static constexpr qreal kLoadingLookPull = 65;
    static constexpr const char* kLastRefreshKey = "extendedTable_LastRefresh";

    explicit UIExtendedTableView(const QRectF& frame = QRectF());
    ~UIExtendedTableView() override;

    UIExtendedTableViewDelegate* extendedDelegate() const { return extendedDelegate_.get(); }
    void setExtendedDelegate(UIExtendedTableViewDelegate* delegate) { extendedDelegate_ = delegate; }

    bool supportRefresh() const { return supportRefresh_; }
    void setSupportRefresh(bool support);
    bool supportPager() const { return supportPager_; }
    void setSupportPager(bool support);

    int requestType() const { return requestType_; }
    void setRequestType(int type) { requestType_ = type; }
    bool networkConnected() const { return networkConnected_; }

    BLRefreshView* refreshView() const { return refreshView_; }
    NetWorkWorkingView* pagerView() const { return pagerView_; }
    ui::EdgeInsets pagerInset() const { return pagerInset_; }
    // "最后更新: ..." after a refresh the owner dated; null otherwise. No view shows it.
    QString lastUpdateText() const { return lastUpdateText_; }

    // The loading look before the first reply.
    void firstRefreshTable();

    virtual void exScrollViewDidScroll(ui::ScrollView* scrollView);
    virtual void exScrollViewDidEndDragging(ui::ScrollView* scrollView);
    void extendTableViewDidEndDecelerating(ui::ScrollView* scrollView);
    // The owner's request ended, successful or not.
    virtual void dataSourceDidFinishedRequesting(ui::ScrollView* scrollView);

    // Header looks: 0 dots hidden, 1 dots hidden and the update time refreshed, 2 dots running.
    void setHeaderState(int state);
    // Pager looks: 2 dots running with room below the content; 0, 1 and 3 dots hidden.
    virtual void setPagerState(int state);
    virtual void updateDataSourceUpdatedTime();

    void networkStatusChanged();

    // BLRefreshDelegate
    void slimeRefreshStartRefresh(BLRefreshView* refreshView) override;

protected:
    struct NoPagerInset {};
    UIExtendedTableView(const QRectF& frame, NoPagerInset);

    // The pull as the table measures it (negative when pulled down).
    virtual qreal pullOffset(const ui::ScrollView* scrollView) const;
    virtual bool isPulledDown(qreal y) const;
    // The insets the drag and the end of a request bring the scroll view back to.
    virtual ui::EdgeInsets restingInsets() const { return {}; }
    // Step 7 of a scroll event: no refresh or pager inset during a drag.
    virtual void restoreInsetsDuringDrag(ui::ScrollView* scrollView);

    void setPagerHiddenOutOfSight();
    void setLastUpdateText(const QString& text) { lastUpdateText_ = text; }

private:
    void build(bool withPagerInset);
    bool delegateIsRequesting();
    // Offline, the pull header and the pager stay hidden and drags do nothing; true when so.
    bool hideWhileOffline();

    ui::WeakDelegate<UIExtendedTableViewDelegate> extendedDelegate_;
    bool supportRefresh_ = true;
    bool supportPager_ = true;
    int requestType_ = RequestNone;
    bool networkConnected_ = false;
    BLRefreshView* refreshView_ = nullptr;
    NetWorkWorkingView* pagerView_ = nullptr;
    ui::EdgeInsets pagerInset_;
    QString lastUpdateText_;
    platform::NotificationObserver networkObserver_;
};

// The variant with settable resting insets (the comments tab): the pull is measured from exInset's top.
class UIExtendedTableView_Hacked : public UIExtendedTableView {
    Q_OBJECT

public:
    explicit UIExtendedTableView_Hacked(const QRectF& frame = QRectF());
    ~UIExtendedTableView_Hacked() override;

    ui::EdgeInsets exInset() const { return exInset_; }
    // Adds the insets to the current content inset, keeps them as the resting insets and gives their top
    // to the header.
    void setExEdgeInsets(const ui::EdgeInsets& insets);

    void setPagerState(int state) override;
    void updateDataSourceUpdatedTime() override {}

protected:
    qreal pullOffset(const ui::ScrollView* scrollView) const override;
    bool isPulledDown(qreal y) const override { return y < 0; }
    ui::EdgeInsets restingInsets() const override { return exInset_; }
    void restoreInsetsDuringDrag(ui::ScrollView* scrollView) override;

private:
    ui::EdgeInsets exInset_;
};

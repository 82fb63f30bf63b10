/*
 * Binds an extended table to a ListController that fetches app pages through AppResource. The
 * constructor wires the table's callbacks, the page reader and the request hooks.
 * startAsyncRequest clears the rows, shows the cached copy and asks for page 1. The resource's
 * completion and error callbacks hand each reply back to the controller, and its row-change hook
 * reloads the table. The table's refresh and pager triggers map to requestCenter, and its busy
 * query maps to the controller's requesting state.
 */
#include "UI/List/UIAppListView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Model/AppInfoLite.h"
#include "Model/AppInfoParser.h"
#include "Platform/Core/MainThread.h"
#include "Service/HintBubble.h"
#include "Service/KVDataCacheManager.h"
#include "Service/SharedFunctions.h"
#include "UI/List/AppListCell.h"
#include "UI/List/ListCommon.h"
#include "UI/Widgets/ScreenRoutes.h"

UIAppListView::UIAppListView(const QRectF& frame, const QString& requestUrl)
    : ui::View(frame), requestUrl_(requestUrl) {
    YOQUEL_ASSERT_MAIN_THREAD();
    setBackgroundColor(Qt::transparent);
    listTable_ = new UIExtendedTableView(bounds());
    listTable_->setBackgroundColor(Qt::transparent);
    listTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    listTable_->setDataSource(this);
    listTable_->setDelegate(this);
    listTable_->setExtendedDelegate(this);
    addSubview(listTable_);
    appResource_.setDelegate(this);

    list_.setTable(listTable_);
    // Rank batches are as long as the portal makes them: only an empty one ends that list.
    if (isRankList()) {
        // The rank list stops at kRankRowLimit rows and has no page size; the app list pages by
        // the resource's page size.
        list_.setPaging(ListPaging{kRankRowLimit, -1, 0});
    } else {
        list_.setPaging(ListPaging{0, -1, appResource_.pageSize.toInt()});
    }
    // A reply without an item array yields no page.
    list_.setReader([](const QByteArray& bytes) -> std::optional<ListPage<std::shared_ptr<AppInfoLite>>> {
        const std::optional<QJsonArray> items = list_reply::itemsOrArray(bytes, QStringLiteral("AppItems"));
        if (!items) return std::nullopt;
        ListPage<std::shared_ptr<AppInfoLite>> page;
        for (const QJsonValue& item : *items) {
            // Non-object entries and entries the parser rejects are skipped here, but records
            // below still counts them.
            if (!item.isObject()) continue;
            if (auto app = AppInfoParser::appInfoLiteFromDictionary(item.toObject())) page.rows.append(app);
        }
        // Counts every item in the reply, whether or not it became a row: with 10 items of which
        // one fails to parse, rows holds 9 and records holds 10.
        page.records = int(items->size());
        // The cache keeps the item array alone, whatever held it.
        page.cacheBytes = QJsonDocument(*items).toJson(QJsonDocument::Compact);
        return page;
    });
    // The paged list asks by page number and the rank list by the row to start from; any other URL
    // has nothing to send, which it reports by returning false. The second callback cancels the
    // resource's request in flight.
    list_.setExternalRequest(
        [this](const ListAsk& ask) {
            if (isPagedList()) {
                appResource_.asyncGetDataForAppList(ask.page);
            } else if (isRankList()) {
                appResource_.asyncGetDataForRank(ask.fromRow);
            } else {
                return false;
            }
            return true;
        },
        [this] { appResource_.cancel(); });
    // Every change of rows, from the cache or from a reply, reloads the whole table.
    list_.setOnRowsChanged([this] { listTable_->reloadData(); });
}

UIAppListView::~UIAppListView() {
    // No reply may reach a list that is going away.
    appResource_.setDelegate(nullptr);
    appResource_.cancel();
}

// The request URL must equal the constant exactly, so a URL with a path or query matches neither
// and gets false from the request hook.
bool UIAppListView::isPagedList() const { return requestUrl_ == QLatin1String(kAppListUrl); }
bool UIAppListView::isRankList() const { return requestUrl_ == QLatin1String(kRankListUrl); }

void UIAppListView::startAsyncRequest() {
    // The rows of an earlier query never mix with those of this one.
    list_.restart();
    // The cached copy is shown first and page 1 is asked right after, so the cache only fills the
    // wait.
    checkLocalCache();
    requestCenter(kRequestFirstPage);
}

// The loading mask covers the table during this first load.
void UIAppListView::checkLocalCache() {
    // requestCenter asks the first page, with or without network.
    list_.prepareFirstLoad(ListFirstLoad::maskOver(listTable_));
}

void UIAppListView::requestCenter(int type) {
    if (type == kRequestFirstPage) {
        list_.sendFirstPage();
    } else {
        // Any value other than kRequestFirstPage asks for the next page.
        list_.nextPage();
    }
}

void UIAppListView::asyncGetDataComplete(AppResource& resource) {
    const std::shared_ptr<platform::HttpRequest>& request = resource.requestForm();
    // A completion without a request has nothing to hand over and is dropped.
    if (!request) return;
    // The status code goes along with the body, so the controller can refuse a reply that is not
    // 2xx.
    list_.replyArrived(request->responseStatusCode(), request->responseData());
}

void UIAppListView::asyncGetDataError(AppResource& resource) {
    Q_UNUSED(resource);
    // The controller is told of the failure without the resource's details.
    list_.requestFailed();
}

int UIAppListView::numberOfRowsInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    // One section only; the section index is ignored.
    return list_.rowCount();
}

ui::TableViewCell* UIAppListView::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    AppListCell* cell = AppListCell::dequeueOrLoad(tableView);
    const int row = indexPath.row;
    // The table's row count and this row's index go to fillAppListCell together with hasIndex_.
    fillAppListCell(cell, list_.rowAt(row),
                    tableView->numberOfRowsInSection(0), row, hasIndex_);
    return cell;
}

qreal UIAppListView::heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    Q_UNUSED(indexPath);
    // Every row has the same fixed height.
    return AppListCell::kCellHeight;
}

void UIAppListView::openApp(int index) {
    // Indexes out of range are ignored, so a tap on a row that vanished in a reload opens nothing.
    if (index < 0 || index >= list_.rowCount()) return;
    // If the route is not set, the tap does nothing.
    if (screenRoutes().showAppDetailWithApp) screenRoutes().showAppDetailWithApp(list_.rowAt(index), QStringLiteral("全部游戏"));
}

void UIAppListView::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    openApp(indexPath.row);
}

void UIAppListView::scrollViewDidScroll(ui::ScrollView* scrollView) {
    // The table sees the scroll first, for its pull-down and pager, and then the outside delegate;
    // the delegate is held weakly, so one that is gone is skipped.
    listTable_->exScrollViewDidScroll(scrollView);
    if (ui::ScrollViewDelegate* d = exScrollViewDelegate_.get()) d->scrollViewDidScroll(scrollView);
}

void UIAppListView::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) {
    Q_UNUSED(willDecelerate);
    listTable_->exScrollViewDidEndDragging(scrollView);
}

void UIAppListView::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    Q_UNUSED(table);
    // Unlike startAsyncRequest, a pull-down asks for page 1 without emptying the rows first.
    requestCenter(kRequestFirstPage);
}

void UIAppListView::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    Q_UNUSED(table);
    requestCenter(kRequestNextPage);
}

bool UIAppListView::extendedTableDataSourceIsRequesting(UIExtendedTableView* table) {
    Q_UNUSED(table);
    return list_.isRequesting();
}

#pragma once

// The request side of a catalogue list, once for every list: page counter, running request, cached copy
// of page 1 and the loading looks (the table's pull header and pager, the loading mask).
//
// How a screen uses it: it keeps a ListController<Row> as a member and tells it what differs
//   - the request of a page: setRequestBuilder (a form request the controller starts, answers and
//     cancels) or, for a screen whose request object runs itself, setExternalRequest plus replyArrived /
//     requestFailed from that object's callbacks;
//   - the reply shape: setReader turns bytes into a ListPage, or absent when they are not of the shape the
//     list reads (see list_reply below); a reply is taken only when it is 2xx and the reader took it;
//   - setCacheKey (page 1 replies that were taken are kept there), setPaging (pages by number, or batches
//     from the row count up to a limit; when the pager shows), setTable and the loading mask;
//   - setOnRowsChanged (reload the table), setOnAccepted (fields besides the rows), setOnEnded (looks of
//     its own).
// Then it calls firstLoad() when its view is built, refresh() and nextPage() from the table's triggers,
// answers the table's busy question with isRequesting(), restart() when its query changes, and shows
// rows(). One request runs at a time, and no page is asked past a short or empty one until page 1 comes
// again. Every end of a request (taken, refused, failed, cancelled, or nothing sent) hides the mask and
// tells the table, so no look outlives its request; a refused or failed page changes neither rows, cache
// nor counter. Destroying the controller cancels its request silently. Main thread only.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Core/LifetimeToken.h"
#include "Platform/Net/HttpRequest.h"
#include "UI/Widgets/UIExtendedTableView.h"
#include "UI/Widgets/UITLoadingMaskView.h"

// Texts every list shows.
namespace list_texts {
inline constexpr const char* kNoNetworkToast = "当前没有可用的网络";
inline constexpr int kNoNetworkToastMs = 3000;
inline constexpr const char* kLoadingMessage = "加载中....";
}  // namespace list_texts

// What one request of a list asks.
struct ListAsk {
    enum Kind { FirstPage, NextPage };
    Kind kind = FirstPage;
    // Lists paged by number: the page asked (1 for the first page).
    int page = 1;
    // Lists paged by row count: the rows held before this batch (0 for the first page).
    int fromRow = 0;
    bool isFirstPage() const { return kind == FirstPage; }
};

// How a request ended.
enum class ListEnd { Accepted, Refused, Failed, Cancelled, NotSent };

// What the table's triggers do without a network: send anyway (and fail), or send nothing and end the
// looks, with or without the no-network toast.
enum class ListOffline { Send, EndQuietly, EndWithToast };

struct ListPaging {
    // 0: pages by number. Above 0: batches asked from the row count, none once this many rows show.
    int rowLimit = 0;
    // -1: the pager is left as the screen set it. 0 or more: after each accepted page the pager shows only
    // when that page held more than this many records (9 for lists that come by ten).
    int pagerOnAbove = -1;
    // The records of a full page (0: not known). A page that brings fewer, or none at all, is the last:
    // the next-page trigger sends nothing until page 1 is taken again.
    int pageSize = 0;
};

// The first-load look of the common list pattern.
struct ListFirstLoad {
    // The cached copy shows as rows; otherwise it only chooses the look.
    bool showCachedRows = true;
    // Page 1 is asked offline too (after the toast).
    bool askOffline = false;
    // Offline the no-network toast shows.
    bool toastOffline = true;
    // With a cached copy the header also shows its running dots.
    bool headerLookWithCopy = false;
    // Without a cached copy the loading mask goes here (none: no mask).
    ui::View* maskParent = nullptr;
    QRectF maskFrame;
    // The mask's message; empty: the common one.
    QString maskMessage;

    // The common look: without a cached copy the mask covers view.
    static ListFirstLoad maskOver(ui::View* view);
};

// Reply shapes as the lists read them: absent unless the bytes decode to that shape.
namespace list_reply {
std::optional<QJsonObject> object(const QByteArray& bytes);
std::optional<QJsonArray> array(const QByteArray& bytes);
// The array under key of a JSON object.
std::optional<QJsonArray> arrayIn(const QByteArray& bytes, const QString& key);
// An item array: the array under key of an object, or a bare array.
std::optional<QJsonArray> itemsOrArray(const QByteArray& bytes, const QString& key);
}  // namespace list_reply

template <class Row>
struct ListPage {
    QList<Row> rows;
    // The reply object, when it was one (fields besides the rows).
    QJsonObject reply;
    // What the cache keeps of an accepted page 1; null: the bytes as they came.
    QByteArray cacheBytes;
    // Records the page held, for the pager rule; -1: the number of rows.
    int records = -1;
};

class ListLoader : private platform::HttpRequestDelegate {
public:
    using RequestBuilder = std::function<std::shared_ptr<platform::HttpRequest>(const ListAsk&)>;

    ListLoader();
    ~ListLoader() override;
    ListLoader(const ListLoader&) = delete;
    ListLoader& operator=(const ListLoader&) = delete;

    void setTable(UIExtendedTableView* table) { table_ = table; }
    UIExtendedTableView* table() const { return table_.data(); }
    void setCacheKey(const QString& key) { cacheKey_ = key; }
    QString cacheKey() const { return cacheKey_; }
    void setPaging(const ListPaging& paging) { paging_ = paging; }
    const ListPaging& paging() const { return paging_; }
    // The request of a page, not started; none sends nothing (and ends the looks).
    void setRequestBuilder(RequestBuilder builder) { builder_ = std::move(builder); }
    // For a request object of the screen's own: start answers whether it sent; cancel drops it without
    // callbacks. Its outcome comes back through replyArrived or requestFailed.
    void setExternalRequest(std::function<bool(const ListAsk&)> start, std::function<void()> cancel) {
        externalStart_ = std::move(start);
        externalCancel_ = std::move(cancel);
    }
    void setOnRowsChanged(std::function<void()> hook) { onRowsChanged_ = std::move(hook); }
    void setOnEnded(std::function<void(ListEnd, const ListAsk&)> hook) { onEnded_ = std::move(hook); }
    void setOffline(ListOffline offline) { offline_ = offline; }
    // A list that knows its own end (a total the reply gave): once it answers true the next-page trigger
    // sends nothing and the looks end.
    void setListEnded(std::function<bool()> ended) { ended_ = std::move(ended); }
    bool isListEnded() const { return ended_ && ended_(); }
    // The last page taken was short or empty (see ListPaging::pageSize).
    bool tookLastPage() const { return tookLastPage_; }

    // The common pattern's first load (cached copy, look, page 1 or the toast).
    void firstLoad(const ListFirstLoad& how);
    // Its first half: the cached copy and the look, or the toast; true when page 1 is to be asked now.
    bool prepareFirstLoad(const ListFirstLoad& how);
    // The cached copy of page 1 as the rows; false when there is none of the list's shape.
    bool showCachedCopy();
    // Page 1 now; a running request is dropped first. False when nothing was sent.
    bool sendFirstPage();
    // The table's triggers: nothing while a request runs (false); otherwise page 1, or the next page
    // (page 1 while no page 1 was taken).
    bool refresh();
    bool nextPage();
    // A given page of a list paged by number (1: the first page); a running request is dropped first.
    bool sendPage(int page);
    // Drops the running request; its looks end.
    void cancel();
    // The query changed: the request is dropped, the rows go and the counter starts again.
    void restart();

    bool isRequesting() const { return pending_.has_value(); }
    const std::optional<ListAsk>& pending() const { return pending_; }
    // The last page taken (1 before any), and the rows it started from (lists paged by row count).
    int currentPage() const { return currentPage_; }
    int currentLimit() const { return currentLimit_; }
    bool hasFirstPage() const { return hasFirstPage_; }

    // The loading mask over parent (made once, shown now); hidden at the end of every request.
    void showLoadingMask(ui::View* parent, const QRectF& frame, const QString& message = QString());
    UITLoadingMaskView* loadingMask() const { return mask_.data(); }

    // From the screen's own request object (setExternalRequest).
    void replyArrived(int status, const QByteArray& body);
    void requestFailed();

    virtual int rowCount() const = 0;

protected:
    // Reads a reply (or the cached copy); false when it is not of the list's shape. Taking it changes
    // the rows (replaced for page 1, appended otherwise) and tells the cache bytes and the records held.
    virtual bool take(const QByteArray& bytes, const ListAsk& ask, QByteArray* cacheBytes, int* records) = 0;
    virtual void clearRows() = 0;
    void rowsChanged();

private:
    bool send(const ListAsk& ask);
    // Offline, by the list's rule: true when the trigger is to send nothing.
    bool holdOffline(const ListAsk& ask);
    void dropRequest();
    void accept(const QByteArray& body);
    void finish(ListEnd end, const ListAsk& ask);
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

    QPointer<UIExtendedTableView> table_;
    QPointer<UITLoadingMaskView> mask_;
    QString cacheKey_;
    ListPaging paging_;
    RequestBuilder builder_;
    std::function<bool(const ListAsk&)> externalStart_;
    std::function<void()> externalCancel_;
    std::function<void()> onRowsChanged_;
    std::function<void(ListEnd, const ListAsk&)> onEnded_;
    std::function<bool()> ended_;
    ListOffline offline_ = ListOffline::Send;
    std::shared_ptr<platform::HttpRequest> request_;
    std::optional<ListAsk> pending_;
    int currentPage_ = 1;
    int currentLimit_ = 0;
    bool hasFirstPage_ = false;
    bool tookLastPage_ = false;
    platform::LifetimeToken alive_;
};

template <class Row>
class ListController : public ListLoader {
public:
    using Reader = std::function<std::optional<ListPage<Row>>(const QByteArray& bytes)>;

    void setReader(Reader reader) { reader_ = std::move(reader); }
    // Fields besides the rows of an accepted page (after the rows changed, before the table is told).
    void setOnAccepted(std::function<void(const ListPage<Row>&, const ListAsk&)> hook) { onAccepted_ = std::move(hook); }

    const QList<Row>& rows() const { return rows_; }
    // Rows given whole, for a list that asks nothing.
    void setRows(const QList<Row>& rows) {
        rows_ = rows;
        rowsChanged();
    }
    int rowCount() const override { return int(rows_.size()); }
    // Row i, or a default Row when out of range.
    Row rowAt(int i) const { return i >= 0 && i < rows_.size() ? rows_.at(i) : Row(); }

protected:
    bool take(const QByteArray& bytes, const ListAsk& ask, QByteArray* cacheBytes, int* records) override {
        if (!reader_) return false;
        std::optional<ListPage<Row>> page = reader_(bytes);
        if (!page) return false;
        if (ask.isFirstPage()) {
            rows_ = page->rows;
        } else {
            rows_.append(page->rows);
        }
        if (cacheBytes) *cacheBytes = page->cacheBytes;
        if (records) *records = page->records >= 0 ? page->records : int(page->rows.size());
        if (onAccepted_) onAccepted_(*page, ask);
        return true;
    }
    void clearRows() override { rows_.clear(); }

private:
    Reader reader_;
    std::function<void(const ListPage<Row>&, const ListAsk&)> onAccepted_;
    QList<Row> rows_;
};

/*
 * Implements the request side of ListLoader. A request goes out either as a builder-made
 * HttpRequest with the loader as its delegate, or through the screen's external start and cancel
 * pair. Every outcome (accept, requestFailed, cancel, or a send that did not happen) reaches
 * finish, which hides the mask, tells the table and calls onEnded. pending_ alone marks a running
 * request and is cleared before finish. After screen callbacks run, a watcher on alive_ stops the
 * work if the destructor has already run.
 */
#include "UI/Widgets/ListController.h"

#include <QJsonDocument>

#include "Platform/Core/MainThread.h"
#include "Service/HintBubble.h"
#include "Service/KVDataCacheManager.h"
#include "Service/SharedFunctions.h"
#include "UI/Widgets/UIExtendedTableView.h"
#include "UI/Widgets/UITLoadingMaskView.h"

using list_texts::kLoadingMessage;
using list_texts::kNoNetworkToast;
using list_texts::kNoNetworkToastMs;

namespace list_reply {

// A parse error or a document that is not an object gives nothing; empty bytes fail to parse.
std::optional<QJsonObject> object(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

std::optional<QJsonArray> array(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    return document.array();
}

// Absent when the bytes are not an object or when key is missing or holds anything but an array.
std::optional<QJsonArray> arrayIn(const QByteArray& bytes, const QString& key) {
    const std::optional<QJsonObject> reply = object(bytes);
    if (!reply) return std::nullopt;
    const QJsonValue items = reply->value(key);
    if (!items.isArray()) return std::nullopt;
    return items.toArray();
}

// A bare array is taken whatever key is, e.g. [1,2]; an object gives its array under key.
std::optional<QJsonArray> itemsOrArray(const QByteArray& bytes, const QString& key) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    if (document.isArray()) return document.array();
    if (!document.isObject()) return std::nullopt;
    const QJsonValue items = document.object().value(key);
    if (!items.isArray()) return std::nullopt;
    return items.toArray();
}

}  // namespace list_reply

// A null view leaves maskParent null, so the first load shows no mask.
ListFirstLoad ListFirstLoad::maskOver(ui::View* view) {
    ListFirstLoad how;
    how.maskParent = view;
    if (view) how.maskFrame = view->bounds();
    return how;
}

ListLoader::ListLoader() { YOQUEL_ASSERT_MAIN_THREAD(); }

ListLoader::~ListLoader() {
    // Silent: the screen going away takes its looks with it.
    alive_.expire();
    // A request object of the screen's own is the screen's to cancel: it may be gone already.
    if (request_) request_->clearDelegatesAndCancel();
}

void ListLoader::rowsChanged() {
    if (onRowsChanged_) onRowsChanged_();
}

void ListLoader::showLoadingMask(ui::View* parent, const QRectF& frame, const QString& message) {
    if (!parent) return;
    // The mask is made once; later calls keep its first frame and message and only show it again.
    if (!mask_) {
        mask_ = new UITLoadingMaskView(frame, message.isEmpty() ? QString::fromUtf8(kLoadingMessage) : message);
        parent->addSubview(mask_);
    }
    mask_->show();
}

void ListLoader::firstLoad(const ListFirstLoad& how) {
    if (prepareFirstLoad(how)) sendFirstPage();
}

bool ListLoader::showCachedCopy() {
    const QByteArray cached =
        cacheKey_.isEmpty() ? QByteArray() : KVDataCacheManager::sharedManager().dataFromKey(cacheKey_);
    // A default ListAsk is a first-page ask, so take replaces the rows; the null pointers skip
    // cache bytes and records, and no counter changes.
    const ListAsk copy;
    if (cached.isEmpty() || !take(cached, copy, nullptr, nullptr)) return false;
    rowsChanged();
    return true;
}

bool ListLoader::prepareFirstLoad(const ListFirstLoad& how) {
    // The cache is checked directly so the look is chosen even when showCachedRows is off.
    const bool hasCopy =
        !cacheKey_.isEmpty() && !KVDataCacheManager::sharedManager().dataFromKey(cacheKey_).isEmpty();
    if (hasCopy && how.showCachedRows) showCachedCopy();
    if (isNetworkReachable()) {
        if (hasCopy) {
            if (UIExtendedTableView* table = table_.data()) {
                table->firstRefreshTable();
                if (how.headerLookWithCopy) table->setHeaderState(2);
            }
        } else if (how.maskParent) {
            showLoadingMask(how.maskParent, how.maskFrame, how.maskMessage);
        }
        return true;
    }
    if (how.toastOffline) showToast(QString::fromUtf8(kNoNetworkToast), kNoNetworkToastMs);
    // Offline, page 1 goes out only when the caller asked for it.
    return how.askOffline;
}

bool ListLoader::sendFirstPage() {
    ListAsk ask;
    ask.kind = ListAsk::FirstPage;
    return send(ask);
}

bool ListLoader::holdOffline(const ListAsk& ask) {
    // With the Send rule or a network this returns false and the caller sends; otherwise the looks
    // end as NotSent.
    if (offline_ == ListOffline::Send || isNetworkReachable()) return false;
    if (offline_ == ListOffline::EndWithToast) showToast(QString::fromUtf8(kNoNetworkToast), kNoNetworkToastMs);
    finish(ListEnd::NotSent, ask);
    return true;
}

bool ListLoader::refresh() {
    if (isRequesting()) return false;
    if (holdOffline(ListAsk{})) return false;
    return sendFirstPage();
}

bool ListLoader::nextPage() {
    if (isRequesting()) return false;
    if (!hasFirstPage_) {
        if (holdOffline(ListAsk{})) return false;
        return sendFirstPage();
    }
    ListAsk ask;
    ask.kind = ListAsk::NextPage;
    ask.page = currentPage_ + 1;
    ask.fromRow = rowCount();
    // E.g. rowLimit 50 with 50 rows held gives fromRow 50, so nothing is sent and the looks end.
    if ((paging_.rowLimit > 0 && ask.fromRow >= paging_.rowLimit) || isListEnded() || tookLastPage_) {
        finish(ListEnd::NotSent, ask);
        return false;
    }
    if (holdOffline(ask)) return false;
    return send(ask);
}

bool ListLoader::sendPage(int page) {
    if (page <= 1) return sendFirstPage();
    ListAsk ask;
    ask.kind = ListAsk::NextPage;
    ask.page = page;
    ask.fromRow = rowCount();
    return send(ask);
}

bool ListLoader::send(const ListAsk& ask) {
    // A running request is dropped without its own finish, so it reports no Cancelled end.
    dropRequest();
    bool sent = false;
    if (builder_) {
        if (std::shared_ptr<platform::HttpRequest> request = builder_(ask)) {
            request_ = request;
            pending_ = ask;
            request->setDelegate(this);
            request->startAsynchronous();
            sent = true;
        }
    } else if (externalStart_) {
        pending_ = ask;
        const platform::LifetimeWatcher alive = alive_.watch();
        sent = externalStart_(ask);
        // Screen code in externalStart_ may destroy the loader; then no member is touched.
        if (!alive) return false;
        if (!sent) pending_.reset();
    }
    // Both a missing builder or external start and a builder returning null end as NotSent.
    if (!sent) finish(ListEnd::NotSent, ask);
    return sent;
}

void ListLoader::dropRequest() {
    if (request_) request_->clearDelegatesAndCancel();
    request_.reset();
    // Delegates are cleared before cancelling, so the dropped request calls nothing back.
    if (pending_ && externalCancel_) externalCancel_();
    pending_.reset();
}

void ListLoader::cancel() {
    if (!pending_) return;
    // The ask is copied first because dropRequest clears pending_.
    const ListAsk ask = *pending_;
    dropRequest();
    finish(ListEnd::Cancelled, ask);
}

void ListLoader::restart() {
    cancel();
    clearRows();
    currentPage_ = 1;
    currentLimit_ = 0;
    hasFirstPage_ = false;
    tookLastPage_ = false;
    // Called after clearing so the table shows the empty list.
    rowsChanged();
}

void ListLoader::finish(ListEnd end, const ListAsk& ask) {
    if (mask_) mask_->hide();
    if (UIExtendedTableView* table = table_.data()) table->dataSourceDidFinishedRequesting(table);
    // The hook runs last, after the mask and the table have ended their looks.
    if (onEnded_) onEnded_(end, ask);
}

void ListLoader::accept(const QByteArray& body) {
    // Callers check pending_ first; clearing it here makes isRequesting false while take and the
    // hooks run.
    const ListAsk ask = *pending_;
    pending_.reset();
    request_.reset();
    QByteArray cacheBytes;
    int records = 0;
    const platform::LifetimeWatcher alive = alive_.watch();
    // Anything but a page of this list's shape leaves rows, cache and counter as they were.
    if (body.isEmpty() || !take(body, ask, &cacheBytes, &records)) {
        // A refused page ends the looks only if the loader still exists.
        if (alive) finish(ListEnd::Refused, ask);
        return;
    }
    if (!alive) return;
    if (ask.isFirstPage()) {
        hasFirstPage_ = true;
        currentPage_ = 1;
        currentLimit_ = 0;
        if (!cacheKey_.isEmpty())
            KVDataCacheManager::sharedManager().storeData(cacheBytes.isNull() ? body : cacheBytes, cacheKey_);
    } else {
        currentPage_ = ask.page;
        currentLimit_ = ask.fromRow;
    }
    // Past a short or empty page the portal has nothing more; asking on would only count pages up.
    tookLastPage_ = records <= 0 || (paging_.pageSize > 0 && records < paging_.pageSize);
    if (paging_.pagerOnAbove >= 0) {
        // E.g. pagerOnAbove 9: 10 records show the pager, 9 hide it.
        if (UIExtendedTableView* table = table_.data()) table->setSupportPager(records > paging_.pagerOnAbove);
    }
    rowsChanged();
    // The rows hook may destroy the loader, so it is checked again.
    if (!alive) return;
    finish(ListEnd::Accepted, ask);
}

void ListLoader::replyArrived(int status, const QByteArray& body) {
    if (!pending_) return;
    // Any status outside 200 to 299, e.g. 304 or 500, takes the failure path.
    if (status < 200 || status > 299) {
        requestFailed();
        return;
    }
    accept(body);
}

void ListLoader::requestFailed() {
    if (!pending_) return;
    const ListAsk ask = *pending_;
    pending_.reset();
    request_.reset();
    finish(ListEnd::Failed, ask);
}

void ListLoader::requestFinished(platform::HttpRequest& request) {
    // A callback from a request that was already dropped is ignored by this identity check.
    if (&request != request_.get() || !pending_) return;
    // Hold the request while its body is read: accept() forgets it.
    const std::shared_ptr<platform::HttpRequest> held = request_;
    replyArrived(request.responseStatusCode(), request.responseData());
}

void ListLoader::requestFailed(platform::HttpRequest& request) {
    if (&request != request_.get()) return;
    // Held for the same reason as in requestFinished: requestFailed() resets request_.
    const std::shared_ptr<platform::HttpRequest> held = request_;
    requestFailed();
}

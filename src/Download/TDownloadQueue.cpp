/*
 * The download queue's engine: it admits records, runs at most kMaxRunning transfers and restores
 * the list at launch. An addition passes refuseItem (already held, or not queueable), then the
 * delegate's checks, then addOneItem, which refuses a second transfer of the same package file.
 * startQueue starts waiting transfers while places are free and the delegate's rule allows, and
 * holds the ones it refuses. Transfers report start, completion and failure back through their
 * manager pointer. Rows reach DownloadingCache one at a time through storeRow or all at once
 * through saveDownloadingState.
 */
#include "Download/TDownloadQueue.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

#include "Download/LocalAppInfo.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Service/AppDatabase.h"
#include "Service/SandboxScoped.h"
#include "Service/SharedFunctions.h"

namespace {

Q_LOGGING_CATEGORY(lcQueue, "yoquel.download.queue")

// Never destroyed: the queue lives for the process and must not outlive the scheduler at exit.
SandboxScoped<TDownloadQueue>& holder() {
    static auto* h = new SandboxScoped<TDownloadQueue>;
    return *h;
}

}  // namespace

TDownloadQueue& TDownloadQueue::sharedQueue() {
    // The factory runs only when the holder has no queue for the current sandbox home.
    return holder().get([] { return std::make_shared<TDownloadQueue>(); });
}

void TDownloadQueue::discardSharedQueue() {
    YOQUEL_ASSERT_MAIN_THREAD();
    holder().reset();
    // Its rows reach the database of its own home, not a later one's.
    LocalAppInfo::waitForRowWrites();
}

TDownloadQueue::TDownloadQueue() {
    // The first tick is armed here; each tick arms the next, until the destructor cancels the
    // pending one.
    scheduleTick();
}

TDownloadQueue::~TDownloadQueue() {
    if (tickTimer_) platform::Scheduler::shared().cancel(tickTimer_);
    // Transfers still referenced elsewhere lose their pointer to this queue, so none reports into
    // a destroyed queue.
    for (const auto& transfer : queueItems_) transfer->setManager(nullptr);
}

void TDownloadQueue::scheduleTick() {
    // Default mode, like any run-loop timer: the tick holds while a list is being dragged.
    tickTimer_ = platform::Scheduler::shared().schedule(
        kTickMs, [this] { timer(); }, platform::RunLoopMode::Default);
}

void TDownloadQueue::timer() {
    // The id that just fired is spent; clearing it keeps the destructor from cancelling it before
    // scheduleTick stores the next one.
    tickTimer_ = 0;
    // Walks a copy so the loop stays valid if the list changes during calcState.
    const auto transfers = queueItems_;
    for (const auto& transfer : transfers) transfer->calcState();
    // Posted on the main thread; the lifetime token drops it when the queue was destroyed in
    // between.
    platform::main_thread::post([alive = life_.watch()] {
        if (!alive) return;
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kStatusChangedNotification));
    });
    scheduleTick();
}

void TDownloadQueue::post(const char* name, const QString& bundleId) {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), bundleId);
}

void TDownloadQueue::postWithoutObject(const char* name) {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

bool TDownloadQueue::isQueueable(const std::shared_ptr<TDownloadItem>& item) {
    return item && item->canBeQueued();
}

std::shared_ptr<TDownloadQueueItem> TDownloadQueue::makeTransfer(const std::shared_ptr<TDownloadItem>& item) {
    auto transfer = TDownloadQueueItem::initWithDownloadItem(item);
    // The transfer calls back into this queue through the manager pointer; removeTransfer and
    // cancelAll clear it.
    transfer->setManager(this);
    return transfer;
}

// Matched by address; a transfer no longer in the list is ignored, so a second removal does
// nothing.
void TDownloadQueue::removeTransfer(const TDownloadQueueItem* transfer) {
    const auto it = std::find_if(queueItems_.begin(), queueItems_.end(),
                                 [transfer](const auto& t) { return t.get() == transfer; });
    if (it == queueItems_.end()) return;
    (*it)->setManager(nullptr);
    queueItems_.erase(it);
}

// ---- adding

bool TDownloadQueue::refuseItem(const std::shared_ptr<TDownloadItem>& item) {
    // The held test comes first: a record whose package file another transfer writes gets
    // kErrorAlreadyQueued even if it is not queueable.
    int error = 0;
    if (holdsPackageOf(item)) {
        error = kErrorAlreadyQueued;
    } else if (!isQueueable(item)) {
        qCWarning(lcQueue) << "refused a record without bundle identifier, version or file name:"
                           << item->getId();
        error = kErrorNotQueueable;
    }
    // True means refused and the delegate already told; false lets the caller go on.
    if (error == 0) return false;
    if (TDownloadQueueDelegate* d = delegate()) d->addDownloadItemFailed(*this, item, error);
    return true;
}

void TDownloadQueue::tryAddDownloadItem(const std::shared_ptr<TDownloadItem>& item) {
    YOQUEL_ASSERT_MAIN_THREAD();
    // A null record is ignored without telling the delegate.
    if (!item) return;
    if (refuseItem(item)) return;
    if (TDownloadQueueDelegate* d = delegate()) {
        // The downloaded check runs before willAddItemDownload; without a delegate the record is
        // added straight away.
        if (d->isItemDownloaded(*this, item)) {
            d->addDownloadItemFailed(*this, item, kErrorAlreadyDownloaded);
            return;
        }
        if (!d->willAddItemDownload(*this, item)) return;
    }
    addItem(item);
    if (TDownloadQueueDelegate* d = delegate()) d->addDownloadItemSucceed(*this, item);
}

void TDownloadQueue::tryAddDownloadItemWithOutCheck(const std::shared_ptr<TDownloadItem>& item) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!item) return;
    // Even on this path a queued app is not queued twice (and its downloaded copy is left alone).
    if (refuseItem(item)) return;
    if (TDownloadQueueDelegate* d = delegate()) {
        // The downloaded copy goes before willAddItemDownload is asked, so it is gone even when
        // the delegate then declines.
        d->removeDownloadedItem(*this, item);
        if (!d->willAddItemDownload(*this, item)) return;
    }
    addItem(item);
    if (TDownloadQueueDelegate* d = delegate()) d->addDownloadItemSucceed(*this, item);
}

void TDownloadQueue::addItem(const std::shared_ptr<TDownloadItem>& item) {
    YOQUEL_ASSERT_MAIN_THREAD();
    // Checked again because this overload is public and may be reached without refuseItem.
    if (!isQueueable(item)) return;
    // A record whose package file is already being written is dropped without any notification.
    if (!addOneItem(item)) return;
    post(kQueueAddedNotification, item->getId());
    // When the transfer is not found or the rule allows it, startQueue starts it once a place is
    // free.
    const std::shared_ptr<TDownloadQueueItem> transfer = queryDownloadingItem(item);
    if (!transfer || mayStart(*transfer)) {
        startQueue();
        return;
    }
    // Paused as the user's pause leaves it, but held: it starts by itself once the rule allows. (The
    // delegate stores its row once the addition is told.)
    transfer->hold();
    // The hold comes before startQueue, which looks only at Waiting transfers and so skips it; the
    // status post tells screens, since startQueue posts only for its own refusals.
    startQueue();
    postWithoutObject(kStatusChangedNotification);
}

bool TDownloadQueue::addOneItem(const std::shared_ptr<TDownloadItem>& item) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!isQueueable(item)) return false;
    // Two transfers of one package file would write over each other.
    const QString fileName = item->getSaveFileName();
    // Compared by file name: two distinct records naming one package file count as the same
    // package.
    for (const auto& transfer : queueItems_) {
        const auto held = transfer->targetDownloadItem();
        if (held && held->getSaveFileName() == fileName) return false;
    }
    queueItems_.push_back(makeTransfer(item));
    return true;
}

bool TDownloadQueue::holdsPackageOf(const std::shared_ptr<TDownloadItem>& item) const {
    // First by the transfers' identity test, then by file name; a null file name skips the second
    // test.
    if (queryDownloadingItem(item)) return true;
    if (!item) return false;
    const QString fileName = item->getSaveFileName();
    if (fileName.isNull()) return false;
    for (const auto& transfer : queueItems_) {
        const auto held = transfer->targetDownloadItem();
        if (held && held->getSaveFileName() == fileName) return true;
    }
    return false;
}

void TDownloadQueue::addItem(const std::shared_ptr<TDownloadItem>& item, bool startDownload,
                             bool postStatus) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!isQueueable(item)) return;
    if (!addOneItem(item)) return;
    // With postStatus false nothing is posted; with startDownload false the transfer waits for the
    // next startQueue.
    if (postStatus) post(kQueueAddedNotification, item->getId());
    if (startDownload) startQueue();
}

void TDownloadQueue::addItems(const std::vector<std::shared_ptr<TDownloadItem>>& items) {
    YOQUEL_ASSERT_MAIN_THREAD();
    // Refused records are skipped silently; one QueueChanged replaces a QueueAdded for each, and
    // the full save then writes every row, older ones included.
    for (const auto& item : items) addOneItem(item);
    postWithoutObject(kQueueChangedNotification);
    startQueue();
    saveDownloadingState();
}

// ---- controlling

void TDownloadQueue::resume(const std::shared_ptr<TDownloadItem>& item) {
    YOQUEL_ASSERT_MAIN_THREAD();
    const std::shared_ptr<TDownloadQueueItem> transfer = queryDownloadingItem(item);
    // A running transfer is left as it is.
    if (!transfer || transfer->isDownloading()) return;
    // With two running the transfer waits for the next startQueue; with zero or one it starts at
    // once. Example: two running, one paused resumed: setWait.
    if (currentDownloadingCount() > 1) {
        transfer->setWait();
    } else {
        transfer->start();
    }
    storeRow(*transfer);
}

void TDownloadQueue::pause(const std::shared_ptr<TDownloadItem>& item) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (const std::shared_ptr<TDownloadQueueItem> transfer = queryDownloadingItem(item)) {
        transfer->pause();
        storeRow(*transfer);
    }
    // Runs even when no transfer matched, so a waiting transfer takes any free place.
    startQueue();
    postWithoutObject(kStatusChangedNotification);
}

void TDownloadQueue::cancel(const std::shared_ptr<TDownloadItem>& item) {
    YOQUEL_ASSERT_MAIN_THREAD();
    const std::shared_ptr<TDownloadQueueItem> transfer = queryDownloadingItem(item);
    if (!transfer) return;
    // The local shared pointer keeps the transfer alive through removeTransfer; the partial file
    // is deleted, unlike when the queue is discarded.
    transfer->cancelAndDeleteFile();
    removeTransfer(transfer.get());
    post(kQueueRemovedNotification, item->getId());
    startQueue();
}

void TDownloadQueue::pauseAll() {
    YOQUEL_ASSERT_MAIN_THREAD();
    const auto transfers = queueItems_;
    for (const auto& transfer : transfers) {
        transfer->pause();
        storeRow(*transfer);
    }
    postWithoutObject(kStatusChangedNotification);
}

void TDownloadQueue::cancelAll() {
    YOQUEL_ASSERT_MAIN_THREAD();
    const auto transfers = queueItems_;
    for (const auto& transfer : transfers) {
        // Unhooked before cancelling, so nothing the cancellation reports reaches this queue while
        // the list is emptied.
        transfer->setManager(nullptr);
        transfer->cancelAndDeleteFile();
    }
    queueItems_.clear();
    postWithoutObject(kQueueChangedNotification);
}

bool TDownloadQueue::mayStart(const TDownloadQueueItem& transfer) {
    TDownloadQueueDelegate* d = delegate();
    // Without a delegate every transfer may start.
    return !d || d->canStartNewDownlaod(*this, transfer.targetDownloadItem());
}

void TDownloadQueue::startQueue() {
    YOQUEL_ASSERT_MAIN_THREAD();
    bool refused = false;
    const auto transfers = queueItems_;
    for (const auto& transfer : transfers) {
        // Paused, held, failed and running transfers are skipped.
        if (transfer->status() != TransferState::Waiting) continue;
        // Counted afresh on each pass, so a transfer started earlier in the loop takes a place.
        // Example: [running, W1, W2]: W1 starts (count 2), W2 is skipped.
        if (currentDownloadingCount() > kMaxRunning - 1) continue;
        // Every start asks the delegate's rule (Wi-Fi only), not only an addition; a refused transfer
        // is held paused, as a refused addition is, until startRuleChanged() finds it allowed.
        if (!mayStart(*transfer)) {
            transfer->hold();
            storeRow(*transfer);
            refused = true;
            continue;
        }
        transfer->start();
    }
    if (refused) postWithoutObject(kStatusChangedNotification);
}

// The order matters: refused running transfers are held first, freeing places; allowed held ones
// then become waiting; startQueue fills the places.
void TDownloadQueue::startRuleChanged() {
    YOQUEL_ASSERT_MAIN_THREAD();
    bool changed = false;
    const auto transfers = queueItems_;
    for (const auto& transfer : transfers) {
        if (transfer->isDownloading() && !mayStart(*transfer)) {
            transfer->hold();
            storeRow(*transfer);
            changed = true;
        }
    }
    std::vector<std::shared_ptr<TDownloadQueueItem>> released;
    for (const auto& transfer : transfers) {
        // A transfer held by the first loop is refused again here, so it is never held and
        // released in one call.
        if (transfer->isHeld() && mayStart(*transfer)) {
            transfer->setWait();
            released.push_back(transfer);
            changed = true;
        }
    }
    startQueue();
    // Stored as the queue left them: running, or waiting for a place.
    for (const auto& transfer : released) storeRow(*transfer);
    if (changed) postWithoutObject(kStatusChangedNotification);
}

// ---- reading

std::vector<std::shared_ptr<TDownloadItem>> TDownloadQueue::downloadingItems() const {
    YOQUEL_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<TDownloadItem>> out;
    out.reserve(queueItems_.size());
    for (const auto& transfer : queueItems_) out.push_back(transfer->targetDownloadItem());
    return out;
}

std::vector<std::shared_ptr<TDownloadQueueItem>> TDownloadQueue::queueItems() const {
    YOQUEL_ASSERT_MAIN_THREAD();
    return queueItems_;
}

std::shared_ptr<TDownloadQueueItem> TDownloadQueue::queryDownloadingItem(
    const std::shared_ptr<TDownloadItem>& item) const {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!item) return nullptr;
    std::shared_ptr<TDownloadQueueItem> found;
    for (const auto& transfer : queueItems_) {
        // Scans the whole list and keeps the last match.
        if (transfer->isDownloadingItem(item.get())) found = transfer;
    }
    return found;
}

int TDownloadQueue::currentDownloadingCount() const {
    YOQUEL_ASSERT_MAIN_THREAD();
    return static_cast<int>(std::count_if(queueItems_.begin(), queueItems_.end(),
                                          [](const auto& t) { return t->isDownloading(); }));
}

// A null speed skips the sum; the count is returned either way.
int TDownloadQueue::currentDownloadingSpeed(std::uint64_t* speed) const {
    YOQUEL_ASSERT_MAIN_THREAD();
    int count = 0;
    std::uint64_t sum = 0;
    for (const auto& transfer : queueItems_) {
        if (!transfer->isDownloading()) continue;
        ++count;
        sum += transfer->speed();
    }
    if (speed) *speed = sum;
    return count;
}

// ---- persistence

void TDownloadQueue::storeRow(const TDownloadQueueItem& transfer) {
    // Written when it happens, not only at the next full save: a crash in between would bring back an older
    // state (a pause undone, a hold taken for the user's pause). Off the main thread: a commit that reaches
    // the disk can take longer than a frame.
    if (const auto item = transfer.targetDownloadItem()) item->storeDownloadingState();
}

void TDownloadQueue::saveDownloadingState() {
    YOQUEL_ASSERT_MAIN_THREAD();
    // Each row written synchronously, unlike storeRow's background write.
    for (const auto& transfer : queueItems_) {
        if (const auto item = transfer->targetDownloadItem()) item->saveDownloadingState();
    }
}

void TDownloadQueue::loadDownloadingState() {
    YOQUEL_ASSERT_MAIN_THREAD();
    TDownloadQueueDelegate* d = delegate();
    if (!d) return;
    TDownloadQueueItem::sweepDiscardedFiles();
    // Waits for queued row writes so the read below sees them.
    LocalAppInfo::waitForRowWrites();
    std::vector<std::shared_ptr<TDownloadItem>> records;
    // Without a database file nothing is restored, yet startQueue and QueueChanged still run; a
    // read error keeps the records parsed before it.
    if (QFileInfo::exists(appDatabasePath())) {
        try {
            const auto db = AppDatabase::connect(SQLite::OPEN_READONLY);
            SQLite::Statement query(*db, "select * from DownloadingCache");
            while (query.executeStep()) {
                // A null record skips the row.
                if (std::shared_ptr<TDownloadItem> record = d->parseDownloadItem(*this, query)) {
                    records.push_back(std::move(record));
                }
            }
        } catch (const SQLite::Exception& e) {
            qCWarning(lcQueue) << "cannot read the saved downloads:" << e.what();
        }
    }

    auto restore = [this](const std::shared_ptr<TDownloadItem>& record) {
        if (!isQueueable(record)) {
            // It can never run and its row could never be told apart: drop the row.
            qCWarning(lcQueue) << "dropped a saved download without identity:" << record->getId();
            record->downloadComplete();
            return;
        }
        // A second row for a package already restored is skipped; its row stays.
        if (holdsPackageOf(record)) return;
        auto transfer = makeTransfer(record);
        // The record's saved state picks the transfer's status.
        transfer->restoreCorrespondingStatus();
        queueItems_.push_back(std::move(transfer));
    };
    // Downloading records go first, so startQueue, walking in list order, gives them the places.
    // Example: rows [paused P, downloading D] become [D, P].
    for (const auto& record : records) {
        if (record->isDownloading()) restore(record);
    }
    for (const auto& record : records) {
        if (!record->isDownloading()) restore(record);
    }
    startQueue();
    postWithoutObject(kQueueChangedNotification);
}

// ---- transfers

void TDownloadQueue::TDownloadQueueItemStarted(TDownloadQueueItem& item) {
    const auto record = item.targetDownloadItem();
    // An empty object when the transfer has no record.
    post(kStatusChangedNotification, record ? record->getId() : QString());
}

void TDownloadQueue::TDownloadQueueItemCompleted(TDownloadQueueItem& item) {
    // Removal can drop the list's reference while this method still uses the transfer.
    const std::shared_ptr<TDownloadQueueItem> keep = item.shared_from_this();
    const auto record = item.targetDownloadItem();
    // The delegate hears of the completion while the transfer is still listed.
    if (TDownloadQueueDelegate* d = delegate()) d->downloadItemComplete(*this, record);
    removeTransfer(&item);
    post(kQueueCompleteNotification, record ? record->getId() : QString());
    startQueue();
}

void TDownloadQueue::TDownloadQueueItemFailed(TDownloadQueueItem& item) {
    const auto record = item.targetDownloadItem();
    // A failed download stays failed after a crash; queued again, it would start by itself.
    storeRow(item);
    post(kStatusChangedNotification, record ? record->getId() : QString());
    startQueue();
}

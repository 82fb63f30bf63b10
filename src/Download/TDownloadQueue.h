#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Download/TDownloadItem.h"
#include "Download/TDownloadQueueItem.h"
#include "Platform/Core/LifetimeToken.h"
#include "Platform/Core/Scheduler.h"

class TDownloadQueue;

namespace SQLite {
class Statement;
}

// The queue's policy partner (the application delegate). Every operation is required; the first argument
// is always the queue. Called on the main thread.
class TDownloadQueueDelegate : public platform::DelegateTarget {
public:
    virtual ~TDownloadQueueDelegate() = default;
    // The record of one DownloadingCache row during the restore.
    virtual std::shared_ptr<TDownloadItem> parseDownloadItem(TDownloadQueue& queue,
                                                             SQLite::Statement& row) = 0;
    virtual bool isItemDownloaded(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) = 0;
    // A transfer completed; sent before it leaves the list.
    virtual void downloadItemComplete(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) = 0;
    virtual void addDownloadItemSucceed(TDownloadQueue& queue,
                                        const std::shared_ptr<TDownloadItem>& item) = 0;
    // errorCode: TDownloadQueue::kErrorAlreadyQueued, kErrorAlreadyDownloaded or kErrorNotQueueable.
    virtual void addDownloadItemFailed(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item,
                                       int errorCode) = 0;
    virtual void removeDownloadedItem(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) = 0;
    // NO: the record is not queued and nobody is told.
    virtual bool willAddItemDownload(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) = 0;
    // Asked before a waiting transfer starts; NO holds it paused until startRuleChanged() finds it allowed.
    virtual bool canStartNewDownlaod(TDownloadQueue& queue, const std::shared_ptr<TDownloadItem>& item) = 0;
};

// The process-wide download queue: holds the transfers of every app that waits, downloads, is paused or
// failed, runs at most two at a time, ticks once a second (flush, speeds, "StatusChanged"), keeps the
// list in the DownloadingCache table across restarts and posts every change. A pause, a resume, a hold, a
// release and a failure write the transfer's row when they happen; the full save writes them all. Main
// thread.
class TDownloadQueue : public TDownloadQueueItemDelegate {
public:
    static constexpr const char* kQueueAddedNotification = "com.yoqnet.download.QueueAdded";
    static constexpr const char* kQueueRemovedNotification = "com.yoqnet.Download.QueueRemoved";
    static constexpr const char* kQueueChangedNotification = "com.yoqnet.download.QueueChanged";
    static constexpr const char* kQueueCompleteNotification = "com.yoqnet.Download.QueueComplete";
    static constexpr const char* kStatusChangedNotification = "com.yoqnet.download.StatusChanged";

    static constexpr int kErrorAlreadyQueued = -1;
    static constexpr int kErrorAlreadyDownloaded = -2;
    // The record names no package (no bundle identifier or version, or no safe file name).
    static constexpr int kErrorNotQueueable = -3;

    static constexpr int kMaxRunning = 2;
    static constexpr std::int64_t kTickMs = 1000;

    // The queue of the current sandbox home, made on first use (its first tick a second later). A home set
    // anew (tests) gets a fresh queue; the previous one stops its transfers without touching their files.
    static TDownloadQueue& sharedQueue();
    // Tests: drops the shared queue now (transfers stopped, files kept), so nothing of it runs later.
    static void discardSharedQueue();

    TDownloadQueue();
    ~TDownloadQueue() override;
    TDownloadQueue(const TDownloadQueue&) = delete;
    TDownloadQueue& operator=(const TDownloadQueue&) = delete;

    TDownloadQueueDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TDownloadQueueDelegate* delegate) { delegate_.reset(delegate); }

    // Adding.
    void tryAddDownloadItem(const std::shared_ptr<TDownloadItem>& item);
    // The download-again path: the downloaded copy goes, the record is queued without the downloaded check.
    void tryAddDownloadItemWithOutCheck(const std::shared_ptr<TDownloadItem>& item);
    void addItem(const std::shared_ptr<TDownloadItem>& item);
    // False when the record cannot be held (no identity, or its package file is another transfer's).
    bool addOneItem(const std::shared_ptr<TDownloadItem>& item);
    void addItem(const std::shared_ptr<TDownloadItem>& item, bool startDownload, bool postStatus);
    void addItems(const std::vector<std::shared_ptr<TDownloadItem>>& items);

    // Controlling; the record is matched with the transfers' isDownloadingItem.
    void resume(const std::shared_ptr<TDownloadItem>& item);
    void pause(const std::shared_ptr<TDownloadItem>& item);
    void cancel(const std::shared_ptr<TDownloadItem>& item);
    void pauseAll();
    void cancelAll();
    void startQueue();
    // The delegate's rule may answer otherwise now (the network changed): running transfers it refuses
    // are held, held ones it allows wait again, and the waiting ones start. The user's pauses stay.
    void startRuleChanged();

    // Reading.
    std::vector<std::shared_ptr<TDownloadItem>> downloadingItems() const;
    std::vector<std::shared_ptr<TDownloadQueueItem>> queueItems() const;
    std::shared_ptr<TDownloadQueueItem> queryDownloadingItem(
        const std::shared_ptr<TDownloadItem>& item) const;
    int currentDownloadingCount() const;
    // The number of running transfers; speed becomes the sum of their speeds in bytes per second.
    int currentDownloadingSpeed(std::uint64_t* speed) const;

    // Persistence.
    void saveDownloadingState();
    // The restore at launch; needs the delegate.
    void loadDownloadingState();

    // TDownloadQueueItemDelegate
    void TDownloadQueueItemStarted(TDownloadQueueItem& item) override;
    void TDownloadQueueItemCompleted(TDownloadQueueItem& item) override;
    void TDownloadQueueItemFailed(TDownloadQueueItem& item) override;

private:
    void timer();
    void scheduleTick();
    void post(const char* name, const QString& bundleId);
    void postWithoutObject(const char* name);
    // Whether the record may be held at all (names its package).
    static bool isQueueable(const std::shared_ptr<TDownloadItem>& item);
    // A queued transfer for the record, or one writing the same package file.
    bool holdsPackageOf(const std::shared_ptr<TDownloadItem>& item) const;
    // Refuses, through the delegate, an item already queued or one that cannot be queued.
    bool refuseItem(const std::shared_ptr<TDownloadItem>& item);
    std::shared_ptr<TDownloadQueueItem> makeTransfer(const std::shared_ptr<TDownloadItem>& item);
    void removeTransfer(const TDownloadQueueItem* transfer);
    // Writes the transfer's DownloadingCache row now.
    static void storeRow(const TDownloadQueueItem& transfer);
    // Whether the delegate's rule lets the transfer run now (yes without a delegate).
    bool mayStart(const TDownloadQueueItem& transfer);

    platform::WeakDelegate<TDownloadQueueDelegate> delegate_;
    std::vector<std::shared_ptr<TDownloadQueueItem>> queueItems_;
    platform::TimerId tickTimer_ = 0;
    // Expires with the queue: a tick notification still on its way is dropped.
    platform::LifetimeToken life_;
};

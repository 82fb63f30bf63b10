#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Download/PartialFile.h"
#include "Download/TDownloadItem.h"
#include "Platform/Core/LifetimeToken.h"
#include "Platform/Core/SerialQueue.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/UrlConnection.h"

class TDownloadQueueItem;

// The manager of a transfer (the download queue). Main thread.
class TDownloadQueueItemDelegate : public platform::DelegateTarget {
public:
    virtual ~TDownloadQueueItemDelegate() = default;
    // A download attempt has opened its connection.
    virtual void TDownloadQueueItemStarted(TDownloadQueueItem& item) = 0;
    // The package arrived whole and was moved to its final place.
    virtual void TDownloadQueueItemCompleted(TDownloadQueueItem& item) = 0;
    // The transfer gave up (after its retries, on a wrong content type, a write error or a failed move)
    // or received more bytes than announced; item.failure() says why.
    virtual void TDownloadQueueItemFailed(TDownloadQueueItem& item) = 0;
};

// One package download: resolves the package address when the record has none, downloads with a byte-range
// request into a partial file beside a status file (so it resumes where it stopped, also after a restart),
// retries failed attempts, measures the speed, checks the length and moves the finished package into the
// documents folder. Main thread; what the writer thread shares with it has a lock of its own.
class TDownloadQueueItem : public platform::UrlConnectionDelegate,
                           public platform::HttpRequestDelegate,
                           public std::enable_shared_from_this<TDownloadQueueItem> {
public:
    // Received bytes are written once they pass this much even between two ticks, so memory stays bounded.
    static constexpr std::int64_t kFlushThresholdBytes = 1024 * 1024;
    // What the network layer may hold for the connection before the transfer has taken it.
    static constexpr std::int64_t kReadBufferBytes = 4 * 1024 * 1024;
    // Received bytes arrive in buffers of this size that the connection reuses once they are written.
    static constexpr std::int64_t kChunkBytes = 1024 * 1024;
    // Bytes handed to the writer thread and not yet written, past which the connection stops reading until
    // the writer catches up, instead of holding more.
    static constexpr std::int64_t kMaxPendingWriteBytes = 4 * 1024 * 1024;
    // Between ticks, written bytes are recorded in the status file whenever this much more is written.
    static constexpr std::int64_t kCheckpointBytes = 1024 * 1024;
    // Attempts after the first that one start may make.
    static constexpr int kMaxRetries = 3;
    // An attempt that moves fewer bytes than this in this many seconds has failed: a server trickling a
    // byte now and then would otherwise hold a download place for ever, since the idle time-out never fires.
    static constexpr std::int64_t kSlowTransferBytes = 1024;
    static constexpr double kSlowTransferSeconds = 60.0;

    // initWithDownloadItem: reads the progress of an interrupted download and takes the record's restore
    // state.
    static std::shared_ptr<TDownloadQueueItem> initWithDownloadItem(std::shared_ptr<TDownloadItem> item);
    ~TDownloadQueueItem() override;
    TDownloadQueueItem(const TDownloadQueueItem&) = delete;
    TDownloadQueueItem& operator=(const TDownloadQueueItem&) = delete;

    void start();
    void retry();
    void pause();
    // Stops as pause() does, for the queue's rule rather than the user: the transfer is held and starts
    // again once the rule allows. Every other start, pause or wait ends the hold.
    void hold();
    bool isHeld() const { return held_ && status() == TransferState::Paused; }
    void setWait();
    void cancelAndDeleteFile();
    void restoreCorrespondingStatus();
    bool isDownloadingItem(const TDownloadItem* item) const;
    std::shared_ptr<TDownloadItem> targetDownloadItem() const { return downloadItem_; }
    bool isDownloading() const;
    // Bytes per second; 0 while no connection is open.
    std::uint64_t speed() const;
    std::int64_t completeSize() const;
    std::int64_t getTotalSize() const;
    float completePercent() const;
    // The once-a-second work: flush, speed.
    void calcState();
    // Writes the buffered bytes and the status file; with close also closes the partial file and the
    // connection. False after a write error (the transfer has then failed).
    bool saveCurrentStatus(bool close);

    TransferState status() const { return status_.load(); }
    // Why the last failed attempt of this start failed (None until one has); once the transfer has given
    // up, why it did.
    TransferFailure failure() const { return failure_.load(); }
    TDownloadQueueItemDelegate* manager() const { return manager_.get(); }
    void setManager(TDownloadQueueItemDelegate* manager) { manager_.reset(manager); }

    const QString& savePath() const { return savePath_; }
    const QString& tempSavePath() const { return tempSavePath_; }
    const QString& statusSavePath() const { return statusSavePath_; }
    double startTime() const;
    std::int64_t completedSizeInEachDownloadTime() const;
    std::int64_t completedSizeInLastCalcTime() const;
    int retryTimes() const { return retryTimes_; }
    unsigned zeroSizeTimes() const { return zeroSizeTimes_; }
    bool hasConnection() const { return static_cast<bool>(connection_); }
    // The thread that writes the partial file, once a file is open (tests hold it to make the disk lag).
    platform::SerialQueue* writeQueue() const { return writer_.get(); }

    // Blocks until the status files of every transfer have reached the disk (tests, termination).
    static void waitForStatusFiles();
    // Deletes, off the main thread, partial files that a crash left behind after they were replaced.
    static void sweepDiscardedFiles();

    // UrlConnectionDelegate
    void connectionDidReceiveResponse(platform::UrlConnection& c) override;
    void connectionDidReceiveData(platform::UrlConnection& c, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::UrlConnection& c) override;
    void connectionDidFail(platform::UrlConnection& c, const QString& error) override;
    // HttpRequestDelegate (the package-address request)
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

    explicit TDownloadQueueItem(std::shared_ptr<TDownloadItem> item);

private:
    enum class Outcome { None, Failed, Retry, Restart };

    std::shared_ptr<TDownloadQueueItem> keepAlive();
    void setHeld(bool held);
    bool openPartialFile();
    // The status the partial file's progress is read from: the latest one given, else the file's.
    std::optional<QVariantMap> storedStatus() const;
    // Hands tempData_ to the writer, to be written after what it already holds; false once a write failed.
    bool writeBuffered();
    // saveCurrentStatus(), optionally without writing the status file.
    bool flush(bool close, bool writeStatus);
    // The writer caught up: the connection reads again.
    void resumeReading();
    void closePartialFile();
    // Cuts the partial file to length on the writer thread; to 0 by replacing it with a new file.
    void cutPartialFile(std::int64_t length);
    void discardPartialFile();
    // The partial file holds the package up to offset: what arrives next goes there.
    void setWrittenEnd(std::int64_t offset);
    void stopConnection();
    void cancelAddressRequest();
    // The failure step: retry while retries remain, else give up.
    void attemptFailed(TransferFailure why);
    // Gives up after a write error or a failed move: state 4, nothing more is claimed.
    void failWithoutRetry(TransferFailure why);
    // The connection ended: the writer finishes the package (its last writes, closing it, the length
    // check and the move into place) and finishWritten() takes the outcome on the main thread.
    void finish();
    struct FinishOutcome;
    void finishWritten(const FinishOutcome& outcome);
    // The finished file failed its check and is gone: once per start it begins again from byte 0, then
    // the transfer gives up.
    void packageFailedItsCheck();
    // The writer deleted the partial file: nothing of it is resumed, the next start asks from byte 0.
    void forgetWrittenBytes();
    // The transfer ends with its files gone, showing shown and telling the manager why.
    void endWithoutFiles(TransferState shown, TransferFailure why);
    // Records why the transfer gave up and tells the manager.
    void tellManagerFailed(TransferFailure why);
    void restartFromZero();
    // True when the running attempt has moved too little in the last slow-transfer window; else starts
    // the next window once this one is over.
    bool movesTooSlowly();
    // A resumed answer belongs to the package the partial file began with: the same validator (when
    // one was kept) and the same whole length.
    bool continuesThePackage(const QByteArray& validator, std::int64_t announcedTotal) const;

    double startTime_ = 0;
    std::int64_t remoteFileSize_ = 0;
    std::int64_t completedSizeInEachDownloadTime_ = 0;
    std::int64_t completedSizeInLastCalcTime_ = 0;
    std::int64_t totalCompletedSize_ = 0;
    std::atomic<std::uint64_t> speed_{0};
    std::atomic<TransferState> status_{TransferState::Waiting};
    std::atomic<TransferFailure> failure_{TransferFailure::None};
    platform::WeakDelegate<TDownloadQueueItemDelegate> manager_;
    std::shared_ptr<TDownloadItem> downloadItem_;
    QString savePath_;
    QString tempSavePath_;
    QString statusSavePath_;
    // The partial file is opened, written, cut and closed on a thread of the transfer's own, so the main
    // thread never waits for the disk; it learns what is written through atomics and posted calls.
    struct WriteState;
    std::shared_ptr<download::PartialFile> tempSaveHandle_ = std::make_shared<download::PartialFile>();
    std::shared_ptr<WriteState> writeState_;
    std::unique_ptr<platform::SerialQueue> writer_;
    std::int64_t handedEnd_ = 0;  // end of the bytes handed to the writer
    // The running attempt has a handle on the partial file (opened by the writer or by the first start).
    bool fileOpen_ = false;
    // The transfer itself wrote what the partial file holds, so a new attempt resumes from handedEnd_
    // without reading the disk; off until the first start has read it, and after a failure or a cancel.
    bool resumeFromMemory_ = false;
    // Received bytes not yet written, as the chunks arrived (shared, not copied).
    QList<QByteArray> tempData_;
    std::int64_t tempDataSize_ = 0;
    QVariantMap statusDic_;
    std::unique_ptr<platform::UrlConnection> connection_;
    std::shared_ptr<platform::HttpRequest> ipaUrlRequest_;
    int retryTimes_ = 0;
    unsigned zeroSizeTimes_ = 0;
    bool held_ = false;
    // Between finish() and finishWritten(): the outcome is the writer's to decide, so pause, wait and
    // start leave the transfer alone meanwhile.
    bool finishing_ = false;
    // The offset the running attempt asked for.
    std::int64_t requestedOffset_ = 0;
    // The partial file joins answers that nothing showed to be one package (a resume without a validator):
    // the finished file is checked whole before it counts.
    bool unverifiedJoin_ = false;
    // This start already began again from byte 0 after a failed check.
    bool restartedAfterCheck_ = false;
    // Where the current slow-transfer window began, and how many bytes the partial file held then.
    double slowWindowStart_ = 0;
    std::int64_t slowWindowBytes_ = 0;
    // Shared with the writer thread, which records written bytes between ticks.
    std::shared_ptr<download::StatusFileWriter> statusWriter_;
};

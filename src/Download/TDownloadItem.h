#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>

#include "Download/TransferState.h"

namespace platform {
class HttpRequest;
class HttpRequestDelegate;
}  // namespace platform

// What a transfer needs of the thing it downloads. Every operation does nothing here and yields absent,
// false or 0; LocalAppInfo is the record the engine really downloads. Main thread.
class TDownloadItem {
public:
    virtual ~TDownloadItem() = default;

    // 1 once the server answered the package request with the wrong content type; nothing else sets it.
    int lastError = 0;

    // The package address, or an empty URL when the portal must be asked for it first.
    virtual QUrl getDownloadUrl() const { return {}; }
    // A null text clears the address.
    virtual void setDownloadUrl(const QString& url) { (void)url; }
    virtual void setRemoteFileSize(std::int64_t size) { (void)size; }
    virtual void setDownloadStatePaused() {}
    virtual void setDownloadState(TransferState transferState) { (void)transferState; }
    // The package file name, shared by the final package, the partial file and the status file; null when
    // no safe name can be made.
    virtual QString getSaveFileName() const { return {}; }
    virtual bool isDownloading() const { return false; }
    virtual bool isPaused() const { return false; }
    // Paused by the queue's rule (Wi-Fi only), not by the user: stored with the row, so a restart queues
    // it again while the user's pause stays.
    virtual void setHeldByRule(bool held) { (void)held; }
    virtual bool isHeldByRule() const { return false; }
    // The queue's identity test.
    virtual bool isDownloadingMe(const TDownloadItem* item) const {
        (void)item;
        return false;
    }
    // The object of every download notification (the bundle identifier).
    virtual QString getId() const { return {}; }
    virtual void saveDownloadingState() {}
    // The row written without the main thread waiting for the disk, in order with the other row writes.
    virtual void storeDownloadingState() { saveDownloadingState(); }
    virtual void downloadCanceled() {}
    virtual void downloadComplete() {}
    // The transfer state to restore after a restart.
    virtual TransferState getTDownloadQueueItemCorrespondingStatus() const { return TransferState::Waiting; }
    // The unstarted request that resolves the package address, answering the given delegate.
    virtual std::shared_ptr<platform::HttpRequest> getPathForDownload(
        platform::HttpRequestDelegate* delegate) {
        (void)delegate;
        return nullptr;
    }
    // Whether the queue may hold it: it names its package (so its rows and files are its own alone).
    virtual bool canBeQueued() const { return false; }
};

#include "Download/TDownloadQueueItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "Download/PackageAddress.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/Scheduler.h"

namespace {

Q_LOGGING_CATEGORY(lcTransfer, "yoquel.download.transfer")

const QString kFileLengthKey = QStringLiteral("FileLength");
const QString kCompletedKey = QStringLiteral("Completed");
// The validator (entity tag or modification date) of the answer the partial file began with. Optional: a
// status file written before it existed still reads, and then resumes without If-Range.
const QString kValidatorKey = QStringLiteral("Validator");
const QByteArray kPackageContentType = QByteArrayLiteral("application/iphone");

double nowSeconds() {
    return static_cast<double>(platform::Scheduler::shared().currentDateTime().toMSecsSinceEpoch()) / 1000.0;
}

QVariantMap makeStatus(std::int64_t fileLength, std::int64_t completed) {
    return QVariantMap{{kFileLengthKey, QVariant::fromValue<qint64>(fileLength)},
                       {kCompletedKey, QVariant::fromValue<qint64>(completed)}};
}

std::int64_t statusNumber(const QVariantMap& status, const QString& key) {
    return std::max<std::int64_t>(0, status.value(key).toLongLong());
}

// "bytes first-last/total"; total is -1 when the server gave "*".
struct ContentRange {
    bool valid = false;
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t total = -1;
};

ContentRange parseContentRange(const QByteArray& header) {
    static const QRegularExpression re(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(header));
    ContentRange r;
    if (!m.hasMatch()) return r;
    bool okFirst = false, okLast = false;
    r.first = m.captured(1).toLongLong(&okFirst);
    r.last = m.captured(2).toLongLong(&okLast);
    if (m.captured(3) != QLatin1String("*")) {
        bool okTotal = false;
        r.total = m.captured(3).toLongLong(&okTotal);
        if (!okTotal) return r;
    }
    r.valid = okFirst && okLast && r.last >= r.first;
    return r;
}

// What names this version of the package for If-Range: a strong entity tag, else the modification date.
// A weak tag never matches under If-Range, so it would only ever restart the download.
QByteArray validatorOf(const platform::UrlConnection& c) {
    const QByteArray etag = c.responseHeader("ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/")) return etag;
    return c.responseHeader("Last-Modified").trimmed();
}

// Replaces an existing target; across file systems by a copy beside the target and a rename.
bool moveIntoPlace(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(source.constData(), target.constData()) == 0) return true;
    if (errno != EXDEV) return false;
    const QString temp = to + QStringLiteral(".moving");
    QFile::remove(temp);
    if (!QFile::copy(from, temp)) return false;
    if (std::rename(QFile::encodeName(temp).constData(), target.constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    QFile::remove(from);
    return true;
}

// Where partial files that were replaced are deleted: freeing a large file's blocks takes a while.
platform::SerialQueue& discardQueue() {
    static platform::SerialQueue queue(QStringLiteral("download-discards"));
    static const bool background = (download::runInBackground(queue), true);
    (void)background;
    return queue;
}

// The writer threads of the transfers alive (main thread only), for waitForStatusFiles().
std::vector<platform::SerialQueue*>& liveWriters() {
    static std::vector<platform::SerialQueue*> writers;
    return writers;
}

}  // namespace

// What the writer thread and the main thread share: atomics only, so neither ever waits for the other.
struct TDownloadQueueItem::WriteState {
    std::atomic<std::int64_t> writtenEnd{0};
    std::atomic<std::int64_t> checkpointed{0};  // the written bytes the last status claims
    // The connection stopped reading until the writer has written up to wakeAt.
    std::atomic<bool> readingPaused{false};
    std::atomic<std::int64_t> wakeAt{0};
    std::atomic<bool> failed{false};
    std::atomic<int> error{0};
    // The failure is that the partial file held less than the transfer had written (deleted meanwhile).
    std::atomic<bool> lost{false};
    // Bumped by the main thread whenever the partial file's accounting starts over (a new file, or one
    // read back from the disk): jobs queued before count for nothing, so an old write never claims bytes
    // of the new file.
    std::atomic<quint64> generation{0};

    bool current(quint64 gen) const { return gen == generation; }
    void finished(quint64 gen, std::int64_t end, bool ok, int err) {
        if (!current(gen)) return;
        if (ok) {
            writtenEnd = end;
        } else {
            error = err;
            failed = true;
        }
    }
};

std::shared_ptr<TDownloadQueueItem> TDownloadQueueItem::initWithDownloadItem(
    std::shared_ptr<TDownloadItem> item) {
    return std::make_shared<TDownloadQueueItem>(std::move(item));
}

TDownloadQueueItem::TDownloadQueueItem(std::shared_ptr<TDownloadItem> item)
    : downloadItem_(std::move(item)), writeState_(std::make_shared<WriteState>()) {
    const QString caches = platform::sandbox::cachesPath();
    QDir().mkpath(QDir(caches).filePath(QStringLiteral("tempData")));
    QDir().mkpath(QDir(caches).filePath(QStringLiteral("statusCache")));

    const QString fileName = downloadItem_ ? downloadItem_->getSaveFileName() : QString();
    if (!fileName.isNull()) {
        savePath_ = QDir(platform::sandbox::documentsPath()).filePath(fileName);
        tempSavePath_ = QDir(caches).filePath(QStringLiteral("tempData/") + fileName);
        statusSavePath_ = QDir(caches).filePath(QStringLiteral("statusCache/") + fileName);
        statusWriter_ = std::make_shared<download::StatusFileWriter>(tempSavePath_, statusSavePath_);
        // A restored row shows its progress before it runs again.
        const QFileInfo partial(tempSavePath_);
        if (partial.exists() && QFileInfo::exists(statusSavePath_)) {
            if (const std::optional<QVariant> v = platform::plist::readFile(statusSavePath_);
                v && v->typeId() == QMetaType::QVariantMap) {
                const QVariantMap status = v->toMap();
                remoteFileSize_ = statusNumber(status, kFileLengthKey);
                setWrittenEnd(std::min<std::int64_t>(download::resumableBytes(status), partial.size()));
            }
        }
    }
    status_ =
        downloadItem_ ? downloadItem_->getTDownloadQueueItemCorrespondingStatus() : TransferState::Waiting;
}

TDownloadQueueItem::~TDownloadQueueItem() {
    cancelAddressRequest();
    if (connection_) connection_->cancel();
    if (writer_) {
        // What the writer still holds (the last writes, the status after them, closing the file) is done on
        // the discard thread's time, not dropped and not waited for here. The handle is closed after the
        // writes that use it, never under them.
        writer_->async([file = tempSaveHandle_] { file->close(); });
        auto& writers = liveWriters();
        writers.erase(std::remove(writers.begin(), writers.end(), writer_.get()), writers.end());
        discardQueue().async([writer = std::shared_ptr<platform::SerialQueue>(std::move(writer_))] {
            writer->waitUntilAllOperationsAreFinished();
        });
    } else {
        tempSaveHandle_->close();
    }
}

std::shared_ptr<TDownloadQueueItem> TDownloadQueueItem::keepAlive() {
    return weak_from_this().lock();
}

void TDownloadQueueItem::start() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (isDownloading()) return;
    setHeld(false);
    retryTimes_ = 0;
    restartedAfterCheck_ = false;
    failure_ = TransferFailure::None;
    retry();
}

void TDownloadQueueItem::retry() {
    YOQUEL_ASSERT_MAIN_THREAD();
    const auto self = keepAlive();
    zeroSizeTimes_ = 0;
    if (!downloadItem_ || finishing_) return;
    downloadItem_->setDownloadState(TransferState::Downloading);
    if (savePath_.isEmpty()) {
        // No file name that stays inside its folder: nothing can be written.
        qCWarning(lcTransfer) << "no safe package file name for" << downloadItem_->getId();
        failWithoutRetry(TransferFailure::NoFileName);
        return;
    }

    const QUrl url = downloadItem_->getDownloadUrl();
    if (url.isEmpty()) {
        stopConnection();
        completedSizeInEachDownloadTime_ = 0;
        cancelAddressRequest();
        ipaUrlRequest_ = downloadItem_->getPathForDownload(this);
        status_ = TransferState::GettingAddress;
        if (!ipaUrlRequest_) {
            attemptFailed(TransferFailure::AddressRequestFailed);
            return;
        }
        ipaUrlRequest_->startAsynchronous();
        return;
    }

    startTime_ = nowSeconds();
    completedSizeInEachDownloadTime_ = 0;
    completedSizeInLastCalcTime_ = 0;
    status_ = TransferState::Downloading;
    tempData_.clear();
    tempDataSize_ = 0;
    stopConnection();
    if (!openPartialFile()) {
        qCWarning(lcTransfer) << "cannot open the partial file" << tempSavePath_;
        failWithoutRetry(TransferFailure::WriteError);
        return;
    }
    requestedOffset_ = handedEnd_;
    connection_ = std::make_unique<platform::UrlConnection>(url, this);
    connection_->setReadBufferSize(kReadBufferBytes);
    connection_->setReusableChunkSize(kChunkBytes);
    // A package needs no cookies, and an answer full of them would only fill the process's jar.
    connection_->setHandlesCookies(false);
    connection_->setHeader("Range",
                           "bytes=" + QByteArray::number(static_cast<qlonglong>(requestedOffset_)) + '-');
    // The rest only when it belongs to the package the partial file began with, else all of it.
    const QByteArray validator = statusDic_.value(kValidatorKey).toString().toLatin1();
    if (requestedOffset_ > 0 && !validator.isEmpty()) connection_->setHeader("If-Range", validator);
    slowWindowStart_ = nowSeconds();
    slowWindowBytes_ = handedEnd_;
    connection_->start();
    if (TDownloadQueueItemDelegate* m = manager()) m->TDownloadQueueItemStarted(*this);
}

std::optional<QVariantMap> TDownloadQueueItem::storedStatus() const {
    if (std::optional<QVariantMap> latest = statusWriter_->latest()) return latest;
    const std::optional<QVariant> v = platform::plist::readFile(statusSavePath_);
    if (!v || v->typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v->toMap();
}

bool TDownloadQueueItem::openPartialFile() {
    if (writer_ && resumeFromMemory_ && !writeState_->failed) {
        // This transfer wrote the file itself, so it knows what the file holds once the writer has written
        // what it was handed: the main thread touches no file. The writer opens it after those writes, and
        // fails the attempt when it holds less (deleted meanwhile); the next start then reads the disk.
        totalCompletedSize_ = writeState_->writtenEnd;
        statusDic_.insert(kCompletedKey, QVariant::fromValue<qint64>(totalCompletedSize_));
        fileOpen_ = true;
        writer_->async([file = tempSaveHandle_, state = writeState_, gen = writeState_->generation.load(),
                        path = tempSavePath_, expected = handedEnd_] {
            if (!state->current(gen) || state->failed) return;
            if (!file->open(path)) {
                state->finished(gen, 0, false, errno);
            } else if (file->size() < expected) {
                state->lost = true;
                state->finished(gen, 0, false, ENOENT);
            }
        });
        return true;
    }
    std::optional<QVariantMap> stored;
    if (QFileInfo::exists(tempSavePath_) && QFileInfo::exists(statusSavePath_)) stored = storedStatus();
    if (!writer_) {
        writer_ = std::make_unique<platform::SerialQueue>(QStringLiteral("download-writer"));
        liveWriters().push_back(writer_.get());
    }
    if (stored) {
        statusDic_ = *stored;
    } else {
        // Synced by the writer before the first byte it writes, not here while the screen waits.
        statusDic_ = makeStatus(0, 0);
        statusWriter_->writeNowOn(*writer_, statusDic_);
    }
    if (!tempSaveHandle_->open(tempSavePath_)) return false;

    const std::int64_t onDisk = tempSaveHandle_->size();
    const std::int64_t length = statusNumber(statusDic_, kFileLengthKey);
    std::int64_t completed = std::min(download::resumableBytes(statusDic_), std::max<std::int64_t>(0, onDisk));
    if (length > 0 && completed > length) completed = 0;
    statusWriter_->knownOnDisk(std::min(completed, statusNumber(statusDic_, kCompletedKey)));
    if (completed != statusNumber(statusDic_, kCompletedKey)) {
        statusDic_.insert(kCompletedKey, QVariant::fromValue<qint64>(completed));
        statusWriter_->submit(statusDic_);
    }
    remoteFileSize_ = length;
    downloadItem_->setRemoteFileSize(length);
    setWrittenEnd(completed);
    fileOpen_ = true;
    resumeFromMemory_ = true;
    // Bytes past the claimed ones are not part of the package; a fresh start must not leave old ones behind.
    if (onDisk != completed) cutPartialFile(completed);
    return true;
}

void TDownloadQueueItem::cutPartialFile(std::int64_t length) {
    statusWriter_->cut(length);
    if (length == 0) {
        discardPartialFile();
        return;
    }
    // Cutting a large file waits for the disk, so the writer does it, before anything written after it.
    // A failure shows as a failed write.
    writer_->async([file = tempSaveHandle_, state = writeState_, gen = writeState_->generation.load(), length] {
        if (!file->truncate(length)) state->finished(gen, length, false, errno);
    });
}

void TDownloadQueueItem::discardPartialFile() {
    // Freeing the blocks of a large file (cutting it, or deleting it and closing the last handle) waits for
    // the disk, and so can renaming or creating a file while the disk is busy. The writer moves the old file
    // aside and starts a new one before anything it writes next; the old one is closed and deleted on a
    // thread of its own.
    writer_->async([file = tempSaveHandle_, state = writeState_, gen = writeState_->generation.load(),
                    path = tempSavePath_] {
        const QString aside = path + QStringLiteral(".discarded-") + QUuid::createUuid().toString(QUuid::Id128);
        const bool moved =
            std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0 ||
            errno == ENOENT;
        auto old = std::make_shared<download::PartialFile>();
        old->swap(*file);
        if (!moved || !file->open(path)) {
            state->finished(gen, 0, false, errno);
            return;
        }
        discardQueue().async([old, aside] {
            old->close();
            ::unlink(QFile::encodeName(aside).constData());
        });
    });
}

void TDownloadQueueItem::sweepDiscardedFiles() {
    const QDir folder(QDir(platform::sandbox::cachesPath()).filePath(QStringLiteral("tempData")));
    QStringList paths;
    for (const QString& name : folder.entryList({QStringLiteral("*.discarded-*")}, QDir::Files))
        paths << folder.filePath(name);
    if (paths.isEmpty()) return;
    discardQueue().async([paths] {
        for (const QString& path : paths) ::unlink(QFile::encodeName(path).constData());
    });
}

void TDownloadQueueItem::restartFromZero() {
    // The server sent the whole package: what the partial file held is replaced from byte 0.
    statusDic_ = makeStatus(0, 0);
    statusWriter_->writeNowOn(*writer_, statusDic_);
    remoteFileSize_ = 0;
    setWrittenEnd(0);
    cutPartialFile(0);
    requestedOffset_ = 0;
    slowWindowBytes_ = 0;
    unverifiedJoin_ = false;
}

void TDownloadQueueItem::connectionDidReceiveResponse(platform::UrlConnection& c) {
    const auto self = keepAlive();
    Outcome outcome = Outcome::None;
    if (&c != connection_.get()) return;
    if (c.responseHeader("Content-Type") != kPackageContentType) {
        qCWarning(lcTransfer) << "not a package:" << c.responseHeader("Content-Type") << "from"
                              << c.url();
        downloadItem_->lastError = 1;
        downloadItem_->setDownloadUrl(QString());
        closePartialFile();
        stopConnection();
        completedSizeInEachDownloadTime_ = 0;
        status_ = TransferState::Failed;
        downloadItem_->setDownloadState(TransferState::Failed);
        outcome = Outcome::Failed;
    } else {
        const int code = c.statusCode();
        const ContentRange range = parseContentRange(c.responseHeader("Content-Range"));
        bool accepted = false;
        if (code == 206) {
            accepted = range.valid && range.first == requestedOffset_;
        } else if (code == 200) {
            accepted = true;
            if (requestedOffset_ > 0) restartFromZero();
        }
        const QByteArray validator = validatorOf(c);
        if (accepted && requestedOffset_ > 0 && !continuesThePackage(validator, range.total)) {
            // Another package under the same address: its tail must not follow the old head.
            qCWarning(lcTransfer) << "the package changed under a resume at" << requestedOffset_ << ":"
                                  << validator << c.responseHeader("Content-Range");
            stopConnection();
            restartFromZero();
            outcome = Outcome::Restart;
        } else if (!accepted) {
            qCWarning(lcTransfer) << "unexpected answer" << code << c.responseHeader("Content-Range")
                                  << "to bytes=" << requestedOffset_ << "-";
            stopConnection();
            outcome = Outcome::Retry;
        } else {
            bool changed = false;
            if (remoteFileSize_ == 0) {
                // A ranged answer states the whole length; a plain one only by its body's length.
                const std::int64_t length = code == 206 && range.total > 0
                                                ? range.total
                                                : std::max<std::int64_t>(0, c.expectedContentLength());
                remoteFileSize_ = length;
                statusDic_.insert(kFileLengthKey, QVariant::fromValue<qint64>(length));
                downloadItem_->setRemoteFileSize(length);
                changed = true;
            }
            if (requestedOffset_ > 0 && statusDic_.value(kValidatorKey).toString().isEmpty()) {
                // Only the length said this answer continues the package; the whole file is checked.
                unverifiedJoin_ = true;
            }
            if (requestedOffset_ == 0) {
                // The answer the partial file begins with: a resume must find its validator again.
                if (validator.isEmpty()) {
                    statusDic_.remove(kValidatorKey);
                } else {
                    statusDic_.insert(kValidatorKey, QString::fromLatin1(validator));
                }
                changed = true;
            }
            if (changed) statusWriter_->submit(statusDic_);
        }
    }
    if (outcome == Outcome::Failed) {
        tellManagerFailed(TransferFailure::WrongContentType);
    } else if (outcome == Outcome::Retry) {
        attemptFailed(TransferFailure::UnexpectedAnswer);
    } else if (outcome == Outcome::Restart) {
        retry();  // from byte 0: not a failed attempt, and it cannot come back, since it resumes nothing
    }
}

bool TDownloadQueueItem::continuesThePackage(const QByteArray& validator, std::int64_t announcedTotal) const {
    // The whole length was recorded from the first answer; a resume that states another one is another
    // package, whatever its validator says.
    if (remoteFileSize_ > 0 && announcedTotal > 0 && announcedTotal != remoteFileSize_) return false;
    const QString stored = statusDic_.value(kValidatorKey).toString();
    // A status file from before validators were kept: the length is all there is to compare.
    if (stored.isEmpty()) return true;
    return QString::fromLatin1(validator) == stored;
}

void TDownloadQueueItem::connectionDidReceiveData(platform::UrlConnection& c, const QByteArray& data) {
    const auto self = keepAlive();
    bool writeFailed = false;
    if (&c != connection_.get()) return;
    tempData_.append(data);
    tempDataSize_ += data.size();
    completedSizeInEachDownloadTime_ += data.size();
    if (tempDataSize_ >= kFlushThresholdBytes) writeFailed = !writeBuffered();
    if (writeFailed) failWithoutRetry(TransferFailure::WriteError);
}

void TDownloadQueueItem::connectionDidFinishLoading(platform::UrlConnection& c) {
    const auto self = keepAlive();
    if (&c != connection_.get()) return;
    finish();
}

void TDownloadQueueItem::connectionDidFail(platform::UrlConnection& c, const QString& error) {
    const auto self = keepAlive();
    if (&c != connection_.get()) return;
    qCInfo(lcTransfer) << "attempt failed:" << error << "at" << totalCompletedSize_ + tempDataSize_;
    stopConnection();
    attemptFailed(TransferFailure::ConnectionLost);
}

void TDownloadQueueItem::requestFinished(platform::HttpRequest& request) {
    const auto self = keepAlive();
    if (&request != ipaUrlRequest_.get()) return;
    const QString text = request.responseString();
    ipaUrlRequest_.reset();
    // Only a web address counts; an empty or odd reply is a failed attempt like a lost connection.
    if (download::packageAddress(text).isEmpty()) {
        qCWarning(lcTransfer) << "no package address in the reply for" << downloadItem_->getId();
        attemptFailed(TransferFailure::NoPackageAddress);
        return;
    }
    downloadItem_->setDownloadUrl(text.trimmed());
    retry();
}

void TDownloadQueueItem::requestFailed(platform::HttpRequest& request) {
    const auto self = keepAlive();
    if (&request != ipaUrlRequest_.get()) return;
    ipaUrlRequest_.reset();
    attemptFailed(TransferFailure::AddressRequestFailed);
}

bool TDownloadQueueItem::writeBuffered() {
    if (tempDataSize_ > 0) {
        if (!fileOpen_ || !writer_) {
            tempData_.clear();
            tempDataSize_ = 0;
            return false;
        }
        const std::int64_t offset = handedEnd_;
        const std::int64_t size = tempDataSize_;
        handedEnd_ += size;
        // Between ticks the writer records what it wrote every few MiB, so a crash costs little of a fast
        // transfer again; the status writer coalesces statuses that come faster than it writes them.
        std::shared_ptr<download::StatusFileWriter> checkpoints;
        if (!statusDic_.isEmpty()) checkpoints = statusWriter_;
        const quint64 statusEpoch = checkpoints ? checkpoints->epoch() : 0;
        writer_->async([file = tempSaveHandle_, state = writeState_, gen = writeState_->generation.load(),
                        chunks = std::move(tempData_), offset, size, checkpoints, statusEpoch, status = statusDic_,
                        item = weak_from_this()]() mutable {
            // Nothing after a failed write (the file must hold no gap), nor for a file started over since.
            if (state->failed || !state->current(gen)) return;
            const bool ok = file->writeAt(offset, chunks);
            state->finished(gen, offset + size, ok, ok ? 0 : errno);
            if (ok && checkpoints && state->current(gen) && offset + size - state->checkpointed >= kCheckpointBytes) {
                state->checkpointed = offset + size;
                status.insert(kCompletedKey, QVariant::fromValue<qint64>(offset + size));
                // Not if the main thread cancelled or started over since the check above.
                checkpoints->submitIn(statusEpoch, status, download::StatusFileWriter::Durability::Written);
            }
            // Caught up (or failed, which the next chunk reports): the connection may read again.
            if ((!ok || offset + size >= state->wakeAt) && state->readingPaused.exchange(false)) {
                platform::main_thread::post([item] {
                    if (const auto self = item.lock()) self->resumeReading();
                });
            }
        });
        tempData_ = QList<QByteArray>();
        tempDataSize_ = 0;
        // A disk slower than the network: rather than hold ever more bytes, or wait for the disk here, the
        // connection stops reading (the sender waits) until the writer is halfway back under the bound.
        if (handedEnd_ - writeState_->writtenEnd > kMaxPendingWriteBytes && connection_ &&
            !writeState_->readingPaused) {
            writeState_->wakeAt = handedEnd_ - kMaxPendingWriteBytes / 2;
            writeState_->readingPaused = true;
            connection_->setReadingPaused(true);
            // The writer may have got there meanwhile.
            if (writeState_->writtenEnd >= writeState_->wakeAt && writeState_->readingPaused.exchange(false))
                connection_->setReadingPaused(false);
        }
    }
    if (writeState_->failed) {
        qCWarning(lcTransfer) << "cannot write" << tempSavePath_ << ":"
                              << qt_error_string(writeState_->error);
        return false;
    }
    return true;
}

void TDownloadQueueItem::resumeReading() {
    if (connection_) connection_->setReadingPaused(false);
}

void TDownloadQueueItem::closePartialFile() {
    // Closing a large file, or one cut short, waits for the disk (the file system flushes it): the writer
    // closes it after what it was handed, and a later attempt gets a handle of its own.
    fileOpen_ = false;
    auto file = std::exchange(tempSaveHandle_, std::make_shared<download::PartialFile>());
    if (writer_) {
        writer_->async([file] { file->close(); });
    } else {
        file->close();
    }
}

void TDownloadQueueItem::setWrittenEnd(std::int64_t offset) {
    ++writeState_->generation;
    totalCompletedSize_ = offset;
    writeState_->checkpointed = offset;
    handedEnd_ = offset;
    writeState_->writtenEnd = offset;
    writeState_->failed = false;
    writeState_->lost = false;
    writeState_->readingPaused = false;
}

bool TDownloadQueueItem::saveCurrentStatus(bool close) {
    YOQUEL_ASSERT_MAIN_THREAD();
    return flush(close, true);
}

bool TDownloadQueueItem::flush(bool close, bool writeStatus) {
    const auto self = keepAlive();
    // Nothing here waits for the writer. The tick counts what it has written so far (the rest at the next
    // tick, and the writer records it meanwhile); a close leaves the last status to the writer, after the
    // last bytes it was handed, and counts those as the transfer's.
    bool ok = writeBuffered();
    totalCompletedSize_ = close ? handedEnd_ : writeState_->writtenEnd.load();
    ok = ok && !writeState_->failed;
    if (ok && writeStatus && !statusDic_.isEmpty() && statusWriter_) {
        if (close && writer_) {
            statusDic_.insert(kCompletedKey, QVariant::fromValue<qint64>(writeState_->writtenEnd.load()));
            writer_->async([state = writeState_, gen = writeState_->generation.load(), status = statusDic_,
                            statusWriter = statusWriter_, statusEpoch = statusWriter_->epoch()]() mutable {
                if (state->failed || !state->current(gen)) return;
                const std::int64_t written = state->writtenEnd;
                status.insert(kCompletedKey, QVariant::fromValue<qint64>(written));
                state->checkpointed = written;
                statusWriter->submitIn(statusEpoch, status);
            });
        } else {
            statusDic_.insert(kCompletedKey, QVariant::fromValue<qint64>(totalCompletedSize_));
            statusWriter_->submit(statusDic_);
            writeState_->checkpointed = totalCompletedSize_;
        }
    }
    if (close && fileOpen_) {
        closePartialFile();
        stopConnection();
        completedSizeInEachDownloadTime_ = 0;
        tempData_.clear();
        tempDataSize_ = 0;
    }
    if (!ok) failWithoutRetry(TransferFailure::WriteError);
    return ok;
}

void TDownloadQueueItem::calcState() {
    YOQUEL_ASSERT_MAIN_THREAD();
    const auto self = keepAlive();
    if (!connection_) {
        speed_ = 0;
        return;
    }
    if (!saveCurrentStatus(false)) return;
    if (movesTooSlowly()) {
        qCInfo(lcTransfer) << "fewer than" << kSlowTransferBytes << "bytes in" << kSlowTransferSeconds
                           << "s: attempt failed for" << downloadItem_->getId();
        stopConnection();
        attemptFailed(TransferFailure::TooSlow);
        return;
    }

    if (completedSizeInEachDownloadTime_ == completedSizeInLastCalcTime_) {
        zeroSizeTimes_ = std::min(zeroSizeTimes_ + 1, 4u);
    }
    const double now = nowSeconds();
    if (zeroSizeTimes_ < 3) {
        const double elapsed = now - startTime_;
        speed_ =
            elapsed > 0
                ? static_cast<std::uint64_t>(static_cast<double>(completedSizeInEachDownloadTime_) / elapsed)
                : 0;
        completedSizeInLastCalcTime_ = completedSizeInEachDownloadTime_;
    } else {
        // Three ticks without data since the average began: start a new average.
        speed_ = 0;
        completedSizeInEachDownloadTime_ = 0;
        completedSizeInLastCalcTime_ = 0;
        startTime_ = now;
        zeroSizeTimes_ = 0;
    }
}

bool TDownloadQueueItem::movesTooSlowly() {
    if (!connection_) return false;
    const double now = nowSeconds();
    if (now - slowWindowStart_ < kSlowTransferSeconds) return false;
    // Counted in bytes that arrived, as the window began: what the writer has written may still lag behind.
    if (handedEnd_ - slowWindowBytes_ < kSlowTransferBytes) return true;
    slowWindowStart_ = now;
    slowWindowBytes_ = handedEnd_;
    return false;
}

struct TDownloadQueueItem::FinishOutcome {
    std::int64_t written = 0;
    bool writeFailed = false;
    int writeError = 0;
    enum class Step { Short, SizeError, Damaged, Moved, MoveFailed } step = Step::Short;
    int moveError = 0;
};

void TDownloadQueueItem::finish() {
    const auto self = keepAlive();
    status_ = TransferState::Finished;
    std::int64_t remote = 0;
    std::shared_ptr<download::PartialFile> file;
    // No status yet: a whole package deletes it, and a short one writes it in the failure step.
    // Claiming the last bytes here would only sync the whole package to the disk meanwhile.
    const bool handed = writeBuffered();
    stopConnection();
    completedSizeInEachDownloadTime_ = 0;
    tempData_.clear();
    tempDataSize_ = 0;
    if (handed && writer_ && fileOpen_) {
        remote = remoteFileSize_;
        file = std::exchange(tempSaveHandle_, std::make_shared<download::PartialFile>());
        fileOpen_ = false;
        finishing_ = true;
    }
    if (!file) {
        failWithoutRetry(TransferFailure::WriteError);
        return;
    }
    // The last writes, closing a large file, and moving it (a copy across file systems) all wait for the
    // disk: the writer does them after what it holds, and the outcome comes back to the main thread.
    writer_->async([file, state = writeState_, remote, from = tempSavePath_, to = savePath_,
                    check = unverifiedJoin_, item = weak_from_this()] {
        file->close();
        FinishOutcome outcome;
        outcome.written = state->writtenEnd;
        outcome.writeFailed = state->failed;
        outcome.writeError = state->error;
        if (!outcome.writeFailed) {
            if (remote > 0 && outcome.written < remote) {
                outcome.step = FinishOutcome::Step::Short;  // the rest is asked for from where it stopped
            } else if (remote == 0 || outcome.written > remote) {
                outcome.step = FinishOutcome::Step::SizeError;
                ::unlink(QFile::encodeName(from).constData());
            } else if (check && !download::isWholePackage(from, [&item] { return item.expired(); })) {
                outcome.step = FinishOutcome::Step::Damaged;
                // A transfer that went away stops the check (the discard thread waits for it) and leaves
                // the file as a crash would.
                if (!item.expired()) ::unlink(QFile::encodeName(from).constData());
            } else if (moveIntoPlace(from, to)) {
                outcome.step = FinishOutcome::Step::Moved;
            } else {
                outcome.step = FinishOutcome::Step::MoveFailed;
                outcome.moveError = errno;
            }
        }
        platform::main_thread::post([item, outcome] {
            if (const auto self = item.lock()) self->finishWritten(outcome);
        });
    });
}

void TDownloadQueueItem::finishWritten(const FinishOutcome& outcome) {
    const auto self = keepAlive();
    finishing_ = false;
    totalCompletedSize_ = outcome.written;
    if (status_ == TransferState::Cancelled) {
        // Cancelled while the writer finished: nothing of the package stays.
        if (outcome.step == FinishOutcome::Step::Moved) {
            discardQueue().async([path = savePath_] { ::unlink(QFile::encodeName(path).constData()); });
        }
        return;
    }
    status_ = TransferState::Finished;
    if (outcome.writeFailed) {
        qCWarning(lcTransfer) << "cannot write" << tempSavePath_ << ":" << qt_error_string(outcome.writeError);
        failWithoutRetry(TransferFailure::WriteError);
        return;
    }
    switch (outcome.step) {
        case FinishOutcome::Step::Short:
            attemptFailed(TransferFailure::ShortPackage);
            return;
        case FinishOutcome::Step::SizeError:
            qCWarning(lcTransfer) << "received" << outcome.written << "bytes of" << getTotalSize()
                                  << "announced for" << downloadItem_->getId();
            endWithoutFiles(TransferState::SizeError, TransferFailure::SizeMismatch);
            return;
        case FinishOutcome::Step::Damaged:
            packageFailedItsCheck();
            return;
        case FinishOutcome::Step::MoveFailed:
            qCWarning(lcTransfer) << "cannot move the package to" << savePath_ << ":"
                                  << qt_error_string(outcome.moveError);
            failWithoutRetry(TransferFailure::MoveError);
            return;
        case FinishOutcome::Step::Moved:
            break;
    }
    // The package is whole: no status is needed any more.
    statusWriter_->removeLater();
    if (TDownloadQueueItemDelegate* m = manager()) m->TDownloadQueueItemCompleted(*this);
}

void TDownloadQueueItem::packageFailedItsCheck() {
    unverifiedJoin_ = false;
    if (!restartedAfterCheck_) {
        qCWarning(lcTransfer) << "the package of" << downloadItem_->getId()
                              << "failed its check after a resume without a validator; starting again from byte 0";
        restartedAfterCheck_ = true;
        forgetWrittenBytes();
        retry();  // its new status file replaces the old one
        return;
    }
    endWithoutFiles(TransferState::Failed, TransferFailure::DamagedPackage);
}

void TDownloadQueueItem::forgetWrittenBytes() {
    resumeFromMemory_ = false;
    setWrittenEnd(0);
}

void TDownloadQueueItem::endWithoutFiles(TransferState shown, TransferFailure why) {
    forgetWrittenBytes();
    status_ = TransferState::Failed;
    downloadItem_->setDownloadState(shown);
    statusWriter_->removeLater();
    tellManagerFailed(why);
}

void TDownloadQueueItem::attemptFailed(TransferFailure why) {
    const auto self = keepAlive();
    failure_ = why;
    if (retryTimes_ < kMaxRetries) {
        ++retryTimes_;
        qCInfo(lcTransfer) << "retry" << retryTimes_ << "of" << kMaxRetries << "after" << why;
        // What arrived stays: the next attempt asks only for the rest.
        if (!saveCurrentStatus(true)) return;
        retry();
        return;
    }
    retryTimes_ = 0;
    status_ = TransferState::Failed;
    downloadItem_->setDownloadState(TransferState::Failed);
    if (!saveCurrentStatus(true)) return;
    tellManagerFailed(why);
}

void TDownloadQueueItem::failWithoutRetry(TransferFailure why) {
    const auto self = keepAlive();
    if (why == TransferFailure::WriteError && writeState_->lost.exchange(false)) {
        // Not a failing disk: the partial file went away between two attempts. Start again from what the
        // disk holds, as the first start after a launch would.
        qCWarning(lcTransfer) << "the partial file" << tempSavePath_ << "lost its bytes; starting again from the disk";
        stopConnection();
        closePartialFile();
        tempData_.clear();
        tempDataSize_ = 0;
        resumeFromMemory_ = false;
        finishing_ = false;
        retry();
        return;
    }
    tempData_.clear();
    tempDataSize_ = 0;
    stopConnection();
    closePartialFile();
    completedSizeInEachDownloadTime_ = 0;
    // A write may have failed: the next start reads what the disk holds.
    resumeFromMemory_ = false;
    cancelAddressRequest();
    retryTimes_ = 0;
    status_ = TransferState::Failed;
    if (downloadItem_) downloadItem_->setDownloadState(TransferState::Failed);
    tellManagerFailed(why);
}

void TDownloadQueueItem::tellManagerFailed(TransferFailure why) {
    failure_ = why;
    qCWarning(lcTransfer) << "gave up on" << (downloadItem_ ? downloadItem_->getId() : QString()) << ":"
                          << why;
    if (TDownloadQueueItemDelegate* m = manager()) m->TDownloadQueueItemFailed(*this);
}

void TDownloadQueueItem::stopConnection() {
    if (!connection_) return;
    std::unique_ptr<platform::UrlConnection> c = std::move(connection_);
    c->cancel();
}

void TDownloadQueueItem::cancelAddressRequest() {
    if (!ipaUrlRequest_) return;
    std::shared_ptr<platform::HttpRequest> r = std::move(ipaUrlRequest_);
    r->clearDelegatesAndCancel();
}

void TDownloadQueueItem::pause() {
    YOQUEL_ASSERT_MAIN_THREAD();
    const auto self = keepAlive();
    setHeld(false);
    if (finishing_) return;
    if (downloadItem_) downloadItem_->setDownloadState(TransferState::Paused);
    if (!saveCurrentStatus(true)) return;
    stopConnection();
    cancelAddressRequest();
    status_ = TransferState::Paused;
}

void TDownloadQueueItem::hold() {
    YOQUEL_ASSERT_MAIN_THREAD();
    pause();
    setHeld(status() == TransferState::Paused);
}

void TDownloadQueueItem::setHeld(bool held) {
    held_ = held;
    // The record stores it with its row, so the restore after a quit queues it again rather than taking
    // it for the user's pause.
    if (downloadItem_) downloadItem_->setHeldByRule(held);
}

void TDownloadQueueItem::setWait() {
    YOQUEL_ASSERT_MAIN_THREAD();
    const auto self = keepAlive();
    setHeld(false);
    if (finishing_) return;
    // A running attempt stops first, so a waiting transfer never holds a connection.
    if (isDownloading()) {
        if (!saveCurrentStatus(true)) return;
        stopConnection();
        cancelAddressRequest();
    }
    status_ = TransferState::Waiting;
    if (downloadItem_) downloadItem_->setDownloadState(TransferState::Waiting);
}

void TDownloadQueueItem::cancelAndDeleteFile() {
    YOQUEL_ASSERT_MAIN_THREAD();
    const auto self = keepAlive();
    setHeld(false);
    stopConnection();
    status_ = TransferState::Cancelled;
    writeState_->failed = true;  // what waits to be written is not wanted any more
    ++writeState_->generation;   // nor what the writer is writing now
    resumeFromMemory_ = false;
    closePartialFile();
    tempData_.clear();
    tempDataSize_ = 0;
    cancelAddressRequest();
    if (downloadItem_) downloadItem_->downloadCanceled();
    if (statusWriter_) statusWriter_->invalidate();
    if (!tempSavePath_.isEmpty()) QFile::remove(tempSavePath_);
    if (!statusSavePath_.isEmpty()) QFile::remove(statusSavePath_);
}

void TDownloadQueueItem::restoreCorrespondingStatus() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (downloadItem_) status_ = downloadItem_->getTDownloadQueueItemCorrespondingStatus();
}

bool TDownloadQueueItem::isDownloadingItem(const TDownloadItem* item) const {
    return item && downloadItem_ && downloadItem_->isDownloadingMe(item);
}

bool TDownloadQueueItem::isDownloading() const {
    const TransferState s = status_.load();
    return s == TransferState::GettingAddress || s == TransferState::Downloading;
}

std::uint64_t TDownloadQueueItem::speed() const {
    return connection_ ? speed_.load() : 0;
}

std::int64_t TDownloadQueueItem::completeSize() const {
    // What arrived up to the last tick: the writer may still be writing it, and the status file claims
    // only what it has written.
    return handedEnd_;
}

std::int64_t TDownloadQueueItem::getTotalSize() const {
    return remoteFileSize_;
}

float TDownloadQueueItem::completePercent() const {
    if (remoteFileSize_ == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(completeSize()) /
                              static_cast<double>(remoteFileSize_) * 100.0);
}

double TDownloadQueueItem::startTime() const {
    return startTime_;
}

std::int64_t TDownloadQueueItem::completedSizeInEachDownloadTime() const {
    return completedSizeInEachDownloadTime_;
}

std::int64_t TDownloadQueueItem::completedSizeInLastCalcTime() const {
    return completedSizeInLastCalcTime_;
}

void TDownloadQueueItem::waitForStatusFiles() {
    // The writers submit the status after a close; those of transfers gone finish on the discard thread.
    for (platform::SerialQueue* writer : liveWriters()) writer->waitUntilAllOperationsAreFinished();
    discardQueue().waitUntilAllOperationsAreFinished();
    download::StatusFileWriter::waitForAll();
}

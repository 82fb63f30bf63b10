#include "Download/PartialFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Platform/Core/PropertyList.h"
#include "Platform/Core/SerialQueue.h"

namespace download {

bool PartialFile::open(const QString& path) {
    close();
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

void PartialFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::int64_t PartialFile::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

bool PartialFile::truncate(std::int64_t length) {
    if (fd_ < 0) return false;
    while (::ftruncate(fd_, length) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool PartialFile::writeAt(std::int64_t offset, const char* data, std::int64_t length) {
    if (fd_ < 0) return false;
    while (length > 0) {
        const ssize_t n = ::pwrite(fd_, data, static_cast<size_t>(length), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        offset += n;
        length -= n;
    }
    return true;
}

bool PartialFile::writeAt(std::int64_t offset, const QList<QByteArray>& chunks) {
    if (fd_ < 0) return false;
    std::vector<iovec> parts;
    parts.reserve(static_cast<size_t>(chunks.size()));
    for (const QByteArray& chunk : chunks) {
        if (!chunk.isEmpty())
            parts.push_back({const_cast<char*>(chunk.constData()), static_cast<size_t>(chunk.size())});
    }
    size_t next = 0;
    while (next < parts.size()) {
        const int count = static_cast<int>(std::min<size_t>(parts.size() - next, IOV_MAX));
        const ssize_t n = ::pwritev(fd_, parts.data() + next, count, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        offset += n;
        // Skip what went out, part of a chunk included.
        size_t written = static_cast<size_t>(n);
        while (next < parts.size() && written >= parts[next].iov_len) {
            written -= parts[next].iov_len;
            ++next;
        }
        if (next < parts.size()) {
            parts[next].iov_base = static_cast<char*>(parts[next].iov_base) + written;
            parts[next].iov_len -= written;
        }
    }
    return true;
}

namespace {

// One writer thread for the status files of every package: the syncs of two downloads take turns.
platform::SerialQueue& statusQueue() {
    static platform::SerialQueue queue(QStringLiteral("download-status-files"));
    return queue;
}

}  // namespace

struct StatusFileWriter::State {
    QString partialPath;
    QString statusPath;

    mutable std::mutex mutex;
    quint64 epoch = 0;  // bumped by invalidate(): older writes are dropped
    bool queued = false;
    QVariantMap pending;
    std::optional<QVariantMap> latest;

    void run() {
        QVariantMap status;
        quint64 startedEpoch = 0;
        {
            std::lock_guard lock(mutex);
            if (!queued) return;
            queued = false;
            status = pending;
            startedEpoch = epoch;
        }
        // The data first: the status must never get ahead of what the disk holds.
        if (status.value(QStringLiteral("Completed")).toLongLong() > 0 && !syncPartial(startedEpoch)) return;
        // The new status reaches the disk beside the old one; only the rename waits for the lock, so an
        // invalidate() on the main thread never waits for the disk.
        const QByteArray temp = writeTemporary(status);
        std::lock_guard lock(mutex);
        if (temp.isEmpty()) return;
        if (startedEpoch != epoch ||
            std::rename(temp.constData(), QFile::encodeName(statusPath).constData()) != 0)
            ::unlink(temp.constData());
    }

    bool dropped(quint64 startedEpoch) const {
        std::lock_guard lock(mutex);
        return startedEpoch != epoch;
    }

    // Puts the partial file's bytes, size and block map on the disk. False when that failed, or when the
    // write was dropped meanwhile: then it stops early, so the sync of a download that finished, was
    // cancelled or starts over does not keep the disk busy for what comes next (the package's database
    // row, another download).
    bool syncPartial(quint64 startedEpoch) const {
        constexpr off_t kSliceBytes = 64 * 1024 * 1024;
        constexpr int kPasses = 3;
        const QByteArray path = QFile::encodeName(partialPath);
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        // Its folder: a clean file whose sync only empties the disk's cache.
        const int folder = ::open(QFile::encodeName(QFileInfo(partialPath).path()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool ok = true;
        // Slice by slice, each one through the disk's cache, so that the disk never holds much of it
        // unwritten: whatever syncs next (a database commit) does not wait for a whole second of package.
        // Passes over what arrived meanwhile leave the last sync little to do.
        off_t synced = 0;
        for (int pass = 0; ok && pass < kPasses; ++pass) {
            struct stat st {};
            ok = ::fstat(fd, &st) == 0;
            if (!ok || st.st_size - synced < kSliceBytes) break;
            for (; ok && synced < st.st_size; synced += std::min<off_t>(kSliceBytes, st.st_size - synced)) {
                ok = !dropped(startedEpoch) &&
                     ::sync_file_range(fd, synced, std::min<off_t>(kSliceBytes, st.st_size - synced),
                                       SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                           SYNC_FILE_RANGE_WAIT_AFTER) == 0;
                if (ok && folder >= 0) ::fdatasync(folder);
            }
        }
        // Then the rest, the size and the block map (sync_file_range() does neither), and the guarantee.
        ok = ok && !dropped(startedEpoch) && ::fdatasync(fd) == 0;
        if (folder >= 0) ::close(folder);
        ::close(fd);
        return ok;
    }

    // A synced file beside the status file holding status; its name, or empty when it could not be made.
    QByteArray writeTemporary(const QVariantMap& status) const {
        const QByteArray xml = platform::plist::toXml(status);
        QByteArray temp = QFile::encodeName(statusPath) + ".tmp-XXXXXX";
        const int fd = xml.isEmpty() ? -1 : ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return {};
        bool ok = ::fchmod(fd, 0644) == 0;
        for (qsizetype done = 0; ok && done < xml.size();) {
            const ssize_t n = ::write(fd, xml.constData() + done, static_cast<size_t>(xml.size() - done));
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += n;
        }
        ok = ok && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(temp.constData());
            return {};
        }
        return temp;
    }
};

StatusFileWriter::StatusFileWriter(const QString& partialPath, const QString& statusPath)
    : state_(std::make_shared<State>()) {
    state_->partialPath = partialPath;
    state_->statusPath = statusPath;
}

StatusFileWriter::~StatusFileWriter() = default;

void StatusFileWriter::submit(const QVariantMap& status) {
    std::lock_guard lock(state_->mutex);
    state_->pending = status;
    state_->latest = status;
    if (state_->queued) return;
    state_->queued = true;
    // A writer destroyed meanwhile still gets its last status written: the state lives in the job.
    statusQueue().async([state = state_] { state->run(); });
}

bool StatusFileWriter::writeNow(const QVariantMap& status) {
    std::lock_guard lock(state_->mutex);
    ++state_->epoch;
    state_->queued = false;
    state_->latest = status;
    return platform::plist::writeXmlFileAtomically(state_->statusPath, status);
}

void StatusFileWriter::invalidate() {
    std::lock_guard lock(state_->mutex);
    ++state_->epoch;
    state_->queued = false;
    state_->latest.reset();
}

void StatusFileWriter::removeLater() {
    invalidate();
    statusQueue().async([path = state_->statusPath] { QFile::remove(path); });
}

std::optional<QVariantMap> StatusFileWriter::latest() const {
    std::lock_guard lock(state_->mutex);
    return state_->latest;
}

void StatusFileWriter::waitForAll() {
    statusQueue().waitUntilAllOperationsAreFinished();
}

}  // namespace download

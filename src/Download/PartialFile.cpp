#include "Download/PartialFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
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
        const int fd = ::open(QFile::encodeName(partialPath).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
        std::lock_guard lock(mutex);
        if (startedEpoch == epoch) platform::plist::writeXmlFileAtomically(statusPath, status);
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

std::optional<QVariantMap> StatusFileWriter::latest() const {
    std::lock_guard lock(state_->mutex);
    return state_->latest;
}

void StatusFileWriter::waitForAll() {
    statusQueue().waitUntilAllOperationsAreFinished();
}

}  // namespace download

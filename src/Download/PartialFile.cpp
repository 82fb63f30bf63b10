#include "Download/PartialFile.h"

#include <QFile>
#include <QFileInfo>


#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <iterator>
#include <map>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Platform/Core/PropertyList.h"
#include "Platform/Core/SerialQueue.h"
#include "Platform/Services/ZipReader.h"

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

bool isWholePackage(const QString& path, const std::function<bool()>& stopped) {
    using platform::services::ZipReader;
    const qint64 fileLength = QFileInfo(path).size();
    ZipReader zip(path);
    const std::uint64_t declared = zip.isOpen() ? zip.declaredEntries() : 0;
    if (declared == 0 || declared > kMaxPackageEntries || fileLength <= 0) return false;
    const auto length = static_cast<std::uint64_t>(fileLength);
    const std::uint64_t budget = length > (UINT64_MAX - kInflationFloor) / kMaxInflation
                                     ? UINT64_MAX
                                     : length * kMaxInflation + kInflationFloor;

    // First the directory alone, nothing unpacked: what the entries declare, and where each one lies. Every
    // entry has bytes of its own: records sharing one stream, or a header inside another entry, would have
    // the same bytes unpacked over and over. Extents by their first byte, so an overlap shows at once.
    std::map<std::uint64_t, std::uint64_t> extents;
    std::uint64_t total = 0;
    for (bool more = zip.first(); more; more = zip.next()) {
        if (extents.size() >= declared || (stopped && stopped())) return false;
        const std::uint64_t size = zip.current().declaredSize;
        if (size > budget - total) return false;
        total += size;
        const std::optional<ZipReader::Extent> extent = zip.currentExtent();
        if (!extent || extent->end > length || extent->begin >= extent->end) return false;
        const auto after = extents.lower_bound(extent->begin);
        if (after != extents.end() && after->first < extent->end) return false;
        if (after != extents.begin() && std::prev(after)->second > extent->begin) return false;
        extents.emplace_hint(after, extent->begin, extent->end);
    }
    // The walk ends at the directory's end, not at a record it cannot read.
    if (!zip.atEnd() || extents.size() != declared) return false;

    // Then every entry reads back to its declared length with a matching checksum, and not a byte further.
    const auto discard = [&stopped](const char*, std::size_t) { return !stopped || !stopped(); };
    for (bool more = zip.first(); more; more = zip.next()) {
        if (zip.readCurrent(discard, zip.current().declaredSize) != ZipReader::ReadResult::Ok) return false;
    }
    return zip.atEnd();
}

void runInBackground(platform::SerialQueue& queue) {
    // Raising the nice value of one's own thread needs no privilege; a failure leaves it as it was.
    queue.async([] { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kBackgroundNice); });
}

namespace {

std::atomic<bool> durableStatus{true};

// One thread for the status files of every package, and one for the syncs of their partial files: a
// status that only records written bytes never waits behind a sync.
platform::SerialQueue& statusQueue() {
    static platform::SerialQueue queue(QStringLiteral("download-status-files"));
    return queue;
}

platform::SerialQueue& syncQueue() {
    static platform::SerialQueue queue(QStringLiteral("download-syncs"));
    static const bool background = (runInBackground(queue), true);
    (void)background;
    return queue;
}

const QString kCompletedKey = QStringLiteral("Completed");
const QString kWrittenKey = QStringLiteral("Written");
const QString kBootKey = QStringLiteral("BootID");

std::int64_t number(const QVariantMap& status, const QString& key) {
    return std::max<std::int64_t>(0, status.value(key).toLongLong());
}

}  // namespace

QString currentBootId() {
    // Never destroyed: the status and sync threads can still be writing a status while the process exits,
    // after the function statics made later than their queues are gone.
    static const QString* const id = [] {
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return new QString(f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString());
    }();
    return *id;
}

std::int64_t resumableBytes(const QVariantMap& status) {
    const std::int64_t durable = number(status, kCompletedKey);
    // Written bytes outlive the process that wrote them, not the machine: the page cache keeps them.
    const QString boot = status.value(kBootKey).toString();
    if (boot.isEmpty() || boot != currentBootId()) return durable;
    return std::max(durable, number(status, kWrittenKey));
}

struct StatusFileWriter::State {
    QString partialPath;
    QString statusPath;

    mutable std::mutex mutex;
    // Held across each replacement of the status file, which can wait for the disk (the file system puts
    // the new file's bytes on the disk before it replaces the old one): taken before mutex, never by the
    // main thread's ordinary calls, so a tick never waits behind a slow rename. invalidate() takes it, so
    // no write it dropped lands after it returns.
    std::mutex renameMutex;
    quint64 epoch = 0;  // bumped by invalidate(): older writes and syncs are dropped
    bool writeQueued = false;
    bool syncQueued = false;
    bool syncWanted = false;  // a status asked for its bytes to reach the disk
    QVariantMap pending;  // as the engine gave it: Completed counts the bytes written
    std::optional<QVariantMap> latest;
    std::int64_t durableEnd = 0;  // bytes of this epoch's partial file known to be on the disk
    quint64 composed = 0;         // statuses made so far
    quint64 renamed = 0;          // the last one that replaced the file

    // Starts a new epoch whose newest status is `newest`: queued writes and syncs of the old one are
    // dropped. mutex held.
    quint64 beginEpoch(std::optional<QVariantMap> newest) {
        writeQueued = false;
        syncQueued = false;
        syncWanted = false;
        latest = std::move(newest);
        durableEnd = 0;
        return ++epoch;
    }

    // Sync thread only. Each sync starts where the last one of this epoch ended, and the folder's entry
    // for the file is made durable once. A new epoch may follow a cut or a new file, so it starts again.
    quint64 syncedEpoch = 0;
    off_t syncedEnd = 0;
    bool folderSynced = false;

    // Under mutex: queues what the pending status needs.
    void schedule(const std::shared_ptr<State>& self) {
        if (!writeQueued) {
            writeQueued = true;
            statusQueue().async([self] { self->writeStatus(false); });
        }
        if (!syncWanted || syncQueued) return;
        syncWanted = false;
        if (durableStatus && number(pending, kCompletedKey) > durableEnd) {
            syncQueued = true;
            syncQueue().async([self] { self->syncData(self); });
        }
    }

    // The status file claims as Completed only bytes on the disk, and as Written (with the machine's boot)
    // the bytes written, which a process crash does not lose. Quick writes (the status thread's) are not
    // synced: a power loss may take them, and the Written claim is void after it anyway. The sync thread
    // writes a synced status after each sync of the data. Whichever was made last replaces the file.
    void writeStatus(bool synced) {
        QVariantMap status;
        quint64 startedEpoch = 0;
        quint64 version = 0;
        {
            std::lock_guard lock(mutex);
            if (!synced) {
                if (!writeQueued) return;
                writeQueued = false;
            }
            status = pending;
            startedEpoch = epoch;
            version = ++composed;
            const std::int64_t written = number(status, kCompletedKey);
            status.remove(kWrittenKey);
            status.remove(kBootKey);
            if (durableStatus) {
                const std::int64_t claimed = std::min(written, durableEnd);
                status.insert(kCompletedKey, QVariant::fromValue<qint64>(claimed));
                if (written > claimed) {
                    status.insert(kWrittenKey, QVariant::fromValue<qint64>(written));
                    status.insert(kBootKey, currentBootId());
                }
            }
        }
        // The new status reaches the disk beside the old one, then replaces it.
        const QByteArray temp = writeTemporary(status, synced && durableStatus);
        if (temp.isEmpty()) return;
        replaceWith(temp, startedEpoch, version);
    }

    // Renames temp over the status file unless its epoch was dropped or a newer status replaced it already.
    void replaceWith(const QByteArray& temp, quint64 startedEpoch, quint64 version) {
        std::lock_guard renaming(renameMutex);
        {
            std::lock_guard lock(mutex);
            if (startedEpoch != epoch || version < renamed) {
                ::unlink(temp.constData());
                return;
            }
        }
        if (std::rename(temp.constData(), QFile::encodeName(statusPath).constData()) != 0) {
            ::unlink(temp.constData());
            return;
        }
        std::lock_guard lock(mutex);
        renamed = std::max(renamed, version);
    }

    void syncData(const std::shared_ptr<State>& self) {
        quint64 startedEpoch = 0;
        {
            std::lock_guard lock(mutex);
            if (!syncQueued) return;
            syncQueued = false;
            startedEpoch = epoch;
        }
        const std::optional<std::int64_t> synced = syncPartial(startedEpoch);
        {
            std::lock_guard lock(mutex);
            if (!synced || startedEpoch != epoch) return;
            durableEnd = std::max(durableEnd, *synced);
        }
        writeStatus(true);
        // Bytes written meanwhile get a sync of their own.
        std::lock_guard lock(mutex);
        if (startedEpoch == epoch) schedule(self);
    }

    bool dropped(quint64 startedEpoch) const {
        std::lock_guard lock(mutex);
        return startedEpoch != epoch;
    }

    // Puts the partial file's bytes, size and block map on the disk; the size synced, or nothing when that
    // failed or the sync was dropped meanwhile: then it stops early, so the sync of a download that
    // finished, was cancelled or starts over does not keep the disk busy for what comes next.
    std::optional<std::int64_t> syncPartial(quint64 startedEpoch) {
        // A commit of the database waits for the slice under way: at a few GB/s, 16 MiB is a few milliseconds.
        constexpr off_t kSliceBytes = 16 * 1024 * 1024;
        constexpr int kPasses = 3;
        if (syncedEpoch != startedEpoch) {
            syncedEpoch = startedEpoch;
            syncedEnd = 0;
            folderSynced = false;
        }
        const QByteArray path = QFile::encodeName(partialPath);
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        if (!folderSynced) {
            const int folder = ::open(QFile::encodeName(QFileInfo(partialPath).path()).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            folderSynced = folder >= 0 && ::fdatasync(folder) == 0;
            if (folder >= 0) ::close(folder);
        }
        // Slice by slice, each one through the disk's cache, so that the disk never holds much of it
        // unwritten: whatever syncs next (a database commit) does not wait for a whole second of package.
        // Passes over what arrived meanwhile leave the last sync little to do.
        off_t synced = syncedEnd;
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0;
        if (ok && st.st_size < synced) synced = 0;  // cut short meanwhile: start again
        for (int pass = 0; ok && pass < kPasses; ++pass) {
            ok = ::fstat(fd, &st) == 0;
            if (!ok || st.st_size - synced < kSliceBytes) break;
            for (; ok && synced < st.st_size; synced += std::min<off_t>(kSliceBytes, st.st_size - synced)) {
                ok = !dropped(startedEpoch) &&
                     ::sync_file_range(fd, synced, std::min<off_t>(kSliceBytes, st.st_size - synced),
                                       SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                           SYNC_FILE_RANGE_WAIT_AFTER) == 0;
            }
        }
        // Then the rest, the size and the block map (sync_file_range() does neither), and the guarantee.
        ok = ok && ::fstat(fd, &st) == 0 && !dropped(startedEpoch) && ::fdatasync(fd) == 0;
        ::close(fd);
        if (!ok) return std::nullopt;
        syncedEnd = st.st_size;
        return st.st_size;
    }

    // A file beside the status file holding status, synced when asked; its name, or empty when it could
    // not be made.
    QByteArray writeTemporary(const QVariantMap& status, bool sync) const {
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
        ok = ok && (!sync || ::fsync(fd) == 0);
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

quint64 StatusFileWriter::epoch() const {
    std::lock_guard lock(state_->mutex);
    return state_->epoch;
}

void StatusFileWriter::submitIn(quint64 epoch, const QVariantMap& status, Durability durability) {
    std::lock_guard lock(state_->mutex);
    if (epoch != state_->epoch) return;
    submitLocked(status, durability);
}

void StatusFileWriter::submit(const QVariantMap& status, Durability durability) {
    std::lock_guard lock(state_->mutex);
    submitLocked(status, durability);
}

void StatusFileWriter::submitLocked(const QVariantMap& status, Durability durability) {
    state_->pending = status;
    state_->latest = status;
    if (durability == Durability::Synced) state_->syncWanted = true;
    // A writer destroyed meanwhile still gets its last status written: the state lives in the jobs.
    state_->schedule(state_);
}

bool StatusFileWriter::writeNow(const QVariantMap& status) {
    std::lock_guard renaming(state_->renameMutex);
    std::lock_guard lock(state_->mutex);
    state_->beginEpoch(status);
    return platform::plist::writeXmlFileAtomically(state_->statusPath, status);
}

void StatusFileWriter::writeNowOn(platform::SerialQueue& queue, const QVariantMap& status) {
    quint64 startedEpoch = 0;
    quint64 version = 0;
    {
        std::lock_guard lock(state_->mutex);
        startedEpoch = state_->beginEpoch(status);
        version = ++state_->composed;
    }
    // Not synced: the rename is ordered before the bytes the queue writes next, which is what a crash of the
    // process needs, and replacing the old file makes the file system put the new one on the disk first.
    // A sync here would hold the first bytes back behind the disk.
    queue.async([state = state_, status, startedEpoch, version] {
        const QByteArray temp = state->writeTemporary(status, false);
        if (!temp.isEmpty()) state->replaceWith(temp, startedEpoch, version);
    });
}

void StatusFileWriter::knownOnDisk(std::int64_t bytes) {
    std::lock_guard lock(state_->mutex);
    state_->durableEnd = std::max(state_->durableEnd, bytes);
}

void StatusFileWriter::cut(std::int64_t length) {
    std::lock_guard lock(state_->mutex);
    state_->durableEnd = std::min(state_->durableEnd, length);
}

void StatusFileWriter::invalidate() {
    std::lock_guard renaming(state_->renameMutex);
    std::lock_guard lock(state_->mutex);
    state_->beginEpoch(std::nullopt);
}

void StatusFileWriter::removeLater() {
    {
        std::lock_guard lock(state_->mutex);
        state_->beginEpoch(std::nullopt);
    }
    // Not invalidate(): a rename that runs now can wait for the disk, and the main thread must not wait
    // for it. The status thread waits instead, so no write of the old epoch lands after the file is gone.
    statusQueue().async([state = state_] {
        std::lock_guard renaming(state->renameMutex);
        QFile::remove(state->statusPath);
    });
}

std::optional<QVariantMap> StatusFileWriter::latest() const {
    std::lock_guard lock(state_->mutex);
    return state_->latest;
}

void StatusFileWriter::setDurable(bool durable) { durableStatus = durable; }

void StatusFileWriter::waitForAll() {
    // A finished sync queues a status write, and a status written meanwhile may queue one more sync.
    for (int round = 0; round < 2; ++round) {
        syncQueue().waitUntilAllOperationsAreFinished();
        statusQueue().waitUntilAllOperationsAreFinished();
    }
}

}  // namespace download

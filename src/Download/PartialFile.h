#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Platform/Core/SerialQueue.h"

namespace download {

// The partial file of a package: written at offsets, created when missing, never truncated on opening.
class PartialFile {
public:
    PartialFile() = default;
    ~PartialFile() { close(); }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    bool open(const QString& path);
    bool isOpen() const { return fd_ >= 0; }
    // Exchanges the handles of the two.
    void swap(PartialFile& other) noexcept { std::swap(fd_, other.fd_); }
    void close();
    // -1 when not open or unreadable.
    std::int64_t size() const;
    bool truncate(std::int64_t length);
    // Writes every byte or reports failure (a short write is a failure).
    bool writeAt(std::int64_t offset, const char* data, std::int64_t length);
    // The chunks one after the other from offset, in as few calls as the system allows.
    bool writeAt(std::int64_t offset, const QList<QByteArray>& chunks);

private:
    int fd_ = -1;
};

// The status file of one package (an XML property list with FileLength and Completed). Written on
// background threads: Completed claims only bytes that a sync put on the disk, so after a power loss it
// never claims more than the partial file holds; Written, with the machine's boot, claims the bytes
// written so far, which survive a crash of the process. The main thread never waits for the disk.
class StatusFileWriter {
public:
    StatusFileWriter(const QString& partialPath, const QString& statusPath);
    ~StatusFileWriter();
    StatusFileWriter(const StatusFileWriter&) = delete;
    StatusFileWriter& operator=(const StatusFileWriter&) = delete;

    enum class Durability {
        Written,  // recorded as written bytes only (cheap: for the records between ticks)
        Synced,   // and, once a sync has put them on the disk, as Completed
    };
    // Writes status, whose Completed counts the bytes written. A write or sync that has not begun yet
    // takes the newer status instead, so at most one of each waits per package.
    void submit(const QVariantMap& status, Durability durability = Durability::Synced);
    // The epoch statuses are written in now. A new one begins with writeNow, writeNowOn, invalidate and
    // removeLater.
    quint64 epoch() const;
    // submit, unless a new epoch began since `epoch`: another thread that composed a status for the file
    // as it was does not write it once the file was started over or removed meanwhile.
    void submitIn(quint64 epoch, const QVariantMap& status, Durability durability = Durability::Synced);
    // Writes a status that claims no bytes at once, dropping the writes that wait.
    bool writeNow(const QVariantMap& status);
    // The same, but the file is written by queue, the partial file's writer, before anything it runs later:
    // the caller does not wait for the disk, and no byte written after the call reaches the partial file
    // before the status stops claiming the old ones. A later writeNow or invalidate drops it.
    void writeNowOn(platform::SerialQueue& queue, const QVariantMap& status);
    // The first bytes of the partial file are on the disk already (an earlier run synced them).
    void knownOnDisk(std::int64_t bytes);
    // The partial file was cut to length: what lay beyond is no longer on the disk.
    void cut(std::int64_t length);
    // Drops the writes that wait or run: once it returns none of them touches the status file, and a sync
    // that runs stops early. Before the files are deleted, moved or cut short.
    void invalidate();
    // Drops the writes that wait, as invalidate() does but without waiting for one that runs, then deletes
    // the status file on the status thread once that write is over: freeing its block can wait for the
    // disk (a discard queued behind a sync's writes).
    void removeLater();
    // The status last given since the last invalidate(): what the file holds or is about to hold.
    std::optional<QVariantMap> latest() const;

    // Whether a status that claims bytes waits for them to reach the disk. On, except where a benchmark
    // measures what that costs.
    static void setDurable(bool durable);

    // Blocks until every submitted status of every package is on disk. Never while holding a lock the
    // main thread needs to go on.
    static void waitForAll();

private:
    struct State;
    void submitLocked(const QVariantMap& status, Durability durability);
    std::shared_ptr<State> state_;
};

// The engine's threads that only wait for the disk (syncs, discards) run below the main thread's priority: on a
// busy machine the screen gets a processor first when it wakes. Not the writers and the status files: how
// little a crash costs again depends on how closely they follow what arrives.
constexpr int kBackgroundNice = 5;
void runInBackground(platform::SerialQueue& queue);

// Whether the file at path is one whole zip package: its central directory reads, names as many entries as
// it claims, and every entry unpacks to its declared length and checksum. Reads the whole file, with a bound
// on the work set before any byte is unpacked: entries that share their bytes (records pointing at one
// stream, headers overlapping) or that declare more than kMaxInflation times the file's length (and
// kInflationFloor) fail the check, and so does a directory that declares more than kMaxPackageEntries
// entries, before any is looked at. Stops, failing, as soon as `stopped` answers true.
inline constexpr std::uint64_t kMaxInflation = 16;
inline constexpr std::uint64_t kInflationFloor = std::uint64_t{64} << 20;
// App packages hold tens of thousands of files at most; this leaves them a wide margin. The walk of the
// directory keeps a node and reads a local header per entry, so the bound keeps it to some tens of MB where
// a zip64 directory of a GiB could declare about 14 million empty entries.
inline constexpr std::uint64_t kMaxPackageEntries = 500'000;
bool isWholePackage(const QString& path, const std::function<bool()>& stopped = {});

// The bytes of the partial file a status lets a transfer resume from: Written when the machine has not
// restarted since, else Completed. The caller still bounds it by the partial file's size.
std::int64_t resumableBytes(const QVariantMap& status);
// This boot of the machine (empty where the system does not tell).
QString currentBootId();

}  // namespace download

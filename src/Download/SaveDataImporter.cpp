/*
 * Reads a package archive through ZipReader to find the bundle identifier in its Payload
 * Info.plist, to tell whether it carries Container/ entries, and to copy those entries under an
 * app's data folder. The copy opens the data folder once as a descriptor, then for each entry
 * walks down from it with openat and O_NOFOLLOW, one component at a time. Each file is written to
 * a fresh temporary name and renamed over its final name. Fd owns every descriptor, so each early
 * return closes what it opened, and Limits bound the entries read, each file's bytes and the
 * running total.
 */
#include "Download/SaveDataImporter.h"

#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "Platform/Core/PropertyList.h"
#include "Platform/Services/ZipReader.h"

namespace {

using platform::services::EntryPath;
using platform::services::splitEntryPath;
using platform::services::ZipReader;

// Caps how much of Info.plist is read: 1 << 20 = 1048576 bytes; a failed read makes the lookup
// return null.
constexpr std::uint64_t kMaxInfoPlistBytes = 1 << 20;
const QString kContainer = QStringLiteral("Container/");
const QString kPayload = QStringLiteral("Payload/");

// An owned file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Closes the descriptor held before taking the other's; a self-move does nothing, and the
    // moved-from Fd holds -1 so it closes nothing.
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor out without closing it, so the caller can check close's own result.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

Fd openFolderAt(int parent, const QByteArray& name) {
    return Fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool writeAll(int fd, const char* data, std::size_t length) {
    // write may store fewer bytes than asked: 10 bytes may go as 6, then 4. EINTR retries; any
    // other error fails the whole write.
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// Walks from the data folder down to the folder an entry lives in, one real folder at a time: a link or
// a missing folder stops the walk (create makes the missing ones, for folder entries).
std::optional<Fd> descend(int root, const QStringList& folders, bool create) {
    // A duplicate, so replacing current closes only copies and the caller's root stays open for
    // later entries; an empty folder list returns this copy of root.
    Fd current(::dup(root));
    if (!current.valid()) return std::nullopt;
    for (const QString& component : folders) {
        const QByteArray name = QFile::encodeName(component);
        // An existing name (EEXIST) is accepted; openFolderAt then refuses it unless it is a real
        // folder rather than a link.
        if (create && ::mkdirat(current.get(), name.constData(), 0755) != 0 && errno != EEXIST)
            return std::nullopt;
        Fd next = openFolderAt(current.get(), name);
        if (!next.valid()) return std::nullopt;
        current = std::move(next);
    }
    return current;
}

// Streams the current entry to a new temporary file in folder and renames it over name. The rename
// replaces a link of that name rather than writing through it.
bool writeEntry(ZipReader& zip, int folder, const QString& name, std::uint64_t cap) {
    const QByteArray finalName = QFile::encodeName(name);
    const QByteArray tempName =
        QFile::encodeName(QStringLiteral(".yq-import-") + QUuid::createUuid().toString(QUuid::Id128));
    // O_EXCL with a random 128-bit UUID name, so no existing file is opened or truncated.
    Fd out(
        ::openat(folder, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.valid()) return false;
    const ZipReader::ReadResult r = zip.readCurrent(
        [&out](const char* data, std::size_t length) { return writeAll(out.get(), data, length); }, cap);
    // fsync runs only after a complete read; any failure of read, sync, close or rename unlinks
    // the temporary file, so no partial file is left.
    const bool synced = r == ZipReader::ReadResult::Ok && ::fsync(out.get()) == 0;
    const bool closed = ::close(out.release()) == 0;
    if (!synced || !closed || ::renameat(folder, tempName.constData(), folder, finalName.constData()) != 0) {
        ::unlinkat(folder, tempName.constData(), 0);
        return false;
    }
    return true;
}

bool isSkippedFolder(const QString& name) {
    return name == QLatin1String("Container/") || name == QLatin1String("Container/Documents/") ||
           name == QLatin1String("Container/Library/") || name == QLatin1String("Container/tmp/");
}

}  // namespace

QString SaveDataImporter::packageBundleIdentifier(const QString& packagePath) {
    ZipReader zip(packagePath);
    if (!zip.isOpen()) return {};
    // The first entry shaped Payload/<X>.app/Info.plist decides: "Payload/Game.app/Info.plist"
    // splits into ["Game.app", "Info.plist"], while a deeper Info.plist has more than two
    // components and is skipped.
    for (bool more = zip.first(); more; more = zip.next()) {
        const ZipReader::Entry& entry = zip.current();
        if (!entry.nameValid || !entry.name.startsWith(kPayload) || entry.symlink) continue;
        const std::optional<EntryPath> path = splitEntryPath(entry.name.mid(kPayload.size()));
        if (!path || path->folder || path->components.size() != 2) continue;
        const QString& bundle = path->components.at(0);
        if (!bundle.endsWith(QLatin1String(".app"), Qt::CaseInsensitive) ||
            path->components.at(1) != QLatin1String("Info.plist")) {
            continue;
        }
        const std::optional<QByteArray> bytes = zip.readCurrentWhole(kMaxInfoPlistBytes);
        if (!bytes) return {};
        const std::optional<QVariant> info = platform::plist::fromData(*bytes);
        // A top level that is not a dictionary, or an identifier that is not a string, ends the
        // search with null.
        if (!info || info->typeId() != QMetaType::QVariantMap) return {};
        const QVariant id = info->toMap().value(QStringLiteral("CFBundleIdentifier"));
        return id.typeId() == QMetaType::QString ? id.toString() : QString();
    }
    return {};
}

bool SaveDataImporter::hasSaveData(const QString& packagePath, bool* ok) {
    ZipReader zip(packagePath);
    // Set before the early return, so a caller can tell an unreadable package from one without
    // save data.
    if (ok) *ok = zip.isOpen();
    if (!zip.isOpen()) return false;
    for (bool more = zip.first(); more; more = zip.next()) {
        if (zip.current().name.startsWith(kContainer)) return true;
    }
    return false;
}

bool SaveDataImporter::importContainer(const QString& packagePath, const QString& dataFolder,
                                       const Limits& limits) {
    ZipReader zip(packagePath);
    if (!zip.isOpen()) return false;
    Fd root(
        ::open(QFile::encodeName(dataFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.valid()) return false;

    std::uint64_t written = 0;
    int entries = 0;
    for (bool more = zip.first(); more; more = zip.next()) {
        // Counts every archive entry, not only Container/ ones: with maxEntries 100000 the
        // 100001st entry ends the loop, and the import still returns true.
        if (++entries > limits.maxEntries) break;
        const ZipReader::Entry& entry = zip.current();
        if (!entry.nameValid || !entry.name.startsWith(kContainer) || isSkippedFolder(entry.name)) continue;
        if (entry.symlink) continue;
        const std::optional<EntryPath> path = splitEntryPath(entry.name.mid(kContainer.size()));
        if (!path) continue;
        if (path->folder) {
            // The result is not checked: a folder that could not be made leaves its files to fail
            // the descend below and be skipped.
            descend(root.get(), path->components, true);
            continue;
        }
        // A file entry makes no folders: its folder must exist already (as a real folder).
        const std::optional<Fd> folder =
            descend(root.get(), path->components.mid(0, path->components.size() - 1), false);
        if (!folder) continue;
        if (written >= limits.maxTotalBytes) break;
        // With the default limits and 1900 MiB written, 148 MiB of the 2048 MiB total remain, so
        // the cap is min(512, 148) = 148 MiB; written then grows by the entry's declaredSize.
        const std::uint64_t cap = std::min(limits.maxEntryBytes, limits.maxTotalBytes - written);
        if (writeEntry(zip, folder->get(), path->components.last(), cap)) written += entry.declaredSize;
    }
    return true;
}

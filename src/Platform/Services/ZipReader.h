#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform::services {

// A relative entry name split into plain components. Absent for an absolute name, a backslash, an empty,
// "." or ".." component, or a name that is empty altogether: nothing it names can leave the folder it is
// unpacked into. A trailing "/" marks a folder entry.
struct EntryPath {
    QStringList components;
    bool folder = false;
};
std::optional<EntryPath> splitEntryPath(const QString& relative);

// Sequential reader of a zip archive (minizip). Sizes in the archive's headers are never trusted:
// entries are streamed, bounded by a cap, and count as read only when their length and checksum match.
class ZipReader {
public:
    struct Entry {
        QString name;            // as stored, decoded as UTF-8
        bool nameValid = false;  // false when the stored name holds a NUL byte
        bool symlink = false;    // made on Unix with the link file type
        std::uint64_t declaredSize = 0;
        std::uint64_t storedSize = 0;  // its bytes in the archive, as the directory declares them
    };
    // Where an entry lies in the archive: from its local header to the end of its stored bytes.
    struct Extent {
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
    };
    enum class ReadResult { Ok, TooLarge, Corrupt, SinkFailed };
    // Receives the bytes of an entry in order; false stops the read.
    using Sink = std::function<bool(const char* data, std::size_t length)>;

    explicit ZipReader(const QString& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    // The number of entries the archive's directory claims.
    std::uint64_t declaredEntries() const;

    // Walks the entries in archive order: first() then next() while they answer true.
    bool first();
    bool next();
    // The last next() stopped at the directory's end, not at a record it could not read.
    bool atEnd() const { return atEnd_; }
    const Entry& current() const { return current_; }
    // The current entry's extent, read from its local header without unpacking anything.
    std::optional<Extent> currentExtent();
    // Moves to the entry with exactly this name.
    bool locate(const QString& name);

    // Streams the current entry into sink. TooLarge as soon as it holds (or claims) more than maxBytes.
    ReadResult readCurrent(const Sink& sink, std::uint64_t maxBytes);
    // The current entry whole, when it is no longer than maxBytes and reads back intact.
    std::optional<QByteArray> readCurrentWhole(std::uint64_t maxBytes);

private:
    bool loadCurrent();

    void* handle_ = nullptr;
    Entry current_;
    std::uint64_t nameBytes_ = 0;  // of the current entry's stored name
    bool atEnd_ = false;
};

}  // namespace platform::services

#include "Platform/Services/ZipReader.h"

#include <QFile>

#include <minizip/unzip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::services {

namespace {

constexpr unsigned long kMadeOnUnix = 3;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::uint64_t kLocalHeaderBytes = 30;  // before the name and the extra field

unzFile zip(void* handle) {
    return static_cast<unzFile>(handle);
}

}  // namespace

std::optional<EntryPath> splitEntryPath(const QString& relative) {
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char('\\')) ||
        relative.contains(QChar(0))) {
        return std::nullopt;
    }
    EntryPath out;
    QString body = relative;
    if (body.endsWith(QLatin1Char('/'))) {
        out.folder = true;
        body.chop(1);
    }
    out.components = body.split(QLatin1Char('/'));
    for (const QString& c : out.components) {
        if (c.isEmpty() || c == QLatin1String(".") || c == QLatin1String("..")) return std::nullopt;
    }
    return out;
}

ZipReader::ZipReader(const QString& path) {
    const QByteArray local = QFile::encodeName(path);
    if (!local.isEmpty()) handle_ = unzOpen64(local.constData());
}

ZipReader::~ZipReader() {
    if (handle_) unzClose(zip(handle_));
}

bool ZipReader::loadCurrent() {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip(handle_), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    std::vector<char> name(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(zip(handle_), &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
        return false;
    }
    const std::size_t stored = info.size_filename;
    current_ = Entry();
    current_.nameValid = std::strlen(name.data()) == stored;
    current_.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(stored));
    current_.declaredSize = info.uncompressed_size;
    current_.storedSize = info.compressed_size;
    nameBytes_ = stored;
    const unsigned long unixMode = (info.external_fa >> 16) & 0xFFFF;
    current_.symlink = (info.version >> 8) == kMadeOnUnix && (unixMode & S_IFMT) == S_IFLNK;
    return true;
}

std::uint64_t ZipReader::declaredEntries() const {
    unz_global_info64 global{};
    if (!handle_ || unzGetGlobalInfo64(zip(handle_), &global) != UNZ_OK) return 0;
    return global.number_entry;
}

bool ZipReader::first() {
    atEnd_ = false;
    if (!handle_ || unzGoToFirstFile(zip(handle_)) != UNZ_OK) return false;
    return loadCurrent();
}

bool ZipReader::next() {
    if (!handle_) return false;
    const int step = unzGoToNextFile(zip(handle_));
    atEnd_ = step == UNZ_END_OF_LIST_OF_FILE;
    return step == UNZ_OK && loadCurrent();
}

std::optional<ZipReader::Extent> ZipReader::currentExtent() {
    // Opened raw, the entry's local header is read and checked against the directory, nothing unpacked.
    int method = 0;
    int level = 0;
    if (!handle_ || unzOpenCurrentFile2(zip(handle_), &method, &level, 1) != UNZ_OK) return std::nullopt;
    const std::uint64_t data = unzGetCurrentFileZStreamPos64(zip(handle_));
    const int extra = unzGetLocalExtrafield(zip(handle_), nullptr, 0);
    unzCloseCurrentFile(zip(handle_));
    const std::uint64_t header =
        kLocalHeaderBytes + nameBytes_ + static_cast<std::uint64_t>(std::max(extra, 0));
    if (extra < 0 || data < header || current_.storedSize > UINT64_MAX - data) return std::nullopt;
    return Extent{data - header, data + current_.storedSize};
}

bool ZipReader::locate(const QString& name) {
    for (bool more = first(); more; more = next()) {
        if (current_.nameValid && current_.name == name) return true;
    }
    return false;
}

ZipReader::ReadResult ZipReader::readCurrent(const Sink& sink, std::uint64_t maxBytes) {
    if (!handle_) return ReadResult::Corrupt;
    if (current_.declaredSize > maxBytes) return ReadResult::TooLarge;
    if (unzOpenCurrentFile(zip(handle_)) != UNZ_OK) return ReadResult::Corrupt;
    std::vector<char> buffer(kChunk);
    std::uint64_t total = 0;
    ReadResult result = ReadResult::Ok;
    for (;;) {
        const int n = unzReadCurrentFile(zip(handle_), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            result = ReadResult::Corrupt;
            break;
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > maxBytes) {
            result = ReadResult::TooLarge;
            break;
        }
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
            result = ReadResult::SinkFailed;
            break;
        }
    }
    // The checksum is verified only when the declared length was read; a short entry is caught here.
    const int closed = unzCloseCurrentFile(zip(handle_));
    if (result == ReadResult::Ok && (closed != UNZ_OK || total != current_.declaredSize))
        result = ReadResult::Corrupt;
    return result;
}

std::optional<QByteArray> ZipReader::readCurrentWhole(std::uint64_t maxBytes) {
    QByteArray out;
    const ReadResult r = readCurrent(
        [&out](const char* data, std::size_t length) {
            out.append(data, static_cast<qsizetype>(length));
            return true;
        },
        maxBytes);
    if (r != ReadResult::Ok) return std::nullopt;
    return out;
}

}  // namespace platform::services

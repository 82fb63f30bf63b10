/*
 * Builds a stored (uncompressed) zip archive shaped like an iOS app package, at the exact byte
 * size asked for, and keeps only its small parts in memory. Package::build lays out the fixed
 * entries and measures every local header, central header and end record. It gives the filler
 * entry whatever bytes are left, then computes the filler's CRC by generating it block by block.
 * It keeps the head (local entries through the filler's local header) and the tail (central
 * directory and end records). Package::read serves any byte range by copying from the head,
 * generating filler bytes with fillFiller, or copying from the tail. All random content comes from
 * one Random seeded with shape.seed, drawn in a fixed order (executable, save data, preferences,
 * filler block), so the same shape gives the same bytes and entity tag.
 */
#include "PackageBuilder.h"

#include <plist/plist.h>
#include <zlib.h>
#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

#include "Random.h"

namespace portalsim {

namespace {

// The filler is generated, checksummed and stamped in blocks of this size, and fillFiller's block
// index counts in these units.
constexpr std::int64_t kBlockSize = 64 * 1024;
constexpr std::int64_t kZip64Threshold = 0xFFFF0000LL;  // from here on sizes and offsets need ZIP64
// In a 32-bit size or offset field this value tells zip readers that the real value sits in the
// ZIP64 extra field or end record.
constexpr quint32 kNoValue32 = 0xFFFFFFFFu;
// A fixed time stamp keeps the bytes the same on every run: 2013-06-01 12:00:00.
constexpr quint16 kDosTime = 12 << 11;
// DOS date packing: years since 1980 from bit 9, month in bits 5 to 8, day in bits 0 to 4.
// kDosTime likewise holds the hour from bit 11, with minutes and seconds zero.
constexpr quint16 kDosDate = ((2013 - 1980) << 9) | (6 << 5) | 1;
// General-purpose flag bit 11 marks entry names as UTF-8, which matches the toUtf8 names below; a
// bundle id may not be ASCII.
constexpr quint16 kUtf8Names = 0x0800;

// Zip fields are little-endian, so the low byte goes first: put16(0x0102) appends 02 01. put32 and
// put64 are built from the smaller writers in the same order.
void put16(QByteArray& b, quint16 v) {
    const char c[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    b.append(c, 2);
}

void put32(QByteArray& b, quint32 v) {
    put16(b, static_cast<quint16>(v & 0xffff));
    put16(b, static_cast<quint16>(v >> 16));
}

void put64(QByteArray& b, quint64 v) {
    put32(b, static_cast<quint32>(v & 0xffffffffu));
    put32(b, static_cast<quint32>(v >> 32));
}

// One archive member as both of its headers need it. For ordinary entries size equals data.size().
// The filler keeps data empty and gets size set separately. localOffset must be set before
// centralHeader is written.
struct Entry {
    QByteArray name;
    QByteArray data;
    bool directory = false;
    bool executable = false;
    bool zip64 = false;
    std::int64_t size = 0;
    quint32 crc = 0;
    std::int64_t localOffset = 0;
};

// The CRC is taken once over the whole data. The uInt length cast is only ever given these small
// in-memory entries, never the filler.
Entry fileEntry(const QString& name, const QByteArray& data, bool executable = false) {
    Entry e;
    e.name = name.toUtf8();
    e.data = data;
    e.size = data.size();
    e.executable = executable;
    e.crc = static_cast<quint32>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
    return e;
}

// Directory entries keep empty data, so their size and CRC stay zero. The trailing "/" comes from
// the name passed in.
Entry folderEntry(const QString& name) {
    Entry e;
    e.name = name.toUtf8();
    e.directory = true;
    return e;
}

// The header's length depends only on the name length and the zip64 flag, never on the size or CRC
// values. build relies on this to measure the filler's header before the filler's size is known.
// The 20-byte extra field is a 4-byte tag and length followed by two 8-byte sizes.
QByteArray localHeader(const Entry& e) {
    QByteArray b;
    put32(b, 0x04034b50);
    put16(b, e.zip64 ? 45 : 20);
    put16(b, kUtf8Names);
    put16(b, 0);  // stored
    put16(b, kDosTime);
    put16(b, kDosDate);
    put32(b, e.crc);
    // Method 0 stores data unchanged, so the compressed and uncompressed sizes written here are
    // the same number.
    put32(b, e.zip64 ? kNoValue32 : static_cast<quint32>(e.size));
    put32(b, e.zip64 ? kNoValue32 : static_cast<quint32>(e.size));
    put16(b, static_cast<quint16>(e.name.size()));
    put16(b, e.zip64 ? 20 : 0);
    b.append(e.name);
    if (e.zip64) {
        put16(b, 0x0001);
        put16(b, 16);
        put64(b, static_cast<quint64>(e.size));
        put64(b, static_cast<quint64>(e.size));
    }
    return b;
}

// Like the local header, its length is fixed by the name and the zip64 flag alone. The external
// attributes carry a Unix mode in the high 16 bits and the DOS directory bit 0x10 in the low ones.
QByteArray centralHeader(const Entry& e) {
    QByteArray b;
    put32(b, 0x02014b50);
    put16(b, (3 << 8) | 45);  // made on Unix
    put16(b, e.zip64 ? 45 : 20);
    put16(b, kUtf8Names);
    put16(b, 0);
    put16(b, kDosTime);
    put16(b, kDosDate);
    put32(b, e.crc);
    put32(b, e.zip64 ? kNoValue32 : static_cast<quint32>(e.size));
    put32(b, e.zip64 ? kNoValue32 : static_cast<quint32>(e.size));
    put16(b, static_cast<quint16>(e.name.size()));
    put16(b, e.zip64 ? 20 : 0);
    put16(b, 0);  // comment
    put16(b, 0);  // disk
    put16(b, 0);  // internal attributes
    // For example, the executable gets 0100755 (a regular file with mode rwxr-xr-x), so an
    // unpacked bundle keeps it runnable.
    const quint32 mode = e.directory ? 040755 : (e.executable ? 0100755 : 0100644);
    put32(b, (mode << 16) | (e.directory ? 0x10 : 0));
    put32(b, static_cast<quint32>(e.localOffset));  // every local header starts below 4 GiB
    b.append(e.name);
    if (e.zip64) {
        put16(b, 0x0001);
        put16(b, 16);
        put64(b, static_cast<quint64>(e.size));
        put64(b, static_cast<quint64>(e.size));
    }
    return b;
}

// With zip64 set, the ZIP64 end record and its locator come before the classic end record, and the
// classic record's offset is replaced by the sentinel. The length depends only on the zip64 flag,
// which is why build can measure it with zero offsets. The 16-bit count is enough: at most 13
// entries, 12 fixed plus the filler.
QByteArray endRecords(quint64 count, std::int64_t centralOffset, std::int64_t centralSize, bool zip64) {
    QByteArray b;
    if (zip64) {
        // The ZIP64 end record starts right after the central directory, and the locator must
        // point there.
        const std::int64_t recordOffset = centralOffset + centralSize;
        put32(b, 0x06064b50);
        // 44 is the length of the record after its signature and this size field, when there is no
        // extensible data.
        put64(b, 44);
        put16(b, (3 << 8) | 45);
        put16(b, 45);
        put32(b, 0);
        put32(b, 0);
        put64(b, count);
        put64(b, count);
        put64(b, static_cast<quint64>(centralSize));
        put64(b, static_cast<quint64>(centralOffset));
        put32(b, 0x07064b50);
        put32(b, 0);
        put64(b, static_cast<quint64>(recordOffset));
        put32(b, 1);
    }
    put32(b, 0x06054b50);
    put16(b, 0);
    put16(b, 0);
    put16(b, static_cast<quint16>(count));
    put16(b, static_cast<quint16>(count));
    put32(b, static_cast<quint32>(centralSize));
    put32(b, zip64 ? kNoValue32 : static_cast<quint32>(centralOffset));
    put16(b, 0);
    return b;
}

// libplist allocates the serialized buffer. It is copied into the QByteArray and then released
// with libplist's matching free call.
QByteArray toBinaryPlist(plist_t root) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    QByteArray out(bytes, static_cast<qsizetype>(length));
    plist_to_bin_free(bytes);
    return out;
}

QByteArray toXmlPlist(plist_t root) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &bytes, &length);
    QByteArray out(bytes, static_cast<qsizetype>(length));
    plist_to_xml_free(bytes);
    return out;
}

// CFBundleExecutable must name the executable file, which build adds as app + folder with this
// same folder string.
QByteArray infoPlist(const PackageShape& shape, const QString& executable) {
    plist_t dict = plist_new_dict();
    auto text = [dict](const char* key, const QString& value) {
        plist_dict_set_item(dict, key, plist_new_string(value.toUtf8().constData()));
    };
    text("CFBundleIdentifier", shape.bundleId);
    text("CFBundleVersion", shape.version);
    text("CFBundleShortVersionString", shape.version);
    text("CFBundleDisplayName", shape.displayName);
    text("CFBundleName", executable);
    text("CFBundleExecutable", executable);
    text("CFBundlePackageType", QStringLiteral("APPL"));
    plist_t icons = plist_new_array();
    plist_array_append_item(icons, plist_new_string("Icon.png"));
    plist_dict_set_item(dict, "CFBundleIconFiles", icons);
    QByteArray out = toBinaryPlist(dict);
    plist_free(dict);
    return out;
}

// The values are drawn in the order level, coins, sound. Reordering them changes the plist for the
// same seed.
QByteArray savedPreferences(Random& rng) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "level", plist_new_uint(static_cast<uint64_t>(rng.range(1, 99))));
    plist_dict_set_item(dict, "coins", plist_new_uint(static_cast<uint64_t>(rng.range(0, 100000))));
    plist_dict_set_item(dict, "sound", plist_new_bool(rng.chance(50) ? 1 : 0));
    QByteArray out = toXmlPlist(dict);
    plist_free(dict);
    return out;
}

// Each next() call fills 8 bytes, and the last call may copy only part of its word. For example,
// 2040 bytes take exactly 255 calls.
QByteArray randomBytes(Random& rng, std::int64_t length) {
    QByteArray out(static_cast<qsizetype>(length), Qt::Uninitialized);
    for (std::int64_t i = 0; i < length; i += 8) {
        const std::uint64_t v = rng.next();
        std::memcpy(out.data() + i, &v, static_cast<size_t>(std::min<std::int64_t>(8, length - i)));
    }
    return out;
}

// Only ASCII letters and digits are kept, so "Angry Birds 2!" becomes "AngryBirds2". A name with
// none of them, such as an all-Chinese one, falls back to "App".
QString bundleFolderName(const QString& englishName) {
    QString out;
    for (const QChar c : englishName) {
        if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
    }
    return out.isEmpty() ? QStringLiteral("App") : out;
}

}  // namespace

std::shared_ptr<const Package> Package::build(const PackageShape& shape) {
    std::shared_ptr<Package> p(new Package);
    Random rng(shape.seed);
    const QString folder = bundleFolderName(shape.englishName);
    const QString app = QStringLiteral("Payload/%1.app/").arg(folder);
    p->bundleFolder_ = app;

    QByteArray executable("\xCE\xFA\xED\xFE\x0C\x00\x00\x00", 8);  // a 32-bit ARM Mach-O magic
    // Together with the 8-byte header, the executable is 2048 bytes.
    executable += randomBytes(rng, 2040);

    std::vector<Entry> entries;
    entries.push_back(folderEntry(QStringLiteral("Payload/")));
    entries.push_back(folderEntry(app));
    entries.push_back(fileEntry(app + QStringLiteral("Info.plist"), infoPlist(shape, folder)));
    entries.push_back(fileEntry(app + QStringLiteral("Icon.png"), shape.iconPng));
    entries.push_back(fileEntry(app + folder, executable, true));
    if (shape.saveData) {
        entries.push_back(folderEntry(QStringLiteral("Container/")));
        entries.push_back(folderEntry(QStringLiteral("Container/Documents/")));
        entries.push_back(fileEntry(QStringLiteral("Container/Documents/save.dat"),
                                    QByteArray("YQSAVE1\n") + randomBytes(rng, 504)));
        entries.push_back(folderEntry(QStringLiteral("Container/Library/")));
        entries.push_back(folderEntry(QStringLiteral("Container/Library/Preferences/")));
        entries.push_back(
            fileEntry(QStringLiteral("Container/Library/Preferences/%1.plist").arg(shape.bundleId),
                      savedPreferences(rng)));
        entries.push_back(folderEntry(QStringLiteral("Container/tmp/")));
    }
    // The filler block is drawn from the same stream after the save data, so its bytes also depend
    // on shape.saveData.
    p->fillerBlock_ = randomBytes(rng, kBlockSize);

    Entry filler;
    filler.name = (app + QStringLiteral("Assets.pak")).toUtf8();
    // The zip64 choice rests on the requested size, before the filler's size exists, because it
    // changes the header and end-record lengths measured next.
    filler.zip64 = shape.size > kZip64Threshold;

    // Every record but the filler's data has a length independent of the filler's size, so the filler
    // takes exactly what is left of the size asked for.
    std::int64_t headLength = 0;
    // Each offset is the running length of everything before it, assigned while that length is
    // summed.
    for (Entry& e : entries) {
        e.localOffset = headLength;
        headLength += localHeader(e).size() + e.data.size();
    }
    filler.localOffset = headLength;
    headLength += localHeader(filler).size();
    std::int64_t centralLength = centralHeader(filler).size();
    for (const Entry& e : entries) centralLength += centralHeader(e).size();
    // Zero offsets are enough here, because only the record's length is wanted.
    const std::int64_t endLength = endRecords(entries.size() + 1, 0, 0, filler.zip64).size();
    // For example, with shape.size 1,000,000 and fixed parts of 6,000 bytes, the filler gets
    // 994,000. If the fixed parts exceed the size, the filler is 0 and the package ends up larger
    // than asked.
    filler.size = std::max<std::int64_t>(0, shape.size - headLength - centralLength - endLength);
    p->fillerSize_ = filler.size;

    // The filler's checksum over its generated bytes, block by block.
    {
        QByteArray block(static_cast<qsizetype>(kBlockSize), Qt::Uninitialized);
        // crc32 with Z_NULL returns the starting value. Chaining it over consecutive blocks gives
        // the same result as one pass over all the bytes. Using fillFiller makes the checksum
        // match exactly what read serves.
        uLong crc = crc32(0L, Z_NULL, 0);
        for (std::int64_t offset = 0; offset < filler.size; offset += kBlockSize) {
            const std::int64_t n = std::min(kBlockSize, filler.size - offset);
            p->fillFiller(offset, block.data(), n);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), static_cast<uInt>(n));
        }
        filler.crc = static_cast<quint32>(crc);
    }

    for (const Entry& e : entries) p->head_ += localHeader(e) + e.data;
    p->head_ += localHeader(filler);
    // The central directory starts after the head plus the filler bytes, which are never stored
    // but still count toward offsets.
    const std::int64_t centralOffset = p->head_.size() + filler.size;
    for (const Entry& e : entries) p->tail_ += centralHeader(e);
    p->tail_ += centralHeader(filler);
    // At this moment tail_ holds only the central headers, so its size is exactly the central
    // directory's size.
    p->tail_ += endRecords(entries.size() + 1, centralOffset, p->tail_.size(), filler.zip64);
    p->size_ = p->head_.size() + filler.size + p->tail_.size();
    // The bytes follow from the head, the tail, the filler's block and its size.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(p->head_);
    hash.addData(p->tail_);
    hash.addData(p->fillerBlock_);
    hash.addData(QByteArray::number(static_cast<qlonglong>(filler.size)));
    // Hashing the block and the filler size stands in for hashing every filler byte, since these
    // two determine them. The tag is the first 32 hex digits of the SHA-1, in quotes.
    p->etag_ = '"' + hash.result().toHex().left(32) + '"';
    return p;
}

// The loop handles ranges that cross block boundaries. For example, offset 65536 is block 1 at
// position 0, so byte 0 is XORed with 1 and bytes 1 to 7 with 0. Offset 70000 is block 1 at
// position 4464, past the stamp, so it is copied unchanged.
void Package::fillFiller(std::int64_t offset, char* out, std::int64_t length) const {
    // Block k is the seed block with its first 8 bytes stamped with k: every block differs, so a byte
    // put in the wrong place shows.
    const char* block = fillerBlock_.constData();
    while (length > 0) {
        const std::int64_t index = offset / kBlockSize;
        const std::int64_t within = offset % kBlockSize;
        const std::int64_t n = std::min(length, kBlockSize - within);
        std::memcpy(out, block + within, static_cast<size_t>(n));
        // Stamping happens only where the copied piece overlaps a block's first 8 bytes. Byte j
        // takes byte j of the index, lowest byte first.
        for (std::int64_t j = within; j < 8 && j < within + n; ++j) {
            out[j - within] = static_cast<char>(block[j] ^ static_cast<char>((index >> (8 * j)) & 0xff));
        }
        out += n;
        offset += n;
        length -= n;
    }
}

// Each pass serves as much as fits in the current region (head, filler, then tail) and moves on. A
// request that runs past the end of the tail stops early and leaves the rest of out untouched.
void Package::read(std::int64_t offset, char* out, std::int64_t length) const {
    const std::int64_t headEnd = head_.size();
    const std::int64_t fillerEnd = headEnd + fillerSize_;
    while (length > 0) {
        std::int64_t n = 0;
        if (offset < headEnd) {
            n = std::min(length, headEnd - offset);
            std::memcpy(out, head_.constData() + offset, static_cast<size_t>(n));
        } else if (offset < fillerEnd) {
            n = std::min(length, fillerEnd - offset);
            fillFiller(offset - headEnd, out, n);
        } else {
            const std::int64_t within = offset - fillerEnd;
            n = std::min(length, static_cast<std::int64_t>(tail_.size()) - within);
            if (n <= 0) return;
            std::memcpy(out, tail_.constData() + within, static_cast<size_t>(n));
        }
        out += n;
        offset += n;
        length -= n;
    }
}

}  // namespace portalsim

// What a status file lets a transfer resume from after a crash, and the status written on a partial
// file's writer.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <future>

#include <zlib.h>

#include "Download/PartialFile.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/SerialQueue.h"
#include "inst_TestPackages.h"
#include "support/HostileCorpus.h"

namespace {

struct Case {
    const char* name;
    QVariantMap status;
    std::int64_t resumable;
};

TEST(ResumableBytes, WrittenCountsOnlyOnTheBootThatWroteIt) {
    const QString boot = download::currentBootId();
    ASSERT_FALSE(boot.isEmpty()) << "the system tells its boot";
    const Case cases[] = {
        {"synced bytes only", {{"Completed", 100}}, 100},
        {"written past synced, same boot", {{"Completed", 100}, {"Written", 300}, {"BootID", boot}}, 300},
        {"written past synced, another boot", {{"Completed", 100}, {"Written", 300}, {"BootID", "x"}}, 100},
        {"written without a boot", {{"Completed", 100}, {"Written", 300}}, 100},
        {"written behind synced", {{"Completed", 400}, {"Written", 300}, {"BootID", boot}}, 400},
        {"negative numbers", {{"Completed", -5}, {"Written", -7}, {"BootID", boot}}, 0},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(download::resumableBytes(c.status), c.resumable) << c.name;
}

// The status and sync threads belong to queues made before the boot is first read, so at exit they outlive
// whatever is made at that first read; a status they write then still needs the boot.
TEST(ResumableBytes, TheBootIsStillKnownWhileTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct MadeBeforeTheBootWasRead {
                std::string expected;  // no QString that would share the boot's text
                ~MadeBeforeTheBootWasRead() {
                    std::_Exit(download::currentBootId().toStdString() == expected ? 0 : 3);
                }
            };
            static MadeBeforeTheBootWasRead probe;
            probe.expected = download::currentBootId().toStdString();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

qint64 fileLengthIn(const QString& statusPath) {
    const std::optional<QVariant> v = platform::plist::readFile(statusPath);
    return v ? v->toMap().value(QStringLiteral("FileLength")).toLongLong() : -1;
}

// The writer puts the status on the disk before anything queued after it (the bytes of the new file), and
// an invalidate() that comes first drops it: a status of a file that is gone never lands later.
TEST(StatusOnTheWriter, LandsBeforeLaterWorkUnlessDroppedBeforeTheWriterGetsToIt) {
    QTemporaryDir dir;
    const QString statusPath = dir.filePath(QStringLiteral("status"));
    download::StatusFileWriter writer(dir.filePath(QStringLiteral("partial")), statusPath);
    platform::SerialQueue queue(QStringLiteral("test-writer"));

    qint64 seenByLaterWork = -1;
    writer.writeNowOn(queue, {{"FileLength", 10}, {"Completed", 0}});
    queue.async([&] { seenByLaterWork = fileLengthIn(statusPath); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(seenByLaterWork, 10);
    EXPECT_EQ(writer.latest().value_or(QVariantMap()).value(QStringLiteral("FileLength")).toLongLong(), 10);

    std::promise<void> gate;
    queue.async([opened = gate.get_future().share()] { opened.wait(); });
    writer.writeNowOn(queue, {{"FileLength", 20}, {"Completed", 0}});
    writer.invalidate();
    gate.set_value();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(fileLengthIn(statusPath), 10) << "the dropped status was written after all";
}

// A status composed on another thread for the file as it was: written while the epoch lasts, never once the
// file was started over or removed, whatever the composing thread checked before.
TEST(StatusOnTheWriter, AStatusOfAnEndedEpochIsNotWritten) {
    struct Case {
        const char* name;
        std::function<void(download::StatusFileWriter&)> between;  // after the epoch was taken
        qint64 fileLength;                                          // -1: no status file
    };
    const Case cases[] = {
        {"nothing happened", [](download::StatusFileWriter&) {}, 30},
        {"removed", [](download::StatusFileWriter& w) { w.removeLater(); }, -1},
        {"invalidated", [](download::StatusFileWriter& w) { w.invalidate(); }, -1},
        {"started over", [](download::StatusFileWriter& w) { w.writeNow({{"FileLength", 40}, {"Completed", 0}}); },
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString statusPath = dir.filePath(QStringLiteral("status"));
        download::StatusFileWriter writer(dir.filePath(QStringLiteral("partial")), statusPath);
        const quint64 epoch = writer.epoch();
        c.between(writer);
        writer.submitIn(epoch, {{"FileLength", 30}, {"Completed", 0}});
        download::StatusFileWriter::waitForAll();
        EXPECT_EQ(fileLengthIn(statusPath), c.fileLength);
    }
}

// A package joined without proof counts only when every entry its directory names reads back whole.
TEST(WholePackage, EveryEntryMustReadBackToTheDirectorysEnd) {
    const QByteArray body(3000, 'b');
    const std::vector<insttest::ZipEntry> good{{"Payload/Game.app/Info.plist", QByteArray(500, 'a')},
                                               {"Payload/Game.app/Game", body, false, quint64(body.size())}};
    const auto flipInBody = [&](QByteArray& bytes) {
        const qsizetype at = bytes.indexOf(body);
        if (at >= 0) bytes[at + 100] = 'c';
    };
    const auto moreEntriesClaimed = [](QByteArray& bytes) {
        // End of central directory: the entry counts stand 8 and 10 bytes in.
        const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
        if (end >= 0) {
            bytes[end + 8] = char(bytes[end + 8] + 1);
            bytes[end + 10] = char(bytes[end + 10] + 1);
        }
    };
    struct Case {
        const char* name;
        std::vector<insttest::ZipEntry> entries;
        std::function<void(QByteArray&)> damage;
        bool whole;
    };
    const Case cases[] = {
        {"intact", good, nullptr, true},
        {"no entries", {}, nullptr, false},
        {"an entry longer than it holds", {{"Payload/Game.app/Game", body, false, quint64(body.size() + 10)}}, nullptr,
         false},
        {"a changed byte", good, flipInBody, false},
        {"cut short", good, [](QByteArray& bytes) { bytes.truncate(bytes.size() / 2); }, false},
        {"more entries claimed than held", good, moreEntriesClaimed, false},
        {"no zip at all", {}, [](QByteArray& bytes) { bytes = "<html>busy</html>"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("package.ipa"));
        ASSERT_TRUE(insttest::writeZip(path, c.entries));
        if (c.damage) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray bytes = file.readAll();
            file.close();
            const QByteArray before = bytes;
            c.damage(bytes);
            ASSERT_NE(bytes, before) << "the damage found its place";
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        EXPECT_EQ(download::isWholePackage(path), c.whole);
    }
}

// ---- packages whose directory makes the check unpack far more than the file holds

void put16(QByteArray& b, quint32 v) {
    b.append(static_cast<char>(v & 0xff)).append(static_cast<char>((v >> 8) & 0xff));
}
void put32(QByteArray& b, quint32 v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// One entry as a zip writes it down: its local header and its directory record.
struct RawEntry {
    QByteArray name;
    quint16 method = 0;  // 0 stored, 8 deflated
    quint32 crc = 0;
    quint32 storedSize = 0;
    quint32 size = 0;
    quint32 offset = 0;  // of its local header
};

QByteArray localHeader(const RawEntry& e) {
    QByteArray b;
    put32(b, 0x04034b50);
    for (const quint32 v : {20u, 0u, quint32(e.method), 0u, 0x2821u}) put16(b, v);  // version ... date
    for (const quint32 v : {e.crc, e.storedSize, e.size}) put32(b, v);
    put16(b, static_cast<quint32>(e.name.size()));
    put16(b, 0);
    return b + e.name;
}

// The entries' directory records.
QByteArray records(const std::vector<RawEntry>& entries) {
    QByteArray b;
    for (const RawEntry& e : entries) {
        put32(b, 0x02014b50);
        for (const quint32 v : {(3u << 8) | 20u, 20u, 0u, quint32(e.method), 0u, 0x2821u}) put16(b, v);
        for (const quint32 v : {e.crc, e.storedSize, e.size}) put32(b, v);
        // Name length, extra field, comment, disk, internal attributes.
        for (const quint32 v : {quint32(e.name.size()), 0u, 0u, 0u, 0u}) put16(b, v);
        put32(b, 0100644u << 16);
        put32(b, e.offset);
        b += e.name;
    }
    return b;
}

// The entries' records and the end of the directory, for a directory starting at `at`.
QByteArray directory(const std::vector<RawEntry>& entries, qint64 at) {
    QByteArray b = records(entries);
    const qsizetype size = b.size();
    put32(b, 0x06054b50);
    for (const quint32 v : {0u, 0u, quint32(entries.size()), quint32(entries.size())}) put16(b, v);
    put32(b, static_cast<quint32>(size));
    put32(b, static_cast<quint32>(at));
    put16(b, 0);
    return b;
}

void put64(QByteArray& b, quint64 v) {
    put32(b, static_cast<quint32>(v));
    put32(b, static_cast<quint32>(v >> 32));
}

// `files` small stored entries whose directory ends as a zip64 writer ends it: the zip64 end record declaring
// `declared` entries, its locator, and the classic end record with `classicCount` (0xFFFF: see the zip64
// record) and no size or offset of its own.
QByteArray zip64Package(int files, quint64 declared, quint16 classicCount) {
    QByteArray bytes;
    std::vector<RawEntry> entries;
    for (int i = 0; i < files; ++i) {
        RawEntry e;
        e.name = "Payload/Game.app/f" + QByteArray::number(i);
        const QByteArray data(100 + i, char('a' + i));
        e.crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), data.size()));
        e.storedSize = e.size = static_cast<quint32>(data.size());
        e.offset = static_cast<quint32>(bytes.size());
        bytes += localHeader(e) + data;
        entries.push_back(e);
    }
    const qsizetype directoryAt = bytes.size();
    bytes += records(entries);
    const qsizetype endAt = bytes.size();
    put32(bytes, 0x06064b50);
    put64(bytes, 44);  // what follows of the record
    for (const quint32 v : {45u, 45u}) put16(bytes, v);
    for (const quint32 v : {0u, 0u}) put32(bytes, v);  // this disk, the directory's disk
    for (const quint64 v : {declared, declared, quint64(endAt - directoryAt), quint64(directoryAt)})
        put64(bytes, v);
    put32(bytes, 0x07064b50);
    put32(bytes, 0);
    put64(bytes, static_cast<quint64>(endAt));
    put32(bytes, 1);  // disks
    put32(bytes, 0x06054b50);
    for (const quint32 v : {0u, 0u, quint32(classicCount), quint32(classicCount)}) put16(bytes, v);
    for (const quint32 v : {0xFFFFFFFFu, 0xFFFFFFFFu}) put32(bytes, v);
    put16(bytes, 0);
    return bytes;
}

// A package of one small entry whose classic end record declares `declared` entries.
QByteArray classicPackage(quint16 declared) {
    RawEntry e;
    e.name = "Payload/Game.app/Game";
    const QByteArray data(100, 'g');
    e.crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), data.size()));
    e.storedSize = e.size = static_cast<quint32>(data.size());
    const QByteArray bytes = localHeader(e) + data;
    QByteArray package = bytes + directory({e}, bytes.size());
    const qsizetype end = package.lastIndexOf(QByteArray("PK\x05\x06", 4));
    for (const qsizetype at : {end + 8, end + 10}) {
        package[at] = static_cast<char>(declared & 0xff);
        package[at + 1] = static_cast<char>(declared >> 8);
    }
    return package;
}

// A raw deflate stream of `mib` MiB of zeros, about 1 KiB per MiB: the stream of one MiB, made to stand
// alone, over and over, then an empty last block.
QByteArray zerosDeflated(int mib, quint32& crc) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const QByteArray zeros(1 << 20, '\0');
    char buffer[64 * 1024];
    const auto run = [&](const QByteArray& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
        EXPECT_GT(z.avail_out, 0u);
        return QByteArray(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
    };
    const QByteArray oneMiB = run(zeros, Z_FULL_FLUSH);  // ends byte-aligned with no back reference past it
    const QByteArray last = run(QByteArray(), Z_FINISH);
    deflateEnd(&z);
    // The checksum of 2^k MiB from that of 2^(k-1) MiB, without reading them.
    crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), zeros.size()));
    quint32 whole = 0;
    qint64 wholeLength = 0;
    quint32 block = crc;
    qint64 blockLength = 1 << 20;
    for (int left = mib; left > 0; left >>= 1) {
        if (left & 1) {
            whole = static_cast<quint32>(crc32_combine(whole, block, blockLength));
            wholeLength += blockLength;
        }
        block = static_cast<quint32>(crc32_combine(block, block, blockLength));
        blockLength *= 2;
    }
    crc = whole;
    return oneMiB.repeated(mib) + last;
}

// One deflated file of `mib` MiB of zeros (about 1 KiB a MiB) that `records` directory records name, all
// pointing at its one local header.
QByteArray zerosPackage(int mib, int records) {
    RawEntry e;
    e.method = 8;
    const QByteArray stream = zerosDeflated(mib, e.crc);
    e.storedSize = static_cast<quint32>(stream.size());
    e.size = static_cast<quint32>(mib) << 20;
    e.name = "Payload/Bomb.app/f00000";
    const QByteArray bytes = localHeader(e) + stream;
    std::vector<RawEntry> entries(static_cast<std::size_t>(records), e);
    for (int i = 0; i < records; ++i)
        entries[static_cast<std::size_t>(i)].name =
            "Payload/Bomb.app/f" + QByteArray::number(i).rightJustified(5, '0');
    return bytes + directory(entries, bytes.size());
}

// A stored entry whose bytes hold a second entry, local header and all, which the directory names too.
QByteArray entryInsideAnotherPackage() {
    RawEntry inner;
    inner.name = "Payload/Game.app/Game";
    const QByteArray data(3000, 'g');
    inner.crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), data.size()));
    inner.storedSize = inner.size = static_cast<quint32>(data.size());
    RawEntry outer;
    outer.name = "Payload/Game.app/Pack";
    const QByteArray innerBytes = localHeader(inner) + data;
    outer.crc = static_cast<quint32>(
        crc32(0, reinterpret_cast<const Bytef*>(innerBytes.constData()), innerBytes.size()));
    outer.storedSize = outer.size = static_cast<quint32>(innerBytes.size());
    const QByteArray outerHeader = localHeader(outer);
    inner.offset = static_cast<quint32>(outerHeader.size());
    const QByteArray bytes = outerHeader + innerBytes;
    return bytes + directory({outer, inner}, bytes.size());
}

// A package file in dir holding bytes.
QString packageFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("package.ipa"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

// The check's work has a bound set by the directory alone: records that share their bytes, and entries that
// declare far more than the file could hold in any app, fail it before anything is unpacked, however many
// records there are. Genuine packages, from the portal's and from zip writers, still pass.
TEST(WholePackage, RefusesPackagesThatWouldUnpackTheSameBytesOverAndOver) {
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
        bool whole;
    };
    const Case cases[] = {
        {"100 records sharing one stream of 1 GiB", [] { return zerosPackage(1024, 100); }, false},
        {"65,535 records sharing one stream of 1 GiB", [] { return zerosPackage(1024, 65535); }, false},
        // Within any budget for what the entries declare: only the sharing tells.
        {"two records sharing one stream of 1 MiB", [] { return zerosPackage(1, 2); }, false},
        {"an entry inside another", entryInsideAnotherPackage, false},
        // Nothing shared, but far more to unpack than any app's package holds.
        {"1 GiB in 1 MiB", [] { return zerosPackage(1024, 1); }, false},
        {"64 MiB in 64 KiB, within the floor", [] { return zerosPackage(64, 1); }, true},
        {"the portal's revision", [] { return testsupport::hostile::read("transfer-revision-1.ipa"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QByteArray bytes = c.bytes();
        ASSERT_FALSE(bytes.isEmpty());
        const QString path = packageFile(dir, bytes);
        EXPECT_EQ(download::isWholePackage(path), c.whole);
        // A transfer that goes away stops the check, which then counts for nothing.
        EXPECT_FALSE(download::isWholePackage(path, [] { return true; }));
    }
}

// The walk of the directory keeps a node and reads a local header per entry: a directory that declares more
// entries than any app package holds is refused before it is walked (the check asks whether to stop before
// each entry it looks at), whatever little the file holds. The count that counts is the zip64 record's, as
// the reader takes it; a classic record cannot declare more than 65,535.
TEST(WholePackage, RefusesADirectoryDeclaringMoreEntriesThanAnyAppBeforeWalkingIt) {
    constexpr quint64 kLimit = download::kMaxPackageEntries;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool walked;
        bool whole;
    };
    const Case cases[] = {
        {"zip64, declaring the three it holds", zip64Package(3, 3, 0xFFFF), true, true},
        {"zip64, declaring as many as the limit", zip64Package(3, kLimit, 0xFFFF), true, false},
        {"zip64, declaring one more than the limit", zip64Package(3, kLimit + 1, 0xFFFF), false, false},
        {"zip64, declaring 2^64 - 1", zip64Package(3, UINT64_MAX, 0xFFFF), false, false},
        {"zip64, declaring 13.8 million, the classic count 3", zip64Package(3, 13'800'000, 3), false, false},
        {"classic, declaring 65,535", classicPackage(0xFFFF), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = packageFile(dir, c.bytes);
        int asked = 0;
        const auto countingAsks = [&asked] {
            ++asked;
            return false;
        };
        EXPECT_EQ(download::isWholePackage(path, countingAsks), c.whole);
        EXPECT_EQ(asked > 0, c.walked) << asked << " entries looked at";
    }
}

}  // namespace

// What a status file lets a transfer resume from after a crash, and the status written on a partial
// file's writer.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <future>

#include "Download/PartialFile.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/SerialQueue.h"
#include "inst_TestPackages.h"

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

}  // namespace

// One package transfer against a scripted server: what each kind of reply does to the partial file, the
// status file and the state, the speed over the ticks (manual clock), write and move failures, and the
// package-address reply.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <functional>
#include <future>

#include <unistd.h>

#include "Download/TDownloadQueueItem.h"
#include "DownloadTestSupport.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Core/SerialQueue.h"
#include "support/TestSupport.h"

namespace {

using downloadtest::Answer;
using downloadtest::ScriptedServer;
using downloadtest::rangeStart;
using testsupport::waitUntil;


// 206 from wherever the request asked.
Answer ranged(const QByteArray& package, const QByteArray& range) {
    // rangeStart reads the offset out of the request's Range header, so the answer always starts
    // where it was asked. For example, "bytes=120000-" against a 300000-byte package gives the
    // header "bytes 120000-299999/300000" and a body of the last 180000 bytes.
    const qint64 from = rangeStart(range);
    Answer a;
    a.status = 206;
    a.headers = {
        {"Content-Range",
         QStringLiteral("bytes %1-%2/%3").arg(from).arg(package.size() - 1).arg(package.size()).toLatin1()}};
    a.body = package.mid(from);
    return a;
}

// TransferFixture supplies transfer(), runToEnd(), manager_ and app_. The static helpers lay out a
// partial file and a status file on disk before a transfer starts, so each test can choose what it
// resumes from.
class TransferTest : public downloadtest::TransferFixture {
protected:
    TransferTest() : TransferFixture(QStringLiteral("com.example.transfer")) {}
    // The parent folder is made first because the partial file's folder need not exist before the
    // first transfer. An ASSERT inside this void helper only returns from the helper; the calling
    // test goes on.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The status file is an XML plist holding FileLength and Completed as 64-bit values, written
    // atomically. It is the record a transfer reads to decide where to resume.
    static void writeStatus(const QString& path, qint64 length, qint64 completed) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(platform::plist::writeXmlFileAtomically(
            path, QVariantMap{{"FileLength", QVariant::fromValue<qint64>(length)},
                              {"Completed", QVariant::fromValue<qint64>(completed)}}));
    }

};

// ---- replies

enum class Partial { None, Resumed, JunkWithoutStatus, StatusClaimsTooMuch };
// Partial says what is on disk before the start. Ranged answers 206 from the asked offset, Whole
// sends the full body with the default status, RangedFromZero sends 206 from byte 0 whatever was
// asked, and ServerError sends 500.
enum class Reply { Ranged, Whole, RangedFromZero, ServerError };

// ranges lists every Range header the server received, in order. The four identical entries in the
// failing cases mean the request was made four times before the transfer gave up.
struct ReplyCase {
    const char* name;
    Partial partial;
    Reply reply;
    bool completes;
    QList<QByteArray> ranges;
    TransferFailure failure = TransferFailure::None;
};

// gtest uses this to print a case by its name instead of dumping its raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyTest : public TransferTest, public ::testing::WithParamInterface<ReplyCase> {};

// The package length shared by the reply, failure and address tests.
constexpr qint64 kLength = 300000;
// What a resumed partial holds and what its status file claims.
constexpr qint64 kResumeAt = 120000;
// What the partial really holds when the status file claims kResumeAt, so the claim exceeds the
// file.
constexpr qint64 kHeld = 50000;

TEST_P(ReplyTest, EndsInTheStateTheReplyCallsFor) {
    const ReplyCase& c = GetParam();
    const QByteArray package = downloadtest::packageBytes(kLength);
    // The script ignores the request index and path and answers by case only.
    ScriptedServer server([&](int, const QByteArray&, const QByteArray& range) {
        switch (c.reply) {
            case Reply::Ranged:
                return ranged(package, range);
            case Reply::Whole: {
                Answer a;
                a.body = package;
                return a;
            }
            case Reply::RangedFromZero:
                return ranged(package, "bytes=0-");
            case Reply::ServerError: {
                Answer a;
                a.status = 500;
                a.body = "oops";
                return a;
            }
        }
        // Every Reply value returns inside the switch; this return only satisfies the compiler.
        return Answer{};
    });
    auto t = transfer(server.url());
    switch (c.partial) {
        case Partial::None:
            break;
        case Partial::Resumed:
            // The partial and its status agree at 120000 bytes, so the first request is expected
            // to be "bytes=120000-".
            writeFile(t->tempSavePath(), package.left(kResumeAt));
            writeStatus(t->statusSavePath(), kLength, kResumeAt);
            break;
        case Partial::JunkWithoutStatus:
            // 400000 bytes of junk, more than the whole package and with no status file. The test
            // expects none of it to be kept and the request to start at zero.
            writeFile(t->tempSavePath(), QByteArray(400000, 'j'));
            break;
        case Partial::StatusClaimsTooMuch:
            // The status claims 120000 bytes but the file holds 50000. The test expects the
            // transfer to trust the file and ask from 50000.
            writeFile(t->tempSavePath(), package.left(kHeld));
            writeStatus(t->statusSavePath(), kLength, kResumeAt);
            break;
    }

    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(server.ranges(), c.ranges);
    EXPECT_EQ(t->failure(), c.failure);
    if (c.completes) {
        EXPECT_EQ(manager_.events.last(), "completed");
        EXPECT_EQ(t->status(), TransferState::Finished);
        // Comparing with == and streaming a note keeps a mismatch from printing two 300000-byte
        // arrays.
        EXPECT_TRUE(downloadtest::fileBytes(t->savePath()) == package) << "byte-identical";
        EXPECT_FALSE(QFileInfo::exists(t->tempSavePath()));
        EXPECT_FALSE(QFileInfo::exists(t->statusSavePath()));
        // The record's size is set to the package length once the transfer completes.
        EXPECT_EQ(app_->size, kLength);
    } else {
        EXPECT_EQ(manager_.events.last(), "failed");
        EXPECT_EQ(t->status(), TransferState::Failed);
        EXPECT_EQ(app_->status, LocalAppInfo::Status::Failed);
        EXPECT_FALSE(QFileInfo::exists(t->savePath()));
        // Nothing of the refused replies was taken for package bytes.
        const qint64 kept = c.partial == Partial::Resumed ? kResumeAt : 0;
        // On a refused resume the 120000 resumed bytes stay recorded and unchanged. With no
        // partial, nothing was taken, so Completed is 0 and the partial holds no bytes.
        EXPECT_EQ(downloadtest::statusFile(t->statusSavePath()).second, kept);
        EXPECT_TRUE(downloadtest::fileBytes(t->tempSavePath()) == package.left(kept));
    }
}

// Evaluates to "bytes=120000-", the Range every resume case asks first.
const QByteArray kFromResume = "bytes=" + QByteArray::number(kResumeAt) + "-";

// A 206 only counts when its start matches the asked offset. Starting at zero on a fresh download
// is accepted, but the same reply to a resume is refused and retried. A 200 to a resume drops the
// held bytes and writes the package again from byte 0.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTest,
    ::testing::Values(
        ReplyCase{
            "ResumeAnswered206AppendsAtTheOffset", Partial::Resumed, Reply::Ranged, true, {kFromResume}},
        ReplyCase{
            "ResumeAnswered200StartsAgainFromZero", Partial::Resumed, Reply::Whole, true, {kFromResume}},
        ReplyCase{"Resume206FromAnotherOffsetIsAFailedAttempt",
                  Partial::Resumed,
                  Reply::RangedFromZero,
                  false,
                  {kFromResume, kFromResume, kFromResume, kFromResume},
                  TransferFailure::UnexpectedAnswer},
        ReplyCase{"OtherStatusIsAFailedAttempt",
                  Partial::None,
                  Reply::ServerError,
                  false,
                  {"bytes=0-", "bytes=0-", "bytes=0-", "bytes=0-"},
                  TransferFailure::UnexpectedAnswer},
        ReplyCase{"FreshDownloadTakes206FromZero", Partial::None, Reply::RangedFromZero, true, {"bytes=0-"}},
        ReplyCase{"PartialWithoutStatusStartsAtZeroWithoutOldBytes",
                  Partial::JunkWithoutStatus,
                  Reply::Ranged,
                  true,
                  {"bytes=0-"}},
        ReplyCase{"StatusClaimingMoreThanThePartialResumesFromWhatItHolds",
                  Partial::StatusClaimsTooMuch,
                  Reply::Ranged,
                  true,
                  {"bytes=" + QByteArray::number(kHeld) + "-"}}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// ---- speed

TEST_F(TransferTest, SpeedIsTheAverageSinceItBeganAndThreeSilentTicksStartItOver) {
    // With a manual clock, time moves only through Scheduler::advance, so each calcState sees
    // exactly one tick elapsed.
    useManualClock();
    // Every answer promises a million bytes and holds the connection. No body flows until the test
    // calls sendMore, so the test decides what arrives before each tick.
    ScriptedServer server([](int, const QByteArray&, const QByteArray&) {
        Answer a;
        a.status = 206;
        a.headers = {{"Content-Range", "bytes 0-999999/1000000"}};
        a.contentLength = 1000000;
        a.hold = true;
        return a;
    });
    auto t = transfer(server.url());
    EXPECT_EQ(t->speed(), 0u);
    EXPECT_EQ(t->completePercent(), 0.0f);
    t->start();
    // Waiting for the total size ensures the headers have been taken in before any tick is
    // counted.
    ASSERT_TRUE(waitUntil([&] { return t->getTotalSize() == 1000000; }, kWaitMs));

    struct Tick {
        int bytes;            // arriving before the tick
        std::uint64_t speed;  // after it
    };
    // The silent ticks need not follow each other: the third since the average began starts it over.
    const Tick ticks[] = {{1000, 1000}, {0, 500}, {1000, 666}, {0, 500}, {0, 0}, {3000, 3000}};
    std::int64_t sent = 0;
    std::int64_t sinceAverageBegan = 0;
    for (const Tick& tick : ticks) {
        if (tick.bytes > 0) {
            server.sendMore(QByteArray(tick.bytes, 'x'));
            sent += tick.bytes;
            sinceAverageBegan += tick.bytes;
            // The tick must not run before the sent bytes are counted as received, or the speed
            // would be measured short.
            ASSERT_TRUE(waitUntil([&] { return t->completedSizeInEachDownloadTime() == sinceAverageBegan; },
                                  kWaitMs));
        }
        platform::Scheduler::shared().advance(1000);
        t->calcState();
        EXPECT_EQ(t->speed(), tick.speed) << "after " << sent << " bytes";
        // The tick hands what arrived to the writer and does not wait for it.
        EXPECT_TRUE(waitUntil([&] { return t->completeSize() == sent; }, kWaitMs)) << "the tick writes what arrived";
        // The counter is re-read from the item because a restarted average resets it. After the
        // fifth tick it becomes 0, so the last tick waits for exactly 3000.
        sinceAverageBegan = t->completedSizeInEachDownloadTime();
    }
    // 5000 of 1,000,000 bytes gives 0.5, so completePercent is a percentage, not a fraction.
    EXPECT_FLOAT_EQ(t->completePercent(), 0.5f);
    t->pause();
    EXPECT_EQ(t->speed(), 0u) << "no connection, no speed";
}

// ---- failures of the disk

TEST_F(TransferTest, WriteErrorFailsAtOnceWithNothingClaimed) {
    const QByteArray package = downloadtest::packageBytes(kLength);
    ScriptedServer server(
        [&](int, const QByteArray&, const QByteArray& range) { return ranged(package, range); });
    auto t = transfer(server.url());
    QDir().mkpath(QFileInfo(t->tempSavePath()).path());
    // Every write to /dev/full fails with a no-space error. Linking the partial path to it makes
    // the first write of the package fail. The folder must exist first or symlink fails.
    ASSERT_EQ(::symlink("/dev/full", QFile::encodeName(t->tempSavePath()).constData()), 0);

    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(manager_.events, (QStringList{"started", "failed"}));
    EXPECT_EQ(server.ranges().size(), 1) << "a full disk is not retried";
    EXPECT_EQ(t->status(), TransferState::Failed);
    EXPECT_EQ(t->failure(), TransferFailure::WriteError);
    EXPECT_EQ(app_->status, LocalAppInfo::Status::Failed);
    // The status file records the full length but zero completed, since no byte reached the disk.
    EXPECT_EQ(downloadtest::statusFile(t->statusSavePath()), std::make_pair(kLength, qint64(0)));
    EXPECT_FALSE(QFileInfo::exists(t->savePath()));
}

// A name no file can carry (over the file system's limit) fails before anything is asked or written.
TEST_F(TransferTest, RecordWithoutASafeFileNameFailsAtOnce) {
    ScriptedServer server([](int, const QByteArray&, const QByteArray&) { return Answer{}; });
    transfer(server.url());  // makes the record
    // transfer() has already made the record. Only the name is changed, then a fresh item is built
    // from the same record, so its file paths derive from a 300-character name.
    app_->englishName = QString(300, QLatin1Char('x'));
    const auto nameless = TDownloadQueueItem::initWithDownloadItem(app_);
    nameless->setManager(&manager_);
    nameless->start();
    // Only "failed" is reported, never "started", and the server sees no request at all.
    EXPECT_EQ(manager_.events, QStringList{"failed"});
    EXPECT_EQ(nameless->status(), TransferState::Failed);
    EXPECT_EQ(nameless->failure(), TransferFailure::NoFileName);
    EXPECT_EQ(app_->status, LocalAppInfo::Status::Failed);
    EXPECT_TRUE(server.ranges().isEmpty());
}

TEST_F(TransferTest, FinishedPackageReplacesAnOldOne) {
    const QByteArray package = downloadtest::packageBytes(kLength);
    ScriptedServer server(
        [&](int, const QByteArray&, const QByteArray& range) { return ranged(package, range); });
    auto t = transfer(server.url());
    // An existing file at the save path must not stop the finished package from taking its place.
    writeFile(t->savePath(), "an older package");
    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(manager_.events.last(), "completed");
    EXPECT_TRUE(downloadtest::fileBytes(t->savePath()) == package);
}

TEST_F(TransferTest, FailedMoveIsReportedAsAFailure) {
    const QByteArray package = downloadtest::packageBytes(kLength);
    ScriptedServer server(
        [&](int, const QByteArray&, const QByteArray& range) { return ranged(package, range); });
    auto t = transfer(server.url());
    // A folder with content where the package should go cannot be replaced by a file.
    writeFile(t->savePath() + QStringLiteral("/inside"), "x");
    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(manager_.events, (QStringList{"started", "failed"}));
    EXPECT_EQ(t->status(), TransferState::Failed);
    EXPECT_EQ(t->failure(), TransferFailure::MoveError);
    EXPECT_EQ(app_->status, LocalAppInfo::Status::Failed);
}

// ---- the writer thread: the main thread never waits for it

constexpr qint64 kBigLength = 3 * 1024 * 1024;
// 2,621,440 of 3,145,728 bytes, so the writer gets more than one batch before the pause.
constexpr qint64 kFirstPart = 5 * 512 * 1024;  // more than the writer is handed at once

// The first answer sends kFirstPart of the package and holds the connection.
Answer heldFirstPart(const QByteArray& package) {
    // The headers promise the whole package, but only kFirstPart is sent. The connection stays
    // open, so the rest never arrives on this request.
    Answer a;
    a.status = 206;
    a.headers = {{"Content-Range", QStringLiteral("bytes 0-%1/%2").arg(package.size() - 1).arg(package.size()).toLatin1()}};
    a.contentLength = package.size();
    a.body = package.left(kFirstPart);
    a.hold = true;
    return a;
}

// Transfers whose first answer is heldFirstPart.
class WriterTest : public TransferTest {
protected:
    // Starts a transfer and returns once the held first part has arrived; null when it never did.
    std::shared_ptr<TDownloadQueueItem> startedToFirstPart(const ScriptedServer& server) {
        auto t = transfer(server.url());
        t->start();
        const bool arrived =
            waitUntil([&] { return t->completedSizeInEachDownloadTime() == kFirstPart; }, kWaitMs);
        EXPECT_TRUE(arrived) << "the first part never arrived";
        return arrived ? t : nullptr;
    }
};

struct PauseCase {
    const char* name;
    // When false, the restart comes right after the pause while the writer may still be busy.
    bool waitForTheWriter;  // between the pause and the start
    bool secondWhole;       // the second answer ignores the range: the file starts again from byte 0
};

void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << c.name;
}

class PauseTest : public WriterTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, ResumeContinuesAfterWhatTheWriterStillHolds) {
    const PauseCase& c = GetParam();
    const QByteArray package = downloadtest::packageBytes(kBigLength);
    ScriptedServer server([&](int index, const QByteArray&, const QByteArray& range) {
        // Index 0 is the first request. Every later request gets either a ranged answer or, for
        // secondWhole, the whole package.
        if (index == 0) return heldFirstPart(package);
        if (!c.secondWhole) return ranged(package, range);
        Answer a;
        a.body = package;
        return a;
    });
    auto t = startedToFirstPart(server);
    ASSERT_TRUE(t);
    t->pause();
    EXPECT_EQ(t->status(), TransferState::Paused);
    if (c.waitForTheWriter) {
        // Waits for pending status-file writes, so the files on disk can be checked against what
        // was received.
        TDownloadQueueItem::waitForStatusFiles();
        EXPECT_EQ(downloadtest::statusFile(t->statusSavePath()), std::make_pair(kBigLength, kFirstPart))
            << "the writer records every byte received before the pause";
        EXPECT_TRUE(downloadtest::fileBytes(t->tempSavePath()) == package.left(kFirstPart));
        EXPECT_EQ(t->completeSize(), kFirstPart);
    }
    manager_.events.clear();
    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(manager_.events, (QStringList{"started", "completed"}));
    // The resume asks from kFirstPart in every case, even without waiting for the writer. A
    // restart from zero still ends byte-identical.
    EXPECT_EQ(server.ranges(), (QList<QByteArray>{"bytes=0-", "bytes=" + QByteArray::number(kFirstPart) + "-"}))
        << "the resume asks for the rest of what was received, not of what was written by then";
    EXPECT_TRUE(downloadtest::fileBytes(t->savePath()) == package) << "byte-identical";
    EXPECT_FALSE(QFileInfo::exists(t->tempSavePath()));
    EXPECT_FALSE(QFileInfo::exists(t->statusSavePath()));
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, PauseTest,
    ::testing::Values(PauseCase{"StatusAfterThePauseClaimsWhatWasReceived", true, false},
                      PauseCase{"ResumedAtOnce", false, false},
                      PauseCase{"RestartedFromZeroAtOnce", false, true}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

TEST_F(WriterTest, CancelWhileTheWriterStillWritesLeavesNoFileBehind) {
    const QByteArray package = downloadtest::packageBytes(kBigLength);
    ScriptedServer server([&](int index, const QByteArray&, const QByteArray& range) {
        return index == 0 ? heldFirstPart(package) : ranged(package, range);
    });
    auto t = startedToFirstPart(server);
    ASSERT_TRUE(t);
    // Without this tick nothing would be queued for the writer, and the cancel would not race a
    // pending write.
    t->calcState();  // hands what arrived to the writer
    t->cancelAndDeleteFile();
    // The check runs after pending writes drain, so a late write recreating either file would
    // show.
    TDownloadQueueItem::waitForStatusFiles();
    EXPECT_FALSE(QFileInfo::exists(t->tempSavePath()));
    EXPECT_FALSE(QFileInfo::exists(t->statusSavePath())) << "no write of the cancelled transfer lands later";
    // The cancelled item is dropped before the same package is queued again from the same record.
    t.reset();

    // The same package queued again starts from nothing.
    manager_.events.clear();
    auto again = transfer(server.url());
    ASSERT_TRUE(runToEnd(again));
    EXPECT_EQ(manager_.events.last(), "completed");
    // Nothing of the cancelled transfer is resumed; the new transfer asks from byte 0.
    EXPECT_EQ(server.ranges().last(), "bytes=0-");
    EXPECT_TRUE(downloadtest::fileBytes(again->savePath()) == package);
}

TEST_F(WriterTest, TheTickCountsWhatArrivedWhileTheDiskLags) {
    const QByteArray package = downloadtest::packageBytes(kBigLength);
    ScriptedServer server([&](int index, const QByteArray&, const QByteArray& range) {
        return index == 0 ? heldFirstPart(package) : ranged(package, range);
    });
    auto t = startedToFirstPart(server);
    ASSERT_TRUE(t);
    t->calcState();
    std::promise<void> diskBack;
    // The scope guard releases the blocker on any exit, including a failed ASSERT, so the write
    // queue never stays stuck after the test.
    const auto releaseDisk = qScopeGuard([&] { diskBack.set_value(); });
    // The item's serial write queue runs tasks in order. This blocking task holds back every write
    // queued after it until diskBack is set.
    t->writeQueue()->async([back = diskBack.get_future().share()] { back.wait(); });
    server.sendMore(package.mid(kFirstPart, 1000));
    ASSERT_TRUE(waitUntil([&] { return t->completedSizeInEachDownloadTime() == kFirstPart + 1000; }, kWaitMs));
    t->calcState();
    EXPECT_EQ(t->completeSize(), kFirstPart + 1000) << "the row shows what arrived, not how far the disk got";
    // The 1000 new bytes sit behind the blocker, so the partial on disk is shorter than the count
    // the row shows.
    EXPECT_LT(QFileInfo(t->tempSavePath()).size(), kFirstPart + 1000);
}

TEST_F(WriterTest, PartialFileDeletedWhilePausedStartsAgainFromTheDisk) {
    const QByteArray package = downloadtest::packageBytes(kBigLength);
    ScriptedServer server([&](int index, const QByteArray&, const QByteArray& range) {
        return index == 0 ? heldFirstPart(package) : ranged(package, range);
    });
    auto t = startedToFirstPart(server);
    ASSERT_TRUE(t);
    t->pause();
    TDownloadQueueItem::waitForStatusFiles();
    // The partial is removed after the status files settle, so the status still claims kFirstPart
    // while the disk holds nothing.
    ASSERT_TRUE(QFile::remove(t->tempSavePath()));

    manager_.events.clear();
    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(manager_.events.last(), "completed");
    EXPECT_EQ(t->failure(), TransferFailure::None);
    // The restart trusts the missing file over the status and asks from zero.
    EXPECT_EQ(server.ranges().last(), "bytes=0-") << "nothing is appended after a hole";
    EXPECT_TRUE(downloadtest::fileBytes(t->savePath()) == package);
}

// ---- the package address

struct AddressCase {
    const char* name;
    QByteArray reply;  // "{url}" is the package address
    bool completes;
    // The number of address requests expected; 4 in the failing cases.
    int addressRequests;
    TransferFailure failure = TransferFailure::None;
    int status = 200;  // of the address reply
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

class AddressTest : public TransferTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, ReplyIsTrimmedAndMustBeAWebAddress) {
    const AddressCase& c = GetParam();
    const QByteArray package = downloadtest::packageBytes(kLength);
    // The server is created through a pointer declared first, so the script can read server->url()
    // and place the server's own address in its reply.
    std::unique_ptr<ScriptedServer> server;
    server = std::make_unique<ScriptedServer>([&](int, const QByteArray& path, const QByteArray& range) {
        // Requests whose path ends in /p.ipa get the package; any other path gets the scripted
        // address reply.
        if (path.endsWith("/p.ipa")) return ranged(package, range);
        Answer a;
        a.status = c.status;
        a.contentType = "text/plain; charset=utf-8";
        // "{url}" in the case's reply is replaced by the server's own encoded address.
        a.body = QByteArray(c.reply).replace("{url}", server->url().toEncoded());
        return a;
    });
    // Sets the variable for the test's scope so the address request reaches the scripted server.
    downloadtest::ScopedEnv host("YOQUEL_API_HOST", server->host());
    // Both the transfer's URL and the record's ipaUrl are empty, so the item has to ask for the
    // package address first.
    auto t = transfer(QUrl());
    app_->ipaUrl = QString();

    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(server->paths().count("/api/IphoneDownLoad.ashx"), c.addressRequests);
    EXPECT_EQ(t->failure(), c.failure);
    if (c.completes) {
        EXPECT_EQ(manager_.events.last(), "completed");
        // The trimmed address is stored back on the record.
        EXPECT_EQ(app_->ipaUrl, server->url().toString());
        EXPECT_TRUE(downloadtest::fileBytes(t->savePath()) == package);
    } else {
        EXPECT_EQ(manager_.events, QStringList{"failed"});
        EXPECT_EQ(app_->status, LocalAppInfo::Status::Failed);
        // Every request was to the address path, so no package request was made.
        EXPECT_EQ(server->paths().size(), c.addressRequests) << "no package request";
    }
}

// Surrounding spaces and CRLF are trimmed and the address is used once. An empty reply, a file:
// URL and an HTML error body are not web addresses. A 500 reply is a failed request rather than a
// bad address, and both kinds of failure are tried four times.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    ::testing::Values(
        AddressCase{"PaddedAddress", "  {url} \r\n", true, 1},
        AddressCase{"EmptyReply", "", false, 4, TransferFailure::NoPackageAddress},
        AddressCase{"LocalFile", "file:///etc/passwd", false, 4, TransferFailure::NoPackageAddress},
        AddressCase{"ErrorText", "<html>Server Error</html>", false, 4, TransferFailure::NoPackageAddress},
        AddressCase{"ServerError", "{url}", false, 4, TransferFailure::AddressRequestFailed, 500}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Only the sandbox is needed here, not the transfer fixture.
class DiscardedFilesTest : public testsupport::SandboxTest {};

TEST_F(DiscardedFilesTest, ReplacedPartialFilesLeftByACrashAreDeletedAndNothingElse) {
    const QDir folder(QDir(platform::sandbox::cachesPath()).filePath(QStringLiteral("tempData")));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    // A name carrying the discarded suffix stands for a replaced partial file left behind by a
    // crash.
    const QString left = folder.filePath(QStringLiteral("1_App_1.0.ipa.discarded-0123abcd"));
    // The plain partial file of a transfer, which the sweep must leave alone.
    const QString partial = folder.filePath(QStringLiteral("1_App_1.0.ipa"));
    for (const QString& path : {left, partial}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
    }
    TDownloadQueueItem::sweepDiscardedFiles();
    // The sweep deletes asynchronously, so the test polls for the file to go.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !QFileInfo::exists(left); }));
    EXPECT_TRUE(QFileInfo::exists(partial)) << "a partial file still in use stays";
}

}  // namespace

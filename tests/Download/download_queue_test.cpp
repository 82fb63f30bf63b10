// The download queue against a scripted server: the tick, the checks before adding, two running with the
// rest waiting, what frees a place, the delegate's rule at every start, cancel and the restore order.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>
#include <optional>
#include <utility>

#include "Download/TDownloadQueue.h"
#include "DownloadTestSupport.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/Scheduler.h"
#include "Service/SharedFunctions.h"
#include "support/TestSupport.h"

namespace {

using downloadtest::Answer;
using downloadtest::NotificationLog;
using downloadtest::ScriptedServer;
using downloadtest::StoringDelegate;
using testsupport::waitUntil;

// Upper bound in milliseconds that each waitUntil call polls before the test gives up on an
// asynchronous network result.
constexpr int kWaitMs = 30000;
// Package size used by the scripted servers: heldHalf sends 100000 of these 200000 bytes, and the
// restore test's 5000 bytes come to 2.5 percent of it.
constexpr qint64 kLength = 200000;
// The notification the queue posts on each tick and on pause; NotificationLog counts it by this
// name.
const QString kStatusChanged = QStringLiteral("com.yoqnet.download.StatusChanged");

// Each test gets a fresh sandbox and a new download database, and it reaches the one shared queue
// through queue().
class QueueTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        downloadtest::createDatabase();
    }
    void TearDown() override {
        // The shared queue is discarded while the sandbox still exists, so the next test's queue()
        // builds a new one instead of inheriting this test's items and delegate.
        TDownloadQueue::discardSharedQueue();
        SandboxTest::TearDown();
    }
    TDownloadQueue& queue() { return TDownloadQueue::sharedQueue(); }
    // Builds a record whose id is the first character's code unit ("a" gives 97, "b" 98), so two
    // calls with the same key give the same id, bundle ID com.example.<key> and version 1.0; the
    // key must not be empty, because front() needs a character.
    static std::shared_ptr<LocalAppInfo> app(const QString& key, const QUrl& url) {
        const int id = static_cast<int>(key.front().unicode());
        return downloadtest::record(id, QStringLiteral("com.example.") + key, QStringLiteral("1.0"),
                                    url.toString());
    }
    // Absent when the queue holds no transfer for the app.
    std::optional<TransferState> stateOf(const std::shared_ptr<LocalAppInfo>& a) {
        // queryDownloadingItem yields an empty pointer for an app that is not queued, which
        // becomes nullopt here.
        const auto t = queue().queryDownloadingItem(a);
        return t ? std::optional(t->status()) : std::nullopt;
    }
    // Queue notifications arrive as posted events, so a test sees them only after one pass of the
    // event loop.
    static void flushPosted() { QCoreApplication::processEvents(); }
};

// Held answers: the transfers run until the test ends them.
Answer heldHalf(const QByteArray& package) {
    // A 206 whose Content-Range names the whole file, for example "bytes 0-199999/200000", lets
    // the transfer learn the total size. Only the first half of the body is sent, and hold keeps
    // the connection open, so the transfer stays Downloading until sendMore and finish are called.
    Answer a;
    a.status = 206;
    a.headers = {{"Content-Range",
                  QStringLiteral("bytes 0-%1/%2").arg(package.size() - 1).arg(package.size()).toLatin1()}};
    a.contentLength = package.size();
    a.body = package.left(package.size() / 2);
    a.hold = true;
    return a;
}

// With the manual clock, nothing fires at 999 ms, and the tick due at 1000 ms is seen only after
// flushPosted. After 3000 ms in tracking mode, ending tracking gives a single tick, not three
// catch-up ticks.
TEST_F(QueueTest, TicksOnceASecondAlsoWhenEmptyAndHoldsWhileTracking) {
    useManualClock();
    NotificationLog log;
    // Only the call that creates the shared queue starts its tick; no item is ever added in this
    // test.
    queue();
    auto& scheduler = platform::Scheduler::shared();
    scheduler.advance(999);
    flushPosted();
    EXPECT_EQ(log.count(kStatusChanged), 0);
    scheduler.advance(1);
    EXPECT_EQ(log.count(kStatusChanged), 0) << "delivered in a later turn of the main loop";
    flushPosted();
    EXPECT_EQ(log.count(kStatusChanged), 1);
    scheduler.advance(1000);
    flushPosted();
    EXPECT_EQ(log.count(kStatusChanged), 2);

    scheduler.beginTracking();
    scheduler.advance(3000);
    flushPosted();
    EXPECT_EQ(log.count(kStatusChanged), 2) << "a default-mode timer holds while a list is dragged";
    scheduler.endTracking();
    // Advancing by zero lets the scheduler run the timer that came due during tracking without
    // moving the clock.
    scheduler.advance(0);
    flushPosted();
    EXPECT_EQ(log.count(kStatusChanged), 3) << "then fires once";
}

TEST_F(QueueTest, ChecksBeforeAddingAndTheirReports) {
    StoringDelegate delegate;
    // The URL points at port 9, so any attempt to connect would show up as a state change; the
    // expected calls end at addDownloadItemSucceed.
    delegate.canStart = false;  // nothing runs: the checks alone
    queue().setDelegate(&delegate);
    NotificationLog log;
    const QUrl url("http://127.0.0.1:9/a.ipa");

    auto a = app("a", url);
    queue().tryAddDownloadItem(a);
    EXPECT_EQ(delegate.calls,
              (QStringList{"isItemDownloaded com.example.a", "willAddItemDownload com.example.a",
                           "canStartNewDownlaod com.example.a", "addDownloadItemSucceed com.example.a"}));
    EXPECT_EQ(log.entries().first(), "com.yoqnet.download.QueueAdded|com.example.a");
    EXPECT_EQ(stateOf(a), TransferState::Paused) << "the rule said no: it waits paused";
    EXPECT_EQ(a->status, LocalAppInfo::Status::DownloadPaused);
    EXPECT_EQ(downloadtest::rows("DownloadingCache"), QStringList{"com.example.a|1.0|2"});

    struct Refusal {
        const char* what;
        std::shared_ptr<LocalAppInfo> item;
        bool withoutCheck;
        QStringList calls;
    };
    auto sameFile = app("a", url);
    // Only the bundle ID differs from a, yet the add is refused, so the queue matches the package
    // file and not the bundle ID alone.
    sameFile->bundleID = QStringLiteral("com.example.other");  // same ID, version and name: the same file
    auto nameless = app("n", url);
    nameless->bundleID = QString();
    // None of these refusals reaches isItemDownloaded, which shows that the queue rejects a
    // duplicate or nameless item before it asks the delegate anything.
    const Refusal refusals[] = {
        {"queued again", a, false, {"addDownloadItemFailed com.example.a -1"}},
        {"queued again without check", a, true, {"addDownloadItemFailed com.example.a -1"}},
        {"another record of the same package file",
         sameFile,
         false,
         {"addDownloadItemFailed com.example.other -1"}},
        {"no bundle identifier", nameless, false, {"addDownloadItemFailed  -3"}},
    };
    for (const Refusal& r : refusals) {
        // Calls are cleared before each attempt, so each expected list holds only what that
        // attempt produced.
        delegate.calls.clear();
        r.withoutCheck ? queue().tryAddDownloadItemWithOutCheck(r.item) : queue().tryAddDownloadItem(r.item);
        EXPECT_EQ(delegate.calls, r.calls) << r.what;
    }
    EXPECT_EQ(queue().downloadingItems().size(), 1u);
    EXPECT_EQ(stateOf(a), TransferState::Paused) << "adding a queued app does not resume it";

    delegate.calls.clear();
    // With the delegate reporting the app as downloaded, the checked add stops right after
    // isItemDownloaded and reports the failure.
    delegate.downloaded = true;
    auto b = app("b", url);
    queue().tryAddDownloadItem(b);
    EXPECT_EQ(delegate.calls,
              (QStringList{"isItemDownloaded com.example.b", "addDownloadItemFailed com.example.b -2"}));

    delegate.calls.clear();
    delegate.downloaded = false;
    // A refusal from willAddItemDownload produces no failure callback, and nothing is added.
    delegate.willAdd = false;
    queue().tryAddDownloadItem(b);
    EXPECT_EQ(delegate.calls,
              (QStringList{"isItemDownloaded com.example.b", "willAddItemDownload com.example.b"}));
    EXPECT_EQ(queue().downloadingItems().size(), 1u) << "refused silently";

    delegate.calls.clear();
    delegate.willAdd = true;
    delegate.downloaded = true;
    // The unchecked add does not ask isItemDownloaded. It calls removeDownloadedItem and then runs
    // the usual willAdd, canStart and succeed sequence, even with downloaded set.
    queue().tryAddDownloadItemWithOutCheck(b);
    EXPECT_EQ(delegate.calls,
              (QStringList{"removeDownloadedItem com.example.b", "willAddItemDownload com.example.b",
                           "canStartNewDownlaod com.example.b", "addDownloadItemSucceed com.example.b"}));
    EXPECT_EQ(queue().downloadingItems().size(), 2u);
}

TEST_F(QueueTest, CancelDeletesBothFilesAndTheRow) {
    StoringDelegate delegate;
    delegate.canStart = false;
    queue().setDelegate(&delegate);
    auto a = app("a", QUrl("http://127.0.0.1:9/a.ipa"));
    queue().tryAddDownloadItem(a);
    const auto t = queue().queryDownloadingItem(a);
    ASSERT_TRUE(t);
    // Empty temp and status files are created so the test can check that cancel deletes both of
    // them.
    for (const QString& path : {t->tempSavePath(), t->statusSavePath()}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    NotificationLog log;
    // A cancel for an app that is not queued posts nothing, while a pause for the same app still
    // posts StatusChanged.
    queue().cancel(app("z", QUrl()));
    EXPECT_TRUE(log.entries().isEmpty()) << "an app that is not queued: nothing at all";
    queue().pause(app("z", QUrl()));
    EXPECT_EQ(log.entries(), QStringList{kStatusChanged}) << "pause still posts";

    log.clear();
    queue().cancel(a);
    EXPECT_EQ(log.entries(), QStringList{"com.yoqnet.Download.QueueRemoved|com.example.a"});
    EXPECT_FALSE(QFileInfo::exists(t->tempSavePath()));
    EXPECT_FALSE(QFileInfo::exists(t->statusSavePath()));
    EXPECT_TRUE(downloadtest::rows("DownloadingCache").isEmpty());
    EXPECT_TRUE(queue().downloadingItems().empty());
    // The local shared pointer keeps the transfer alive after the queue has dropped it, so its
    // final state can still be read.
    EXPECT_EQ(t->status(), TransferState::Cancelled);
}

// What frees one of the two places.
enum class Ending { Completes, Fails, WrongType, Paused, Cancelled };

// Runs the same three-download scenario once for each way of freeing a running place.
class TwoAtATimeTest : public QueueTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TwoAtATimeTest, ThirdWaitsUntilOneOfTheTwoEnds) {
    const Ending ending = GetParam();
    const QByteArray package = downloadtest::packageBytes(kLength);
    // Only /a.ipa answers according to the ending; b and c always get heldHalf, so they stay
    // running and keep their places.
    ScriptedServer server([&](int, const QByteArray& path, const QByteArray&) {
        if (path == "/a.ipa" && ending == Ending::WrongType) {
            Answer a;
            a.contentType = "text/html";
            a.body = "<html>error</html>";
            return a;
        }
        if (path == "/a.ipa" && ending == Ending::Fails) {
            Answer a;
            a.status = 503;
            a.body = "busy";
            return a;
        }
        return heldHalf(package);
    });
    StoringDelegate delegate;
    queue().setDelegate(&delegate);
    auto a = app("a", server.url("/a.ipa"));
    auto b = app("b", server.url("/b.ipa"));
    auto c = app("c", server.url("/c.ipa"));
    queue().tryAddDownloadItem(a);
    queue().tryAddDownloadItem(b);
    queue().tryAddDownloadItem(c);
    // With three added, the first two run and c waits, which is the two-at-a-time limit.
    EXPECT_EQ(queue().currentDownloadingCount(), 2);
    EXPECT_EQ(stateOf(c), TransferState::Waiting);

    switch (ending) {
        case Ending::Completes:
            ASSERT_TRUE(waitUntil([&] { return server.paths().count("/a.ipa") == 1; }, kWaitMs));
            // The total size is known only once the Content-Range of the first answer has been
            // read. The rest is sent only then, so the download completes from a known length.
            ASSERT_TRUE(waitUntil([&] { return queue().queryDownloadingItem(a)->getTotalSize() == kLength; },
                                  kWaitMs));
            server.sendMore("/a.ipa", package.mid(kLength / 2));
            server.finish("/a.ipa");
            ASSERT_TRUE(waitUntil([&] { return !delegate.completed.empty(); }, kWaitMs));
            EXPECT_FALSE(queue().queryDownloadingItem(a)) << "a completed transfer leaves the list";
            break;
        case Ending::Fails:
        case Ending::WrongType:
            ASSERT_TRUE(waitUntil([&] { return stateOf(a) == TransferState::Failed; }, kWaitMs));
            EXPECT_EQ(a->status, LocalAppInfo::Status::Failed);
            // The test expects four requests for the 503 answer, so that failure is retried, and
            // only one request for the HTML answer.
            EXPECT_EQ(server.paths().count("/a.ipa"), ending == Ending::Fails ? 4 : 1);
            EXPECT_EQ(queue().queryDownloadingItem(a)->failure(), ending == Ending::Fails
                                                                      ? TransferFailure::UnexpectedAnswer
                                                                      : TransferFailure::WrongContentType);
            if (ending == Ending::WrongType) {
                EXPECT_EQ(a->lastError, 1);
                EXPECT_TRUE(a->ipaUrl.isNull()) << "the next start asks the portal first";
            }
            break;
        case Ending::Paused:
            queue().pause(a);
            break;
        case Ending::Cancelled:
            queue().cancel(a);
            break;
    }
    // A pause or cancel frees the place at once. Completion and failure free it before their waits
    // return, so c has already moved on by this check.
    EXPECT_TRUE(stateOf(c) == TransferState::GettingAddress || stateOf(c) == TransferState::Downloading)
        << "the waiting one took the free place";
    EXPECT_EQ(c->status, LocalAppInfo::Status::Downloading);
    EXPECT_EQ(queue().currentDownloadingCount(), 2);
    // The state alone does not prove a connection, so the test also waits for c's request to reach
    // the server.
    ASSERT_TRUE(waitUntil([&] { return server.paths().contains("/c.ipa"); }, kWaitMs));
}

// Gives each instantiation a readable suffix; the final return covers a value outside the listed
// enumerators.
std::string endingName(const ::testing::TestParamInfo<Ending>& info) {
    switch (info.param) {
        case Ending::Completes:
            return "Completes";
        case Ending::Fails:
            return "Fails";
        case Ending::WrongType:
            return "WrongType";
        case Ending::Paused:
            return "Paused";
        case Ending::Cancelled:
            return "Cancelled";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Endings, TwoAtATimeTest,
                         ::testing::Values(Ending::Completes, Ending::Fails, Ending::WrongType,
                                           Ending::Paused, Ending::Cancelled),
                         endingName);

TEST_F(QueueTest, EveryStartAsksTheDelegatesRuleAndResumeWaitsForAPlace) {
    const QByteArray package = downloadtest::packageBytes(kLength);
    ScriptedServer server([&](int, const QByteArray&, const QByteArray&) { return heldHalf(package); });
    StoringDelegate delegate;
    queue().setDelegate(&delegate);
    auto a = app("a", server.url("/a.ipa"));
    auto b = app("b", server.url("/b.ipa"));
    auto c = app("c", server.url("/c.ipa"));
    for (const auto& item : {a, b, c}) queue().tryAddDownloadItem(item);
    ASSERT_EQ(stateOf(c), TransferState::Waiting);

    // The device left Wi-Fi: a place frees, but the waiting app may not start.
    delegate.canStart = false;
    delegate.calls.clear();
    // The pause frees a place and the queue asks the delegate about c, the waiting app. The
    // refusal leaves c Paused rather than Waiting, and only b keeps running.
    queue().pause(a);
    EXPECT_TRUE(delegate.calls.contains("canStartNewDownlaod com.example.c"));
    EXPECT_EQ(stateOf(c), TransferState::Paused);
    EXPECT_EQ(c->status, LocalAppInfo::Status::DownloadPaused);
    EXPECT_EQ(queue().currentDownloadingCount(), 1);

    // A user's resume is no new start; with two running it waits.
    queue().resume(c);
    EXPECT_TRUE(stateOf(c) == TransferState::GettingAddress || stateOf(c) == TransferState::Downloading);
    queue().resume(a);
    EXPECT_EQ(stateOf(a), TransferState::Waiting);
    EXPECT_EQ(a->status, LocalAppInfo::Status::WaitingDownload);
    // Cancelling b frees a place for the waiting a; that start does ask the rule, and the refusal
    // moves a to Paused.
    queue().cancel(b);
    EXPECT_EQ(stateOf(a), TransferState::Paused) << "the rule still says no";
    delegate.canStart = true;
    queue().resume(a);
    EXPECT_TRUE(stateOf(a) == TransferState::GettingAddress || stateOf(a) == TransferState::Downloading);
}

TEST_F(QueueTest, RestoreQueuesDownloadingRowsFirstAndKeepsEachRowsState) {
    const QByteArray package = downloadtest::packageBytes(kLength);
    ScriptedServer server([&](int, const QByteArray&, const QByteArray&) { return heldHalf(package); });
    using S = LocalAppInfo::Status;
    struct Row {
        QString key;
        S status;
    };
    // The seven rows use distinct keys and server paths, so the restored order can be read back by
    // key alone.
    const Row saved[] = {{"a", S::WaitingDownload}, {"b", S::Downloading},   {"c", S::DownloadPaused},
                         {"d", S::Failed},          {"e", S::DownloadError}, {"f", S::Downloading},
                         {"g", S::WaitingDownload}};
    for (const Row& r : saved) {
        auto item = app(r.key, server.url("/" + r.key + ".ipa"));
        item->status = r.status;
        item->saveDownloadingState();
    }
    auto nameless = app("n", QUrl());
    nameless->bundleID = QString();
    // A record without a bundle ID is saved too, so the test can check that the restore drops its
    // row.
    nameless->saveDownloadingState();
    // A paused download shows its progress before it runs again.
    auto c = app("c", QUrl());
    {
        // A throwaway item for c gives the same temp and status paths the restored item will use.
        // It writes 5000 partial bytes and a plist with FileLength 200000, giving 5000/200000,
        // which is 2.5 percent.
        TDownloadQueueItem probe(c);
        QFile partial(probe.tempSavePath());
        ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
        partial.write(package.left(5000));
        partial.close();
        ASSERT_TRUE(platform::plist::writeXmlFileAtomically(
            probe.statusSavePath(), QVariantMap{{"FileLength", kLength}, {"Completed", 5000}}));
    }

    StoringDelegate delegate;
    NotificationLog log;
    // Without a delegate nothing is restored. The second call below still finds the rows, so this
    // call leaves them in the table.
    queue().loadDownloadingState();
    EXPECT_TRUE(queue().downloadingItems().empty()) << "without a delegate the restore does nothing";

    queue().setDelegate(&delegate);
    queue().loadDownloadingState();
    QStringList order;
    for (const auto& t : queue().queueItems()) {
        // targetDownloadItem returns the base pointer, which is cast back to read the bundle ID
        // and app status.
        const auto item = std::static_pointer_cast<LocalAppInfo>(t->targetDownloadItem());
        order << QStringLiteral("%1:%2:%3")
                     .arg(item->bundleID.section('.', -1))
                     .arg(QLatin1String(toString(t->status())), QLatin1String(toString(item->status.load())));
    }
    // Rows saved as Downloading come first in saved order (b, then f), and the rest keep their
    // saved order. A DownloadError row becomes a Paused transfer but keeps its app status, and a
    // Failed row stays Failed.
    EXPECT_EQ(order, (QStringList{"b:Downloading:Downloading", "f:Downloading:Downloading",
                                  "a:Waiting:WaitingDownload", "c:Paused:DownloadPaused", "d:Failed:Failed",
                                  "e:Paused:DownloadError", "g:Waiting:WaitingDownload"}));
    EXPECT_EQ(log.entries().last(), "com.yoqnet.download.QueueChanged");
    EXPECT_EQ(queue().queryDownloadingItem(c)->completeSize(), 5000);
    EXPECT_FLOAT_EQ(queue().queryDownloadingItem(c)->completePercent(), 2.5f);
    EXPECT_FALSE(downloadtest::rows("DownloadingCache").join(',').contains("|1.0|0"))
        << "the nameless row is gone";
    // Seven rows remain, one for each named app, after the nameless row has been removed.
    EXPECT_EQ(downloadtest::rows("DownloadingCache").size(), 7);
}

}  // namespace

namespace {

// A server that trickles a few bytes every five seconds holds no download place for ever: each attempt
// fails after a minute, and after the last retry the item fails from inside the queue's own tick, which
// lets the next waiting item take its place.
TEST_F(QueueTest, ATricklingServerLosesItsPlaceAfterTheRetries) {
    // Manual clock: each advance(1000) below is one tick of the queue, so the minute-long attempts
    // pass without real waiting.
    useManualClock();
    StoringDelegate delegate;
    queue().setDelegate(&delegate);
    // Announces 200000 bytes but sends a single byte and holds, so only the bytes sent later move
    // this transfer.
    ScriptedServer slow([](int, const QByteArray&, const QByteArray&) {
        Answer a;
        a.contentLength = kLength;
        a.body = "P";
        a.hold = true;
        return a;
    });
    const QByteArray package = downloadtest::packageBytes(kLength);
    ScriptedServer fast([&](int, const QByteArray&, const QByteArray&) { return heldHalf(package); });
    ASSERT_EQ(fast.url().path(), QStringLiteral("/p.ipa"));
    auto trickled = app("t", slow.url());
    auto second = app("s", fast.url());
    auto third = app("w", fast.url(QStringLiteral("/w.ipa")));
    queue().tryAddDownloadItem(trickled);
    queue().tryAddDownloadItem(second);
    queue().tryAddDownloadItem(third);
    EXPECT_EQ(stateOf(third), TransferState::Waiting) << "two at a time";
    const auto transfer = queue().queryDownloadingItem(trickled);
    ASSERT_TRUE(transfer);

    // The bound is 244 ticks, four attempts of a minute each plus one spare second for each; the
    // loop stops early once the trickled transfer fails.
    for (int tick = 1; tick <= 4 * 61 && transfer->status() != TransferState::Failed; ++tick) {
        platform::Scheduler::shared().advance(1000);
        flushPosted();
        // Between attempts there is no connection to feed. Bytes are sent every fifth tick only
        // while an attempt is running.
        if (tick % 5 == 0 && transfer->hasConnection()) {
            // The attempt that runs now has been answered: its connection is the one held.
            ASSERT_TRUE(waitUntil(
                [&] { return slow.ranges().size() == static_cast<qsizetype>(transfer->retryTimes()) + 1; },
                kWaitMs));
            // The per-attempt byte count rises by 5 every five seconds, which is 60 bytes a
            // minute.
            const qint64 before = transfer->completedSizeInEachDownloadTime();
            slow.sendMore(QByteArray(5, 'x'));
            ASSERT_TRUE(waitUntil([&] { return transfer->completedSizeInEachDownloadTime() >= before + 5; },
                                  kWaitMs));
            // The other download moves 2,400 bytes a minute: slow, but enough to keep its place.
            const auto other = queue().queryDownloadingItem(second);
            const qint64 otherBefore = other->completedSizeInEachDownloadTime();
            // 200 bytes every five seconds comes to 12 × 200 = 2400 bytes a minute for the fast
            // download.
            fast.sendMore("/p.ipa", QByteArray(200, 'y'));
            ASSERT_TRUE(waitUntil([&] { return other->completedSizeInEachDownloadTime() >= otherBefore + 200; },
                                  kWaitMs));
        }
    }
    EXPECT_EQ(transfer->status(), TransferState::Failed);
    EXPECT_EQ(transfer->failure(), TransferFailure::TooSlow);
    EXPECT_EQ(trickled->status, LocalAppInfo::Status::Failed);
    // The test expects four requests in all, and fast sees only one /p.ipa request, so only the
    // trickled transfer was restarted.
    EXPECT_EQ(slow.ranges().size(), 4) << "the first attempt and three retries";
    EXPECT_EQ(fast.paths().count("/p.ipa"), 1) << "the other download kept its one attempt";
    EXPECT_TRUE(waitUntil([&] { return fast.paths().contains("/w.ipa"); }, kWaitMs)) << "the freed place";
    EXPECT_EQ(stateOf(third), TransferState::Downloading);
}

}  // namespace

namespace {

// The row of a download in DownloadingCache: status and the held mark.
std::pair<int, bool> storedRow(const std::shared_ptr<LocalAppInfo>& app) {
    // Pending row writes are awaited first; the row is then read through a separate read-only
    // connection. A missing row yields -1 and false.
    LocalAppInfo::waitForRowWrites();
    SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "select status, heldByRule from DownloadingCache where bundleID = ?");
    q.bind(1, app->bundleID.toStdString());
    if (!q.executeStep()) return {-1, false};
    return {q.getColumn(0).getInt(), q.getColumn(1).getInt() != 0};
}

// What the user and the rule do to a download reaches its row when it happens, not at the next full save: a
// process killed in between starts with the row as the user last saw it.
TEST_F(QueueTest, PausesResumesHoldsAndReleasesReachTheRowAtOnce) {
    const QByteArray package = downloadtest::packageBytes(kLength);
    ScriptedServer server([&](int, const QByteArray&, const QByteArray&) { return heldHalf(package); });
    StoringDelegate delegate;
    queue().setDelegate(&delegate);
    auto a = app("a", server.url("/a.ipa"));
    queue().tryAddDownloadItem(a);
    ASSERT_TRUE(waitUntil([&] { return stateOf(a) == TransferState::Downloading; }, kWaitMs));

    using S = LocalAppInfo::Status;
    struct Step {
        const char* what;
        std::function<void()> act;
        S status;
        bool held;
    };
    // Each step is checked straight after its action, with no tick in between, so every change
    // must already be in the row.
    const Step steps[] = {
        {"the user pauses", [&] { queue().pause(a); }, S::DownloadPaused, false},
        {"the user resumes", [&] { queue().resume(a); }, S::Downloading, false},
        {"the rule holds it",
         [&] {
             delegate.canStart = false;
             // startRuleChanged asks the delegate again for the running item; the refusal pauses
             // it and sets the held mark in its row.
             queue().startRuleChanged();
         },
         S::DownloadPaused, true},
        {"the user resumes the held one", [&] { queue().resume(a); }, S::Downloading, false},
        {"the user pauses it again", [&] { queue().pause(a); }, S::DownloadPaused, false},
        {"the user resumes, the rule holds it",
         [&] {
             queue().resume(a);
             queue().startRuleChanged();
         },
         S::DownloadPaused, true},
        {"the rule lets it go",
         [&] {
             delegate.canStart = true;
             // Releasing the rule restarts only the held item and clears its mark in the row.
             queue().startRuleChanged();
         },
         S::Downloading, false},
        {"all are paused", [&] { queue().pauseAll(); }, S::DownloadPaused, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(storedRow(a), std::make_pair(int(step.status), step.held)) << step.what;
    }
}

// A download that gave up stays failed after a crash rather than starting by itself.
TEST_F(QueueTest, AFailureReachesTheRowAtOnce) {
    // An HTML answer with a 200 status makes the first attempt fail, and the queue expects no
    // retry for it.
    ScriptedServer server([&](int, const QByteArray&, const QByteArray&) {
        Answer a;
        a.status = 200;
        a.contentType = "text/html";
        a.body = "<html>not a package</html>";
        a.contentLength = a.body.size();
        return a;
    });
    StoringDelegate delegate;
    queue().setDelegate(&delegate);
    auto a = app("a", server.url("/a.ipa"));
    queue().tryAddDownloadItem(a);
    ASSERT_TRUE(waitUntil([&] { return stateOf(a) == TransferState::Failed; }, kWaitMs));
    // status is read through load(), and the row must already match the in-memory status without
    // any full save of the queue.
    EXPECT_EQ(storedRow(a).first, int(a->status.load()));
    EXPECT_EQ(LocalAppInfo::Status(storedRow(a).first), LocalAppInfo::Status::Failed);
}

}  // namespace

// Transfers against a hostile or changing server: a package replaced under a resume, and a server that
// trickles a byte now and then.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QScopeGuard>
#include <QTcpServer>

#include <future>
#include <mutex>

#include "Download/TDownloadQueueItem.h"
#include "DownloadTestSupport.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Core/SerialQueue.h"
#include "Platform/Net/NetworkAccess.h"
#include "support/HostileCorpus.h"
#include "support/TestSupport.h"

using downloadtest::Answer;
using downloadtest::ScriptedServer;
using downloadtest::rangeStart;
using testsupport::waitUntil;

namespace {

constexpr qint64 kLength = 200000;
constexpr qint64 kResumeAt = 80000;
const QByteArray kOldTag = "\"old-package\"";
const QByteArray kNewTag = "\"new-package\"";

Answer answerFrom(const QByteArray& package, qint64 from, const QList<QPair<QByteArray, QByteArray>>& extra) {
    Answer a;
    a.headers = extra;
    if (from > 0) {
        a.status = 206;
        a.headers.append({"Content-Range", QStringLiteral("bytes %1-%2/%3")
                                               .arg(from)
                                               .arg(package.size() - 1)
                                               .arg(package.size())
                                               .toLatin1()});
    }
    a.body = package.mid(from);
    return a;
}

class HostileTransferTest : public downloadtest::TransferFixture {
protected:
    HostileTransferTest() : TransferFixture(QStringLiteral("com.example.hostile")) {}
    // A partial download as an earlier run left it; validator empty: a status file of the older form.
    static void leavePartial(const std::shared_ptr<TDownloadQueueItem>& t, const QByteArray& head,
                             qint64 length, const QByteArray& validator) {
        QDir().mkpath(QFileInfo(t->tempSavePath()).path());
        QFile f(t->tempSavePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(head);
        f.close();
        QVariantMap status{{"FileLength", QVariant::fromValue<qint64>(length)},
                           {"Completed", QVariant::fromValue<qint64>(head.size())}};
        if (!validator.isEmpty()) status.insert("Validator", QString::fromLatin1(validator));
        QDir().mkpath(QFileInfo(t->statusSavePath()).path());
        ASSERT_TRUE(platform::plist::writeXmlFileAtomically(t->statusSavePath(), status));
    }

};

// ---- a package that changed under a resume

enum class Server {
    HonoursIfRange,    // another tag in If-Range gets the whole new package with 200
    IgnoresIfRange,    // answers 206 from the offset whatever If-Range says, with its own tag
    Unchanged,         // still the old package, old tag
    NewLengthNoTags,   // a package of another length, no validators at all
    SameLengthNoTags,  // the old package, no validators at all
};

struct ChangeCase {
    const char* name;
    QByteArray storedValidator;  // in the status file the earlier run left
    Server server;
    bool endsWithNewPackage;
    QList<QByteArray> ranges;
    QList<QByteArray> ifRanges;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangedPackageTest : public HostileTransferTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedPackageTest, AResumeNeverSplicesTwoPackages) {
    const ChangeCase& c = GetParam();
    const QByteArray oldPackage = downloadtest::packageBytes(kLength, 1);
    const QByteArray newPackage =
        downloadtest::packageBytes(c.server == Server::NewLengthNoTags ? kLength + 100 : kLength, 2);
    ScriptedServer* serverRef = nullptr;
    ScriptedServer server([&](int, const QByteArray&, const QByteArray& range) {
        const qint64 from = rangeStart(range);
        const QByteArray ifRange = serverRef->ifRanges().last();
        switch (c.server) {
            case Server::HonoursIfRange:
                return answerFrom(newPackage, !ifRange.isEmpty() && ifRange != kNewTag ? 0 : from,
                                  {{"ETag", kNewTag}});
            case Server::IgnoresIfRange:
                return answerFrom(newPackage, from, {{"ETag", kNewTag}});
            case Server::Unchanged:
                return answerFrom(oldPackage, from, {{"ETag", kOldTag}});
            case Server::NewLengthNoTags:
                return answerFrom(newPackage, from, {});
            case Server::SameLengthNoTags:
                return answerFrom(oldPackage, from, {});
        }
        return Answer{};
    });
    serverRef = &server;
    auto t = transfer(server.url());
    leavePartial(t, oldPackage.left(kResumeAt), kLength, c.storedValidator);

    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(manager_.events.last(), "completed");
    EXPECT_EQ(server.ranges(), c.ranges);
    EXPECT_EQ(server.ifRanges(), c.ifRanges);
    const QByteArray saved = downloadtest::fileBytes(t->savePath());
    EXPECT_TRUE(saved == (c.endsWithNewPackage ? newPackage : oldPackage)) << "byte-identical";
    EXPECT_EQ(app_->size, saved.size());
}

const QByteArray kFromResume = "bytes=" + QByteArray::number(kResumeAt) + "-";

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedPackageTest,
    ::testing::Values(
        ChangeCase{"ServerHonouringIfRangeSendsTheNewPackageWhole",
                   kOldTag,
                   Server::HonoursIfRange,
                   true,
                   {kFromResume},
                   {kOldTag}},
        ChangeCase{"ServerIgnoringIfRangeIsCaughtByItsTagAndRestarted",
                   kOldTag,
                   Server::IgnoresIfRange,
                   true,
                   {kFromResume, "bytes=0-"},
                   {kOldTag, ""}},
        ChangeCase{"UnchangedPackageResumes", kOldTag, Server::Unchanged, false, {kFromResume}, {kOldTag}},
        ChangeCase{"AnotherTotalLengthRestartsAnOldStatusFile",
                   "",
                   Server::NewLengthNoTags,
                   true,
                   {kFromResume, "bytes=0-"},
                   {"", ""}},
        ChangeCase{"OldStatusFileWithoutValidatorStillResumes",
                   "",
                   Server::SameLengthNoTags,
                   false,
                   {kFromResume},
                   {""}},
        ChangeCase{"AnswerWithoutTheKeptValidatorRestarts",
                   kOldTag,
                   Server::SameLengthNoTags,
                   false,
                   {kFromResume, "bytes=0-"},
                   {kOldTag, ""}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// The first answer's validator is kept in the status file and sent back with the resume: a strong tag,
// else the modification date (a weak tag never matches under If-Range).
TEST_F(HostileTransferTest, TheFirstAnswersValidatorComesBackWithTheResume) {
    struct Case {
        const char* name;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray expected;
    };
    const QByteArray date = "Wed, 21 Oct 2015 07:28:00 GMT";
    const Case cases[] = {
        {"strong tag", {{"ETag", kOldTag}, {"Last-Modified", date}}, kOldTag},
        {"weak tag and date", {{"ETag", "W/" + kOldTag}, {"Last-Modified", date}}, date},
        {"date only", {{"Last-Modified", date}}, date},
        {"none", {}, ""},
    };
    const QByteArray package = downloadtest::packageBytes(kLength, 3);
    for (const Case& c : cases) {
        manager_.events.clear();
        ScriptedServer server([&](int index, const QByteArray&, const QByteArray& range) {
            Answer a = answerFrom(package, rangeStart(range), c.headers);
            if (index == 0) {  // cut short: the connection closes after the first part
                a.body = package.left(kResumeAt);
                a.contentLength = kLength;
            }
            return a;
        });
        auto t = transfer(server.url());
        ASSERT_TRUE(runToEnd(t)) << c.name;
        EXPECT_EQ(manager_.events.last(), "completed") << c.name;
        ASSERT_EQ(server.ifRanges().size(), 2) << c.name;
        EXPECT_EQ(server.ifRanges().at(1), c.expected) << c.name;
        EXPECT_EQ(server.ranges().at(1), kFromResume) << c.name;
        EXPECT_TRUE(downloadtest::fileBytes(t->savePath()) == package) << c.name;
        QFile::remove(t->savePath());
    }
}

// A first answer without any length left FileLength 0: the resume still takes the whole length from its
// Content-Range, validator or not.
TEST_F(HostileTransferTest, AResumeOfAPackageOfUnknownLengthTakesItFromContentRange) {
    const QByteArray package = downloadtest::packageBytes(kLength, 5);
    ScriptedServer server([&](int, const QByteArray&, const QByteArray& range) {
        return answerFrom(package, rangeStart(range), {{"ETag", kOldTag}});
    });
    auto t = transfer(server.url());
    leavePartial(t, package.left(kResumeAt), 0, kOldTag);
    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(manager_.events.last(), "completed");
    EXPECT_EQ(server.ranges(), QList<QByteArray>{kFromResume});
    EXPECT_TRUE(downloadtest::fileBytes(t->savePath()) == package);
    EXPECT_EQ(app_->size, kLength);
}

// ---- a resume that nothing protects

// Two revisions of one package from the corpus: the same length, other bytes.
QByteArray revision(int n) {
    return testsupport::hostile::read(QStringLiteral("transfer-revision-%1.ipa").arg(n));
}

// One answer of a server without validators: a revision from the offset asked, cut at kResumeAt or whole.
struct Served {
    int revision;
    bool cutAtResume;
};

struct UnprotectedCase {
    const char* name;
    bool oldStatusFile;     // an earlier run left revision 1 up to kResumeAt, with no validator kept
    bool tagsNow;           // the server sends ETags (its own revision's) from the start
    QList<Served> answers;  // by request
    QList<QByteArray> ranges;
    int endsWith;  // the revision saved, or 0 when the transfer gives up
};

void PrintTo(const UnprotectedCase& c, std::ostream* os) {
    *os << c.name;
}

class UnprotectedResumeTest : public HostileTransferTest, public ::testing::WithParamInterface<UnprotectedCase> {};

TEST_P(UnprotectedResumeTest, APackageResumedWithoutAValidatorIsCheckedWholeBeforeItCounts) {
    const UnprotectedCase& c = GetParam();
    const QByteArray first = revision(1);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(revision(2).size(), first.size());
    ScriptedServer server([&](int index, const QByteArray&, const QByteArray& range) {
        const Served s = c.answers.value(index, Served{2, false});
        const QByteArray package = revision(s.revision);
        const qint64 from = rangeStart(range);
        Answer a = answerFrom(package, from, {});
        if (c.tagsNow) a.headers.append({"ETag", "\"revision-" + QByteArray::number(s.revision) + "\""});
        if (s.cutAtResume) {  // the connection closes at kResumeAt, after announcing the rest
            a.body = package.mid(from, kResumeAt - from);
            a.contentLength = package.size() - from;
        }
        return a;
    });
    auto t = transfer(server.url());
    if (c.oldStatusFile) leavePartial(t, first.left(kResumeAt), first.size(), QByteArray());

    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(server.ranges(), c.ranges);
    EXPECT_EQ(server.ifRanges(), QList<QByteArray>(c.ranges.size())) << "no validator was kept to send";
    if (c.endsWith > 0) {
        EXPECT_EQ(manager_.events.last(), "completed");
        EXPECT_TRUE(downloadtest::fileBytes(t->savePath()) == revision(c.endsWith)) << "byte-identical";
    } else {
        EXPECT_EQ(manager_.events.last(), "failed");
        EXPECT_EQ(t->failure(), TransferFailure::DamagedPackage);
        EXPECT_EQ(t->status(), TransferState::Failed);
        EXPECT_EQ(app_->status, LocalAppInfo::Status::Failed);
        EXPECT_FALSE(QFileInfo::exists(t->savePath()));
        EXPECT_FALSE(QFileInfo::exists(t->tempSavePath()));
        EXPECT_FALSE(QFileInfo::exists(t->statusSavePath()));
    }
    EXPECT_EQ(manager_.events.count("failed"), c.endsWith > 0 ? 0 : 1);
}

const QByteArray kFromZero = "bytes=0-";

INSTANTIATE_TEST_SUITE_P(
    Resumes, UnprotectedResumeTest,
    ::testing::Values(
        UnprotectedCase{"UnchangedPackagePassesItsCheck", false, false, {{1, true}, {1, false}},
                        {kFromZero, kFromResume}, 1},
        UnprotectedCase{"ChangedPackageIsFetchedAgainFromByteZero", false, false, {{1, true}, {2, false}, {2, false}},
                        {kFromZero, kFromResume, kFromZero}, 2},
        UnprotectedCase{"OldStatusFileAndAChangedPackageWithTagsNow", true, true, {{2, false}, {2, false}},
                        {kFromResume, kFromZero}, 2},
        UnprotectedCase{"ChangedAgainAfterTheRestartGivesUp", false, false,
                        {{1, true}, {2, false}, {1, true}, {2, false}},
                        {kFromZero, kFromResume, kFromZero, kFromResume}, 0}),
    [](const ::testing::TestParamInfo<UnprotectedCase>& info) { return std::string(info.param.name); });

// ---- a size error

// A resume whose answer carries more than it announces ends in the size error with both files deleted;
// the next start asks from byte 0, not from the count the deleted files held.
TEST_F(HostileTransferTest, AfterASizeErrorTheNextStartBeginsAtByteZero) {
    const QByteArray package = downloadtest::packageBytes(1000, 9);
    ScriptedServer server([&](int index, const QByteArray&, const QByteArray& range) {
        Answer a = answerFrom(package, rangeStart(range), {{"ETag", kOldTag}});
        if (index == 0) a.body = package.mid(500) + 'x';  // "bytes 500-999/1000" with 501 bytes
        return a;
    });
    auto t = transfer(server.url());
    leavePartial(t, package.left(500), 1000, kOldTag);

    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(manager_.events.last(), "failed");
    EXPECT_EQ(t->failure(), TransferFailure::SizeMismatch);
    EXPECT_EQ(app_->status, LocalAppInfo::Status::DownloadError);
    EXPECT_FALSE(QFileInfo::exists(t->tempSavePath()));
    EXPECT_FALSE(QFileInfo::exists(t->statusSavePath()));
    EXPECT_EQ(t->completeSize(), 0);

    manager_.events.clear();
    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(server.ranges(), (QList<QByteArray>{"bytes=500-", "bytes=0-"}));
    EXPECT_EQ(manager_.events.last(), "completed");
    EXPECT_TRUE(downloadtest::fileBytes(t->savePath()) == package);
}

// ---- servers that fail a download

enum class Failing {
    ErrorPage,          // 404 with an HTML page
    RangeRefused,       // 416 with the package's content type
    CutShort,           // announces the whole length and closes the connection halfway
    ShortButHonest,     // 206 stating the whole length but sending 100 bytes of it each time
    NoLength,           // neither Content-Length nor Content-Range: the connection's end ends the body
    NothingListening,   // the connection is refused
};

struct FailingCase {
    const char* name;
    Failing server;
    TransferFailure failure;
    int attempts;
    LocalAppInfo::Status status;
};

void PrintTo(const FailingCase& c, std::ostream* os) {
    *os << c.name;
}

class FailingServerTest : public HostileTransferTest, public ::testing::WithParamInterface<FailingCase> {};

// The transfer's log lines while it lives (they may come from any thread).
class TransferLog {
public:
    TransferLog() {
        current() = this;
        previous() = qInstallMessageHandler(&TransferLog::handle);
    }
    ~TransferLog() {
        qInstallMessageHandler(previous());
        current() = nullptr;
    }
    TransferLog(const TransferLog&) = delete;
    TransferLog& operator=(const TransferLog&) = delete;
    QStringList lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static TransferLog*& current() {
        static TransferLog* log = nullptr;
        return log;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (TransferLog* log = current(); log && qstrcmp(context.category, "yoquel.download.transfer") == 0) {
            std::lock_guard lock(log->mutex_);
            log->lines_ << message;
        }
        if (previous()) previous()(type, context, message);
    }

    mutable std::mutex mutex_;
    QStringList lines_;
};

TEST_P(FailingServerTest, GivesUpWithTheReasonOfItsLastAttempt) {
    const FailingCase& c = GetParam();
    const QByteArray package = downloadtest::packageBytes(kLength, 6);
    ScriptedServer server([&](int, const QByteArray&, const QByteArray& range) {
        const qint64 from = rangeStart(range);
        Answer a;
        switch (c.server) {
            case Failing::ErrorPage:
                a.status = 404;
                a.contentType = "text/html";
                a.body = "<html>not here</html>";
                break;
            case Failing::RangeRefused:
                a.status = 416;
                break;
            case Failing::CutShort:
                a.body = package.left(kLength / 2);
                a.contentLength = kLength;
                break;
            case Failing::ShortButHonest:
                a = answerFrom(package, from, {});
                a.status = 206;
                a.headers = {{"Content-Range",
                              QStringLiteral("bytes %1-%2/%3").arg(from).arg(from + 99).arg(kLength).toLatin1()}};
                a.body = package.mid(from, 100);
                break;
            case Failing::NoLength:
                a.body = package;
                a.contentLength = -1;
                break;
            case Failing::NothingListening:
                break;
        }
        return a;
    });
    QUrl url = server.url();
    if (c.server == Failing::NothingListening) {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        url.setPort(closed.serverPort());
    }
    auto t = transfer(url);

    TransferLog log;
    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(manager_.events, (QStringList(c.attempts, QStringLiteral("started")) << QStringLiteral("failed")));
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().startsWith(QStringLiteral("gave up on")));
    EXPECT_TRUE(log.lines().last().endsWith(QLatin1String(toString(c.failure))))
        << log.lines().last().toStdString();
    if (c.server != Failing::NothingListening) EXPECT_EQ(server.ranges().size(), c.attempts);
    EXPECT_EQ(t->status(), TransferState::Failed);
    EXPECT_EQ(t->failure(), c.failure);
    EXPECT_EQ(app_->status, c.status) << "the row keeps its failed text";
    EXPECT_FALSE(QFileInfo::exists(t->savePath()));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, FailingServerTest,
    ::testing::Values(
        FailingCase{"ErrorPage", Failing::ErrorPage, TransferFailure::WrongContentType, 1,
                    LocalAppInfo::Status::Failed},
        FailingCase{"RangeRefused", Failing::RangeRefused, TransferFailure::UnexpectedAnswer, 4,
                    LocalAppInfo::Status::Failed},
        FailingCase{"CutShort", Failing::CutShort, TransferFailure::ConnectionLost, 4,
                    LocalAppInfo::Status::Failed},
        FailingCase{"ShortButHonest", Failing::ShortButHonest, TransferFailure::ShortPackage, 4,
                    LocalAppInfo::Status::Failed},
        FailingCase{"NoLength", Failing::NoLength, TransferFailure::SizeMismatch, 1,
                    LocalAppInfo::Status::DownloadError},
        FailingCase{"NothingListening", Failing::NothingListening, TransferFailure::ConnectionLost, 4,
                    LocalAppInfo::Status::Failed}),
    [](const ::testing::TestParamInfo<FailingCase>& info) { return std::string(info.param.name); });

// ---- cookies

// A package answer's cookies never reach the process's jar (a thousand of them per redirect froze the
// main thread), and none are sent with the resume.
TEST_F(HostileTransferTest, PackageAnswersLeaveNoCookiesInTheProcessJar) {
    const QByteArray package = downloadtest::packageBytes(kLength, 4);
    ScriptedServer server([&](int index, const QByteArray&, const QByteArray& range) {
        Answer a = answerFrom(package, rangeStart(range), {});
        for (int i = 0; i < 200; ++i)
            a.headers.append({"Set-Cookie", "c" + QByteArray::number(i) + "=v; Path=/"});
        if (index == 0) {
            a.body = package.left(kResumeAt);
            a.contentLength = kLength;
        }
        return a;
    });
    auto t = transfer(server.url());
    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(manager_.events.last(), "completed");
    EXPECT_EQ(server.ranges().size(), 2);
    EXPECT_TRUE(platform::net::accessManager().cookieJar()->cookiesForUrl(server.url()).isEmpty());
}

// ---- a trickling server

struct TrickleCase {
    const char* name;
    int bytesEveryFiveSeconds;
    bool failsTheAttempt;
    bool diskLags = false;  // the writer thread writes nothing during the minute
};

void PrintTo(const TrickleCase& c, std::ostream* os) {
    *os << c.name;
}

class TrickleTest : public HostileTransferTest, public ::testing::WithParamInterface<TrickleCase> {};

// Bytes come often enough for the idle time-out never to fire; what counts is how many came in a minute.
TEST_P(TrickleTest, FewerThanOneKibibyteAMinuteIsAFailedAttempt) {
    const TrickleCase& c = GetParam();
    useManualClock();
    ScriptedServer server([&](int, const QByteArray&, const QByteArray& range) {
        // The first attempt trickles; a later one carries on where the client asks and sends nothing yet.
        Answer a = answerFrom(QByteArray(kLength, 'P'), rangeStart(range), {});
        a.contentLength = kLength - rangeStart(range);
        a.body = a.body.left(rangeStart(range) > 0 ? 0 : 1);
        a.hold = true;
        return a;
    });
    auto t = transfer(server.url());
    t->start();
    ASSERT_TRUE(waitUntil([&] { return t->completedSizeInEachDownloadTime() >= 1; }, kWaitMs));
    std::promise<void> diskBack;
    const auto releaseDisk = qScopeGuard([&] { diskBack.set_value(); });
    if (c.diskLags) {
        ASSERT_TRUE(t->writeQueue());
        t->writeQueue()->async([back = diskBack.get_future().share()] { back.wait(); });
    }
    int secondsAtNewAttempt = -1;
    for (int second = 1; second <= 70 && secondsAtNewAttempt < 0; ++second) {
        platform::Scheduler::shared().advance(1000);
        if (second % 5 == 0) {
            const qint64 before = t->completedSizeInEachDownloadTime();
            server.sendMore(QByteArray(c.bytesEveryFiveSeconds, 'x'));
            ASSERT_TRUE(waitUntil(
                [&] { return t->completedSizeInEachDownloadTime() >= before + c.bytesEveryFiveSeconds; },
                kWaitMs));
        }
        t->calcState();
        if (server.ranges().size() > 1 || t->retryTimes() > 0) {
            secondsAtNewAttempt = second;
        }
    }
    if (c.failsTheAttempt) {
        EXPECT_GE(secondsAtNewAttempt, 60) << "not before a whole minute";
        EXPECT_LE(secondsAtNewAttempt, 61);
        EXPECT_EQ(t->retryTimes(), 1);
        ASSERT_TRUE(waitUntil([&] { return server.ranges().size() == 2; }, kWaitMs));
        // What did arrive is kept: the next attempt asks for the rest, and the file holds all of it once the
        // writer thread has caught up.
        const qint64 arrived = 1 + 12 * c.bytesEveryFiveSeconds;
        EXPECT_EQ(server.ranges().at(1), "bytes=" + QByteArray::number(arrived) + "-");
        EXPECT_EQ(t->completeSize(), arrived);
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(t->tempSavePath()).size() == arrived; }, kWaitMs));
    } else {
        EXPECT_EQ(secondsAtNewAttempt, -1);
        EXPECT_EQ(server.ranges().size(), 1);
        EXPECT_TRUE(t->hasConnection());
    }
    EXPECT_FALSE(manager_.events.contains("failed"));
}

INSTANTIATE_TEST_SUITE_P(Trickles, TrickleTest,
                         ::testing::Values(TrickleCase{"AByteASecond", 5, true},
                                           TrickleCase{"TwentyBytesASecond", 100, false},
                                           TrickleCase{"TwentyBytesASecondWithTheDiskBehind", 100, false, true}),
                         [](const ::testing::TestParamInfo<TrickleCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

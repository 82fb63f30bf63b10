/*
 * Integration tests run UrlConnection against the suite's portal sim and check the order and
 * content of its delegate callbacks. A Recorder delegate logs each callback by name and collects
 * the body and status. It can also run a hook inside the data callback, to cancel or destroy the
 * connection from there. Fault switches set on the sim shape each reply: trickling splits the
 * picture into chunks, errorStatus and dropAfterBytes pick how a load ends, and delayMs holds the
 * answer back. The idle tests move the scheduler's manual clock by hand, while the sim's delays
 * and trickling run in real time.
 */
#include <gtest/gtest.h>
#include <QJsonObject>

#include "NetSimFixture.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/UrlConnection.h"

using platform::HttpRequest;
using platform::UrlConnection;
using testsupport::spinFor;
using testsupport::waitUntil;

namespace {

// Records the callbacks; optional hooks run inside them (to cancel or delete the connection there).
class Recorder : public platform::UrlConnectionDelegate {
public:
    void connectionDidReceiveResponse(UrlConnection& c) override {
        events << QStringLiteral("response");
        // The status is taken when the response arrives, so a later failure still shows what the
        // wire said; it stays 0 if no response ever came.
        status = c.statusCode();
    }
    void connectionDidReceiveData(UrlConnection& c, const QByteArray& data) override {
        events << QStringLiteral("data");
        body += data;
        ++chunks;
        // The hook runs after the chunk is recorded, so a stop made here counts that chunk. In
        // DeleteInsideCallback the connection is destroyed inside its own callback, so nothing
        // after this call may touch c.
        if (onData) onData(c);
    }
    void connectionDidFinishLoading(UrlConnection&) override { events << QStringLiteral("finish"); }
    void connectionDidFail(UrlConnection&, const QString& error) override {
        events << QStringLiteral("fail");
        failure = error;
    }

    bool ended() const { return events.contains("finish") || events.contains("fail"); }
    // The callbacks with runs of data collapsed: "response", "data", "finish".
    QStringList shape() const {
        QStringList out;
        for (const QString& e : events) {
            // Only neighbouring repeats collapse: response, data, data, finish gives response,
            // data, finish. A second response after data would still show as its own entry.
            if (out.isEmpty() || out.last() != e) out << e;
        }
        return out;
    }

    QStringList events;
    QByteArray body;
    int chunks = 0;
    int status = 0;
    QString failure;
    std::function<void(UrlConnection&)> onData;
};

class UrlConnectionIt : public nettest::SimTest {
protected:
    static QString picturePath() { return QStringLiteral("/img/article/1.png"); }

    // The picture's bytes, fetched once through the plain client.
    QByteArray wholePicture() {
        // The reference bytes come through HttpRequest, not the class under test, so a fault in
        // UrlConnection cannot hide in both sides of the comparison.
        auto request = HttpRequest::get(sim().url(picturePath()));
        bool done = false;
        request->setCompletionBlock([&](HttpRequest&) { done = true; });
        request->setFailedBlock([&](HttpRequest&) { done = true; });
        request->startAsynchronous();
        EXPECT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(request->error(), platform::HttpError::None);
        // Clearing the log here leaves requestsTo counting only the test's own connection.
        sim().clearLog();
        return request->responseData();
    }

    // Makes the picture trickle so it arrives in several chunks over about `ms` milliseconds.
    void trickle(qsizetype size, int ms) {
        // Bytes per second so the whole picture takes about ms. For example, 6000 bytes over 300
        // ms gives 20000 B/s. The floor of 1000 keeps the rate above zero for tiny sizes or long
        // times.
        const int rate = static_cast<int>(std::max<qsizetype>(1000, size * 1000 / ms));
        // count 1 limits the fault to the next request only.
        sim().setFault(QJsonObject{{"path", picturePath()}, {"count", 1}, {"trickleBytesPerSec", rate}});
    }
};

TEST_F(UrlConnectionIt, DeliversResponseThenChunksThatAddUpToTheBody) {
    const QByteArray whole = wholePicture();
    ASSERT_GT(whole.size(), 1000);
    trickle(whole.size(), 300);

    Recorder rec;
    UrlConnection connection(sim().url(picturePath()), &rec);
    connection.start();
    // The connection reports running right after start, before any callback has come.
    EXPECT_TRUE(connection.isRunning());
    ASSERT_TRUE(waitUntil([&] { return rec.ended(); }));

    EXPECT_EQ(rec.shape(), (QStringList{"response", "data", "finish"}));
    EXPECT_GT(rec.chunks, 1);
    EXPECT_EQ(rec.body, whole);
    EXPECT_EQ(rec.status, 200);
    EXPECT_EQ(connection.expectedContentLength(), whole.size());
    EXPECT_EQ(connection.responseHeader("content-type"), "image/png");
    EXPECT_FALSE(connection.isRunning());

    const QJsonArray seen = sim().requestsTo("1.png");
    ASSERT_EQ(seen.size(), 1);
    // Asking for identity keeps the body byte for byte equal to the file and the content length
    // true to it.
    EXPECT_EQ(seen.first().toObject().value("headers").toObject().value("Accept-Encoding").toString(),
              "identity");
}

TEST_F(UrlConnectionIt, RangeHeaderReachesTheServerAndTheRestArrives) {
    const QByteArray whole = wholePicture();
    ASSERT_GT(whole.size(), 100);

    Recorder rec;
    UrlConnection connection(sim().url(picturePath()), &rec);
    connection.setHeader("Range", "bytes=100-");
    connection.start();
    ASSERT_TRUE(waitUntil([&] { return rec.ended(); }));

    EXPECT_EQ(rec.shape(), (QStringList{"response", "data", "finish"}));
    EXPECT_EQ(connection.statusCode(), 206);
    EXPECT_EQ(rec.body, whole.mid(100));
    // The expected length is that of the partial reply, not of the whole file.
    EXPECT_EQ(connection.expectedContentLength(), whole.size() - 100);
    EXPECT_EQ(connection.responseHeader("Content-Range"),
              QStringLiteral("bytes 100-%1/%2").arg(whole.size() - 1).arg(whole.size()).toUtf8());
    const QJsonArray seen = sim().requestsTo("1.png");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().toObject().value("headers").toObject().value("Range").toString(), "bytes=100-");
}

struct EndCase {
    const char* what;
    QJsonObject fault;
    const char* last;  // "finish" or "fail"
    int status;        // status seen in the response; 0 when none came
};

// gtest prints this name in failure messages instead of the struct's raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.what;
}

class UrlConnectionEndIt : public UrlConnectionIt, public ::testing::WithParamInterface<EndCase> {};

// An answer with any status is a finished load (the caller judges it); a cut body is a failure.
TEST_P(UrlConnectionEndIt, EndsAsTheWireSays) {
    const EndCase& c = GetParam();
    // GetParam is const, so the fault is copied before the fixture's path is added to it.
    QJsonObject fault = c.fault;
    fault.insert("path", picturePath());
    sim().setFault(fault);
    Recorder rec;
    UrlConnection connection(sim().url(picturePath()), &rec);
    connection.start();
    ASSERT_TRUE(waitUntil([&] { return rec.ended(); }));
    EXPECT_EQ(rec.events.last(), c.last) << rec.events.join(", ").toStdString();
    // Exactly one ending callback is allowed, whichever it is.
    EXPECT_EQ(rec.events.count(c.last), 1);
    EXPECT_EQ(rec.status, c.status);
    if (QLatin1String(c.last) == QLatin1String("fail")) {
        EXPECT_FALSE(rec.failure.isEmpty());
    }
}

// The cut reply still shows 200, because the headers arrived before the body was dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlConnectionEndIt,
    ::testing::Values(EndCase{"ErrorPage", QJsonObject{{"count", 1}, {"errorStatus", 500}}, "finish", 500},
                      EndCase{"CutAfter100Bytes", QJsonObject{{"count", 1}, {"dropAfterBytes", 100}}, "fail",
                              200}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(UrlConnectionIt, ConnectionRefusedFailsWithoutResponse) {
    Recorder rec;
    // Port 1 on loopback is expected to refuse, so only a failure, with no response, can come.
    UrlConnection connection(QUrl("http://127.0.0.1:1/x.ipa"), &rec);
    connection.start();
    ASSERT_TRUE(waitUntil([&] { return rec.ended(); }));
    EXPECT_EQ(rec.events, QStringList{"fail"});
}

enum class StopHow { CancelOutside, CancelInsideCallback, DeleteInsideCallback };

std::string stopName(StopHow how) {
    switch (how) {
        case StopHow::CancelOutside:
            return "CancelOutside";
        case StopHow::CancelInsideCallback:
            return "CancelInsideCallback";
        case StopHow::DeleteInsideCallback:
            // Breaking out to the return below lets every path of the switch return a name.
            break;
    }
    return "DeleteInsideCallback";
}
void PrintTo(StopHow how, std::ostream* os) {
    *os << stopName(how);
}

class UrlConnectionStopIt : public UrlConnectionIt, public ::testing::WithParamInterface<StopHow> {};

TEST_P(UrlConnectionStopIt, NoCallbackAfterCancel) {
    const QByteArray whole = wholePicture();
    trickle(whole.size(), 400);
    Recorder rec;
    auto connection = std::make_unique<UrlConnection>(sim().url(picturePath()), &rec);
    if (GetParam() == StopHow::CancelInsideCallback) rec.onData = [](UrlConnection& c) { c.cancel(); };
    if (GetParam() == StopHow::DeleteInsideCallback)
        rec.onData = [&connection](UrlConnection&) { connection.reset(); };
    connection->start();
    ASSERT_TRUE(waitUntil([&] { return rec.chunks > 0; }));
    if (GetParam() == StopHow::CancelOutside) connection->cancel();
    // The snapshot is taken after the stop. The trickle lasts about 400 ms, so the 500 ms spin
    // would show any later callback.
    const QStringList seen = rec.events;
    if (connection) {
        EXPECT_FALSE(connection->isRunning());
    }

    spinFor(500);
    EXPECT_EQ(rec.events, seen);
    if (GetParam() != StopHow::CancelOutside) {
        // A stop inside the first data callback allows exactly one chunk. A cancel from outside
        // may come after several.
        EXPECT_EQ(rec.chunks, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, UrlConnectionStopIt,
                         ::testing::Values(StopHow::CancelOutside, StopHow::CancelInsideCallback,
                                           StopHow::DeleteInsideCallback),
                         [](const auto& info) { return stopName(info.param); });

// The idle time-out runs on the scheduler's manual clock; the sim's delay and trickle run in real time.
class UrlConnectionIdleIt : public UrlConnectionIt {
protected:
    void SetUp() override {
        UrlConnectionIt::SetUp();
        // With the manual clock, the idle timer fires only when the test advances it.
        useManualClock();
    }
};

TEST_F(UrlConnectionIdleIt, FailsWhenNothingArrivesForTheIdleTime) {
    sim().setFault(QJsonObject{{"path", picturePath()}, {"count", 1}, {"delayMs", 8000}});
    Recorder rec;
    UrlConnection connection(sim().url(picturePath()), &rec);
    connection.setIdleTimeOutSeconds(1.0);
    connection.start();
    // The clock is moved only once the sim holds the request, so the time-out falls while the
    // reply is still held back.
    ASSERT_TRUE(waitForRequests("1.png", 1));

    platform::Scheduler::shared().advance(999);
    EXPECT_TRUE(rec.events.isEmpty());
    // 999 ms brings nothing; one more ms reaches exactly the 1.0 s idle time and fails the
    // connection.
    platform::Scheduler::shared().advance(1);
    EXPECT_EQ(rec.events, QStringList{"fail"});
    EXPECT_FALSE(connection.isRunning());
    // The spin checks that no second ending follows the failure.
    spinFor(100);
    EXPECT_EQ(rec.events, QStringList{"fail"});
}

TEST_F(UrlConnectionIdleIt, ArrivingDataRestartsTheIdleTime) {
    const QByteArray whole = wholePicture();
    trickle(whole.size(), 800);
    Recorder rec;
    UrlConnection connection(sim().url(picturePath()), &rec);
    connection.setIdleTimeOutSeconds(1.0);
    connection.start();

    // Two periods of 800 ms, each ended by fresh data: 1.6 s since the start, never 1 s of silence.
    for (int step = 1; step <= 2; ++step) {
        const int before = rec.chunks;
        ASSERT_TRUE(waitUntil([&] { return rec.chunks > before; }));
        // Each advance of 800 ms stays under the 1 s idle time only if the fresh chunk restarted
        // it. The total of 1.6 s would exceed a limit counted from the start.
        platform::Scheduler::shared().advance(800);
        EXPECT_FALSE(rec.events.contains("fail")) << "step " << step;
    }
    ASSERT_TRUE(waitUntil([&] { return rec.ended(); }));
    EXPECT_EQ(rec.events.last(), "finish");
    // The whole body still arrives after both clock moves.
    EXPECT_EQ(rec.body, whole);
}

}  // namespace

#include <gtest/gtest.h>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>

#include "NetSimFixture.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/HttpRequest.h"
#include "support/StreamingReplyServer.h"

using platform::HttpError;
using platform::HttpRequest;
using testsupport::PortalSim;
using testsupport::spinFor;
using testsupport::waitUntil;

namespace {

// Every callback a request makes, delegate and blocks alike, in the order they came.
class CallLog : public platform::HttpRequestDelegate {
public:
    void requestFinished(HttpRequest& r) override { record("delegate finished", r); }
    void requestFailed(HttpRequest& r) override { record("delegate failed", r); }

    void attachBlocks(HttpRequest& r) {
        r.setCompletionBlock([this](HttpRequest& req) { record("block finished", req); });
        r.setFailedBlock([this](HttpRequest& req) { record("block failed", req); });
    }
    void attachAll(HttpRequest& r) {
        r.setDelegate(this);
        attachBlocks(r);
    }

    QStringList calls;
    std::function<void(HttpRequest&)> onDelegate;  // runs inside the delegate calls

private:
    void record(const char* what, HttpRequest& r) {
        calls << QString::fromLatin1(what);
        if (onDelegate && QString::fromLatin1(what).startsWith(QLatin1String("delegate"))) onDelegate(r);
    }
};

class HttpRequestIt : public nettest::SimTest {};

TEST_F(HttpRequestIt, PostSendsFieldsInOrderAndTheServerDecodesThemBack) {
    const QList<QPair<QString, QString>> fields{
        {"keyword", u"首页 游戏&a+b=c%d"_qs}, {"category", ""}, {"z", "1"}, {"a", "%E6%B5%8B"}};
    auto request = HttpRequest::formPost(sim().url("/api/PV.ashx"));
    for (const auto& [name, value] : fields) request->addPostValue(name, value);
    CallLog log;
    log.attachAll(*request);
    request->startAsynchronous();
    ASSERT_TRUE(waitUntil([&] { return !log.calls.isEmpty(); }));

    EXPECT_EQ(log.calls, (QStringList{"delegate finished", "block finished"}));
    EXPECT_EQ(request->responseStatusCode(), 200);
    EXPECT_EQ(request->responseString(), "1");
    EXPECT_EQ(request->error(), HttpError::None);

    const QJsonArray seen = sim().requestsTo("PV.ashx");
    ASSERT_EQ(seen.size(), 1);
    const QJsonObject entry = seen.first().toObject();
    EXPECT_EQ(entry.value("method").toString(), "POST");
    EXPECT_EQ(entry.value("headers").toObject().value("Content-Type").toString(),
              "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(PortalSim::fieldNames(entry), (QStringList{"keyword", "category", "z", "a"}));
    for (const auto& [name, value] : fields)
        EXPECT_EQ(PortalSim::fieldValue(entry, name), value) << name.toStdString();
}

TEST_F(HttpRequestIt, GetSendsNoBodyAndReadsTheReply) {
    auto request = HttpRequest::get(sim().url("/api/Activity.ashx"));
    CallLog log;
    log.attachAll(*request);
    request->startAsynchronous();
    ASSERT_TRUE(waitUntil([&] { return !log.calls.isEmpty(); }));

    EXPECT_EQ(log.calls, (QStringList{"delegate finished", "block finished"}));
    EXPECT_FALSE(request->responseData().isEmpty());
    EXPECT_TRUE(request->isFinished());
    const QJsonArray seen = sim().requestsTo("Activity.ashx");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().toObject().value("method").toString(), "GET");
    EXPECT_TRUE(seen.first().toObject().value("body").toString().isEmpty());
}

// The time-out runs on the scheduler's manual clock: each attempt is let through to the sim (which holds
// its answer far longer than the test takes) and then timed out by moving the clock.
class HttpRequestTimeoutIt : public nettest::SimTest {
protected:
    void SetUp() override {
        nettest::SimTest::SetUp();
        useManualClock();
    }
    static constexpr int kTimeoutMs = 1000;
    static constexpr int kSimDelayMs = 8000;

    std::shared_ptr<HttpRequest> startReport(CallLog& log, int retries) {
        auto request = HttpRequest::formPost(sim().url("/api/PV.ashx"));
        request->addPostValue("AppId", "7");
        request->setTimeOutSeconds(kTimeoutMs / 1000.0);
        request->setNumberOfTimesToRetryOnTimeout(retries);
        log.attachAll(*request);
        request->startAsynchronous();
        return request;
    }
};

TEST_F(HttpRequestTimeoutIt, RetriesAfterTimeOutsAndSucceedsOnTheThirdAttempt) {
    sim().setFault(QJsonObject{{"path", "PV.ashx"}, {"count", 2}, {"delayMs", kSimDelayMs}});
    CallLog log;
    auto request = startReport(log, 3);

    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(waitForRequests("PV.ashx", attempt));
        platform::Scheduler::shared().advance(kTimeoutMs);
    }
    ASSERT_TRUE(waitUntil([&] { return !log.calls.isEmpty(); }));
    EXPECT_EQ(log.calls, (QStringList{"delegate finished", "block finished"}));
    EXPECT_EQ(request->retryCount(), 2);
    EXPECT_EQ(request->responseString(), "1");
    EXPECT_EQ(sim().requestsTo("PV.ashx").size(), 3);
}

TEST_F(HttpRequestTimeoutIt, GivesUpWithTimeoutAfterAllRetries) {
    sim().setFault(QJsonObject{{"path", "PV.ashx"}, {"count", 0}, {"delayMs", kSimDelayMs}});
    CallLog log;
    auto request = startReport(log, 3);

    for (int attempt = 1; attempt <= 4; ++attempt) {
        ASSERT_TRUE(waitForRequests("PV.ashx", attempt));
        // Measured from the start of each attempt: just short of it, nothing happens.
        platform::Scheduler::shared().advance(kTimeoutMs - 1);
        spinFor(50);
        EXPECT_EQ(sim().requestsTo("PV.ashx").size(), attempt);
        EXPECT_TRUE(log.calls.isEmpty());
        platform::Scheduler::shared().advance(1);
    }
    ASSERT_TRUE(waitUntil([&] { return !log.calls.isEmpty(); }));
    EXPECT_EQ(log.calls, (QStringList{"delegate failed", "block failed"}));
    EXPECT_EQ(request->error(), HttpError::Timeout);
    EXPECT_EQ(request->retryCount(), 3);
    spinFor(100);
    EXPECT_EQ(sim().requestsTo("PV.ashx").size(), 4);
}

TEST_F(HttpRequestTimeoutIt, ConnectionErrorFailsAtOnceWithoutRetry) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    auto request =
        HttpRequest::get(QUrl(QStringLiteral("http://127.0.0.1:%1/api/Activity.ashx").arg(closedPort)));
    request->setNumberOfTimesToRetryOnTimeout(3);
    CallLog log;
    log.attachAll(*request);
    request->startAsynchronous();
    // The manual clock never moves here, so only the refusal itself can end the request.
    ASSERT_TRUE(waitUntil([&] { return !log.calls.isEmpty(); }));
    EXPECT_EQ(log.calls, (QStringList{"delegate failed", "block failed"}));
    EXPECT_EQ(request->error(), HttpError::Connection);
    EXPECT_EQ(request->retryCount(), 0);
}

TEST_F(HttpRequestIt, StatusOutsideTwoHundredsTakesTheFailurePathWithTheBody) {
    sim().setFault(QJsonObject{{"path", "PV.ashx"}, {"count", 1}, {"errorStatus", 500}});
    auto request = HttpRequest::formPost(sim().url("/api/PV.ashx"));
    request->addPostValue("AppId", "7");
    CallLog log;
    log.attachAll(*request);
    request->startAsynchronous();
    ASSERT_TRUE(waitUntil([&] { return !log.calls.isEmpty(); }));

    EXPECT_EQ(log.calls, (QStringList{"delegate failed", "block failed"}));
    EXPECT_EQ(request->error(), HttpError::HttpStatus);
    EXPECT_EQ(request->responseStatusCode(), 500);
    EXPECT_FALSE(request->responseData().isEmpty());
    EXPECT_FALSE(request->responseHeader("content-type").isEmpty());
}

struct CancelCase {
    const char* what;
    int simDelayMs;       // how long the portal prepares the reply after logging the request
    bool replyArrived;    // the reply reaches the socket, unread, before the cancel
    bool clearDelegates;  // clearDelegatesAndCancel() rather than cancel()
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.what;
}

class HttpRequestCancelIt : public nettest::SimTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(HttpRequestCancelIt, NothingIsCalledAfterCancel) {
    const CancelCase& c = GetParam();
    // The delay keeps the reply back while the loop runs to see the request arrive; a reply already sent
    // must not be read before the cancel.
    sim().setFault(QJsonObject{{"path", "PV.ashx"}, {"count", 1}, {"delayMs", c.simDelayMs}});
    CallLog log;
    std::weak_ptr<HttpRequest> weak;
    {
        auto request = HttpRequest::formPost(sim().url("/api/PV.ashx"));
        request->addPostValue("AppId", "7");
        log.attachAll(*request);
        request->startAsynchronous();
        weak = request;
        ASSERT_TRUE(waitForRequests("PV.ashx", 1));
        if (c.replyArrived) QThread::msleep(c.simDelayMs + 200);
        if (c.clearDelegates) {
            request->clearDelegatesAndCancel();
        } else {
            request->cancel();
        }
        EXPECT_TRUE(request->isCancelled());
        EXPECT_EQ(request->error(), HttpError::Cancelled);
    }
    EXPECT_TRUE(weak.expired()) << "a cancelled request must not keep itself alive";
    spinFor(c.simDelayMs + 200);
    EXPECT_TRUE(log.calls.isEmpty()) << log.calls.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpRequestCancelIt,
                         ::testing::Values(CancelCase{"DelayedReplyPending", 300, false, false},
                                           CancelCase{"ReplyAlreadySent", 400, true, false},
                                           CancelCase{"DelegatesCleared", 300, false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(HttpRequestIt, CancelInsideTheDelegateStopsTheBlock) {
    auto request = HttpRequest::get(sim().url("/api/Activity.ashx"));
    CallLog log;
    log.attachAll(*request);
    log.onDelegate = [](HttpRequest& r) { r.cancel(); };
    request->startAsynchronous();
    ASSERT_TRUE(waitUntil([&] { return !log.calls.isEmpty(); }));
    spinFor(50);
    EXPECT_EQ(log.calls, QStringList{"delegate finished"});
}

TEST_F(HttpRequestIt, RequestDroppedByTheCallerStillAnswersItsBlockThenGoes) {
    bool finished = false;
    std::weak_ptr<HttpRequest> weak;
    {
        auto request = HttpRequest::get(sim().url("/api/Activity.ashx"));
        // The block may hold the request itself; it is released when the request ends.
        request->setCompletionBlock([&finished, request](HttpRequest& r) {
            finished = &r == request.get() && !r.responseData().isEmpty();
        });
        weak = request;
        request->startAsynchronous();
    }
    ASSERT_FALSE(weak.expired());
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(waitUntil([&] { return weak.expired(); }, 1000));
}

TEST_F(HttpRequestIt, FireAndForgetReachesTheServerAndReleasesItself) {
    CallLog log;
    std::weak_ptr<HttpRequest> weak;
    {
        auto request = HttpRequest::formPost(sim().url("/api/PV.ashx"));
        request->addPostValue("AppId", "9");
        log.attachAll(*request);
        weak = request;
        request->startFireAndForget();
    }
    ASSERT_TRUE(waitForRequests("PV.ashx", 1));
    EXPECT_TRUE(waitUntil([&] { return weak.expired(); }, 2000));
    EXPECT_TRUE(log.calls.isEmpty());
}

// A reply past the request's limit: the request fails with TooLarge as soon as the announced length or the
// bytes read pass it, keeps nothing of the reply, and stops reading (the server gets to send only what the
// sockets hold, not the 200 MB). A reply within the limit is read whole.
struct ReplyLimitCase {
    const char* what;
    qint64 bodyBytes;
    bool announceLength;
    qint64 limit;   // 0: the request's default
    bool fits;
};

void PrintTo(const ReplyLimitCase& c, std::ostream* os) { *os << c.what; }

class HttpRequestLimitIt : public testsupport::SandboxTest, public ::testing::WithParamInterface<ReplyLimitCase> {};

TEST_P(HttpRequestLimitIt, AReplyPastTheLimitFailsWithoutBeingRead) {
    const ReplyLimitCase& c = GetParam();
    testsupport::StreamingReplyServer server({c.bodyBytes, c.announceLength});
    ASSERT_TRUE(server.isListening());
    auto request = HttpRequest::formPost(server.url("/api/applistbyjson.ashx"));
    request->addPostValue("currentpage", "1");
    if (c.limit > 0) request->setMaxResponseBytes(c.limit);
    const qint64 limit = request->maxResponseBytes();
    EXPECT_EQ(limit, c.limit > 0 ? c.limit : platform::kDefaultMaxResponseBytes);
    CallLog log;
    log.attachAll(*request);
    request->startAsynchronous();
    ASSERT_TRUE(waitUntil([&] { return !log.calls.isEmpty(); }, 60000));
    const qint64 sentWhenTold = server.bodyBytesSent();

    if (c.fits) {
        EXPECT_EQ(log.calls, (QStringList{"delegate finished", "block finished"}));
        EXPECT_EQ(request->responseData().size(), c.bodyBytes);
        return;
    }
    EXPECT_EQ(log.calls, (QStringList{"delegate failed", "block failed"}));
    EXPECT_EQ(request->error(), HttpError::TooLarge);
    EXPECT_FALSE(request->errorString().isEmpty());
    EXPECT_TRUE(request->responseData().isEmpty());
    EXPECT_EQ(request->responseStatusCode(), 200);
    // What the server got to send before the request failed is what the sockets and Qt's reading ahead
    // took in: that grows with the machine's load (tens of MB), and a small reply fits in it whole, but it
    // stays far from the 200 MB of a request that reads on.
    if (c.bodyBytes >= 100 << 20) {
        EXPECT_LT(sentWhenTold, c.bodyBytes / 2) << "read on past the limit";
    }
    EXPECT_EQ(server.requests(), 1) << "not retried";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRequestLimitIt,
    ::testing::Values(ReplyLimitCase{"announced200MB", 200 << 20, true, 0, false},
                      ReplyLimitCase{"unannounced200MB", 200 << 20, false, 0, false},
                      ReplyLimitCase{"oneByteOverASetLimit", (1 << 20) + 1, false, 1 << 20, false},
                      ReplyLimitCase{"exactlyTheLimit", 1 << 20, false, 1 << 20, true},
                      ReplyLimitCase{"aLargeListWithinTheDefault", 3 << 20, true, 0, true}),
    [](const ::testing::TestParamInfo<ReplyLimitCase>& info) { return std::string(info.param.what); });

// A compressed reply is judged by what it decodes to, whatever its coding and whether or not it announces its
// (compressed) length, and it ends at once: past the limit as TooLarge, within it as a success with the
// body whole. The largest ones decode past Qt's own guard against compression bombs, which fails a reply it
// decodes with an error and, with a read buffer set, never finishes it.
struct CompressedReplyCase {
    const char* what;
    QByteArray coding;
    qint64 bodyBytes;  // decoded
    bool announceLength;
    qint64 limit;  // 0: the request's default
    bool fits;
};

void PrintTo(const CompressedReplyCase& c, std::ostream* os) {
    *os << c.what;
}

class HttpRequestCompressedIt : public testsupport::SandboxTest,
                                public ::testing::WithParamInterface<CompressedReplyCase> {};

TEST_P(HttpRequestCompressedIt, IsJudgedByWhatItDecodesToAndEndsAtOnce) {
    const CompressedReplyCase& c = GetParam();
    const testsupport::StreamingReplyServer::Reply reply{
        c.bodyBytes, c.announceLength, "application/json; charset=utf-8", {}, c.coding};
    testsupport::StreamingReplyServer server(reply);
    ASSERT_TRUE(server.isListening());
    ASSERT_LT(server.compressed().size(), platform::kDefaultMaxResponseBytes) << "small on the wire";
    auto request = HttpRequest::formPost(server.url("/api/applistbyjson.ashx"));
    request->addPostValue("currentpage", "1");
    if (c.limit > 0) request->setMaxResponseBytes(c.limit);
    // Far beyond the wait below: a request that waits for its time-out fails the test.
    request->setTimeOutSeconds(600);
    CallLog log;
    log.attachAll(*request);
    request->startAsynchronous();
    ASSERT_TRUE(waitUntil([&] { return !log.calls.isEmpty(); }, 60000)) << "no end before the time-out";

    EXPECT_EQ(request->responseStatusCode(), 200);
    if (c.fits) {
        EXPECT_EQ(log.calls, (QStringList{"delegate finished", "block finished"}));
        EXPECT_EQ(request->error(), HttpError::None);
        EXPECT_TRUE(request->responseData() == testsupport::StreamingReplyServer::plainBody(reply))
            << "decoded whole: " << request->responseData().size() << " bytes";
    } else {
        EXPECT_EQ(log.calls, (QStringList{"delegate failed", "block failed"}));
        EXPECT_EQ(request->error(), HttpError::TooLarge) << request->errorString().toStdString();
        EXPECT_TRUE(request->responseData().isEmpty());
    }
    spinFor(100);
    EXPECT_EQ(log.calls.size(), 2) << "one ending only";
    EXPECT_EQ(server.requests(), 1) << "not retried";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRequestCompressedIt,
    ::testing::Values(CompressedReplyCase{"gzip12MBAnnounced", "gzip", 12 << 20, true, 0, false},
                      CompressedReplyCase{"gzip12MBUnannounced", "gzip", 12 << 20, false, 0, false},
                      CompressedReplyCase{"deflate40MBAnnounced", "deflate", 40 << 20, true, 0, false},
                      CompressedReplyCase{"gzip40MBUnannounced", "gzip", 40 << 20, false, 0, false},
                      CompressedReplyCase{"gzip200MBAnnounced", "gzip", 200 << 20, true, 0, false},
                      CompressedReplyCase{"deflate200MBUnannounced", "deflate", 200 << 20, false, 0, false},
                      CompressedReplyCase{"oneByteOverASetLimit", "gzip", (1 << 20) + 1, true, 1 << 20,
                                          false},
                      CompressedReplyCase{"exactlyTheLimit", "deflate", 1 << 20, false, 1 << 20, true},
                      CompressedReplyCase{"gzip3MBAnnounced", "gzip", 3 << 20, true, 0, true},
                      CompressedReplyCase{"deflate3MBUnannounced", "deflate", 3 << 20, false, 0, true}),
    [](const ::testing::TestParamInfo<CompressedReplyCase>& info) { return std::string(info.param.what); });

// A body that does not decode as its coding says, or comes in a coding not asked for, is no answer.
class HttpRequestCodingIt : public testsupport::SandboxTest {};

TEST_F(HttpRequestCodingIt, ABodyThatDoesNotDecodeFailsWithConnection) {
    const QByteArray json = "{\"AppItems\":[]}";
    const QByteArray gzip = testsupport::StreamingReplyServer::compressedBody({0, true, {}, json, "gzip"});
    struct Case {
        const char* what;
        QByteArray coding;
        QByteArray body;
        bool ok;
    };
    const Case cases[] = {
        {"whole", "gzip", gzip, true},
        {"plain bytes called gzip", "gzip", json, false},
        {"gzip cut short", "gzip", gzip.left(gzip.size() - 6), false},
        {"a coding not asked for", "br", json, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::StreamingReplyServer server({0, true, "application/json", c.body, c.coding});
        ASSERT_TRUE(server.isListening());
        auto request = HttpRequest::get(server.url("/api/x"));
        CallLog log;
        log.attachAll(*request);
        request->startAsynchronous();
        ASSERT_TRUE(waitUntil([&] { return !log.calls.isEmpty(); }));
        if (c.ok) {
            EXPECT_EQ(log.calls, (QStringList{"delegate finished", "block finished"}));
            EXPECT_EQ(request->responseData(), json);
        } else {
            EXPECT_EQ(log.calls, (QStringList{"delegate failed", "block failed"}));
            EXPECT_EQ(request->error(), HttpError::Connection) << request->errorString().toStdString();
            EXPECT_TRUE(request->responseData().isEmpty());
        }
    }
}

}  // namespace

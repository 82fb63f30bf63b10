#include <gtest/gtest.h>
#include <QImage>
#include <QJsonObject>

#include "Platform/Core/ApplicationState.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/HttpRequest.h"
#include "Service/ApiRequests.h"
#include "Service/KVDataCacheManager.h"
#include "Service/KVNetworkActivityIndicator.h"
#include "Service/KVWebDataDownloader.h"
#include "Service/KVWebDataManager.h"
#include "support/PortalSim.h"
#include "support/StreamingReplyServer.h"
#include "support/TestSupport.h"

namespace {

class Requester : public KVWebDataManagerDelegate {
public:
    void ask(const QUrl& url, bool retry = false) {
        KVWebDataManager::sharedManager().downloadWithURL(url, this, url.path(), false, retry);
    }
    void webDataFinishWithData(const QByteArray& data, const QVariant& context, bool isCache) override {
        answers.append({context.toString(), data});
        fromCache.append(isCache);
    }
    void webDataCurrentProgress(float p) override { progress.append(p); }
    void webDataFailWithError(const QString&, const QVariant& context) override {
        failures << context.toString();
    }
    bool answered() const { return !answers.isEmpty() || !failures.isEmpty(); }

    QList<QPair<QString, QByteArray>> answers;
    QList<bool> fromCache;
    QList<float> progress;
    QStringList failures;
};

class WebDataIt : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        platform::ApplicationState::shared().reset();
    }
    int getsOf(const QString& path) const {
        int n = 0;
        for (const auto& v : sim.requestLog()) {
            const QJsonObject e = v.toObject();
            if (e["method"].toString() == "GET" && e["path"].toString() == path) ++n;
        }
        return n;
    }
    void delay(const QString& path, int ms) { sim.setFault({{"path", path}, {"delayMs", ms}, {"count", 1}}); }
    static bool indicatorOn() {
        return platform::ApplicationState::shared().isNetworkActivityIndicatorVisible();
    }

    testsupport::PortalSim sim;
};

TEST_F(WebDataIt, TwoViewsAskingOnePictureCauseOneGetAndBothGetIt) {
    const QUrl url = sim.url("/img/icon/1001.png");
    Requester a, b;
    a.ask(url);
    b.ask(url);
    ASSERT_TRUE(testsupport::waitUntil([&] { return a.answered() && b.answered(); }));
    ASSERT_EQ(a.answers.size(), 1);
    ASSERT_EQ(b.answers.size(), 1);
    EXPECT_EQ(a.answers[0].second, b.answers[0].second);
    EXPECT_FALSE(QImage::fromData(a.answers[0].second).isNull());
    EXPECT_FALSE(a.fromCache[0]);
    EXPECT_EQ(getsOf("/img/icon/1001.png"), 1);
    EXPECT_FALSE(a.progress.isEmpty());
    EXPECT_FLOAT_EQ(a.progress.last(), 1.0f);
    EXPECT_TRUE(b.progress.isEmpty());  // progress goes to the first requester only

    // Cached under the address: after a restart it comes from disk without a request.
    KVDataCacheManager::sharedManager().flushPendingWrites();
    platform::sandbox::setHomePath(home());
    Requester c;
    c.ask(url);
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.answered(); }));
    ASSERT_EQ(c.answers.size(), 1);
    EXPECT_TRUE(c.fromCache[0]);
    EXPECT_EQ(c.answers[0].second, a.answers[0].second);
    EXPECT_EQ(getsOf("/img/icon/1001.png"), 1);
}

TEST_F(WebDataIt, ARequesterThatCancelsIsNotCalledAndItsLoneDownloadStops) {
    delay("/img/icon/1002.png", 800);
    const QUrl url = sim.url("/img/icon/1002.png");
    Requester quitter, other;
    quitter.ask(url);
    other.ask(sim.url("/img/icon/1003.png"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return KVWebDataManager::sharedManager().isDownloading(url); }));
    KVWebDataManager::sharedManager().cancelForDelegate(&quitter);
    EXPECT_FALSE(KVWebDataManager::sharedManager().isDownloading(url));
    ASSERT_TRUE(testsupport::waitUntil([&] { return other.answered(); }));
    testsupport::spinFor(1000);
    EXPECT_FALSE(quitter.answered());
    EXPECT_TRUE(KVDataCacheManager::sharedManager().dataFromKey(url.toString()).isNull());
}

TEST_F(WebDataIt, TheActivityIndicatorStaysOnWhileAnyDownloadRuns) {
    delay("/img/icon/1004.png", 200);
    delay("/img/icon/1005.png", 1200);
    Requester quick, slow;
    quick.ask(sim.url("/img/icon/1004.png"));
    slow.ask(sim.url("/img/icon/1005.png"));
    ASSERT_TRUE(testsupport::waitUntil(
        [] { return KVNetworkActivityIndicator::sharedActivityIndicator().activityCount() == 2; }));
    EXPECT_TRUE(indicatorOn());
    ASSERT_TRUE(testsupport::waitUntil([&] { return quick.answered(); }));
    EXPECT_FALSE(slow.answered());
    EXPECT_TRUE(indicatorOn());  // the other download still runs
    ASSERT_TRUE(testsupport::waitUntil([&] { return slow.answered(); }));
    EXPECT_FALSE(indicatorOn());
    EXPECT_EQ(KVNetworkActivityIndicator::sharedActivityIndicator().activityCount(), 0);

    // A cancelled download counts off as well.
    delay("/img/icon/1006.png", 1000);
    Requester cancelled;
    cancelled.ask(sim.url("/img/icon/1006.png"));
    ASSERT_TRUE(testsupport::waitUntil([] { return indicatorOn(); }));
    KVWebDataManager::sharedManager().cancelForDelegate(&cancelled);
    EXPECT_FALSE(indicatorOn());
}

TEST_F(WebDataIt, AnErrorPageIsNotAPictureAndIsNotAskedForAgainUnlessRetried) {
    const QString path = "/img/icon/999999.png";  // no such app: the portal answers 404
    Requester view;
    view.ask(sim.url(path));
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.answered(); }));
    EXPECT_EQ(view.failures, QStringList{path});
    EXPECT_TRUE(view.answers.isEmpty());
    EXPECT_TRUE(KVDataCacheManager::sharedManager().dataFromKey(sim.url(path).toString()).isNull());
    EXPECT_TRUE(KVWebDataManager::sharedManager().hasFailed(sim.url(path)));

    view.ask(sim.url(path));  // ignored: no callback, no request
    testsupport::spinFor(200);
    EXPECT_EQ(view.failures.size(), 1);
    EXPECT_EQ(getsOf(path), 1);

    view.ask(sim.url(path), true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.failures.size() == 2; }));
    EXPECT_EQ(getsOf(path), 2);
}

TEST_F(WebDataIt, ARefusedConnectionFailsEveryRequester) {
    Requester a, b;
    const QUrl url("http://127.0.0.1:1/img/icon/1001.png");
    a.ask(url);
    b.ask(url);
    ASSERT_TRUE(testsupport::waitUntil([&] { return a.answered() && b.answered(); }));
    EXPECT_EQ(a.failures.size(), 1);
    EXPECT_EQ(b.failures.size(), 1);
    EXPECT_FALSE(KVWebDataManager::sharedManager().hasFailed(url));  // a network failure may be retried
    EXPECT_FALSE(indicatorOn());
}

TEST_F(WebDataIt, AnUploadPostsItsFormWithTheBoundaryItAnnounces) {
    Requester view;
    KVWebDataManager::sharedManager().uploadWithURL(
        sim.url("/api/UserInfo.ashx"), &view, {{"Content", QStringLiteral("很好")}, {"client", "iphone"}},
        QStringLiteral("upload"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.answered(); }));
    ASSERT_EQ(view.answers.size(), 1);
    EXPECT_EQ(view.answers[0].second, QByteArray("1"));
    EXPECT_FALSE(view.fromCache[0]);
    const QJsonArray log = sim.requestsTo("UserInfo.ashx");
    ASSERT_EQ(log.size(), 1);
    const QJsonObject entry = log[0].toObject();
    EXPECT_EQ(entry["method"].toString(), "POST");
    QString contentType;
    const QJsonObject headers = entry["headers"].toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare("content-type", Qt::CaseInsensitive) == 0) contentType = it.value().toString();
    }
    ASSERT_TRUE(contentType.startsWith("multipart/form-data; boundary=")) << contentType.toStdString();
    const QByteArray boundary =
        contentType.mid(QStringLiteral("multipart/form-data; boundary=").size()).toUtf8();
    EXPECT_GE(boundary.size(), 24);
    // The portal parses the parts itself; the length it was told must be that of the whole form.
    const QByteArray form = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"Content\"\r\n\r\n" +
                            QStringLiteral("很好").toUtf8() + "\r\n--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"client\"\r\n\r\niphone\r\n--" +
                            boundary + "--\r\n";
    QString contentLength;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = it.value().toString();
    }
    EXPECT_EQ(contentLength, QString::number(form.size()));
}

// A picture reply past the picture limit, announced or not: the requester is told of a failure, nothing
// is cached, and the rest of the reply is not read.
class WebDataLimitIt : public testsupport::SandboxTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WebDataLimitIt, APictureReplyPastItsLimitFailsEarly) {
    testsupport::StreamingReplyServer server({200 << 20, GetParam(), "image/png", {}});
    ASSERT_TRUE(server.isListening());
    const QUrl url = server.url("/img/icon/endless.png");
    Requester requester;
    requester.ask(url);
    ASSERT_TRUE(testsupport::waitUntil([&] { return requester.answered(); }, 60000));
    EXPECT_TRUE(requester.answers.isEmpty());
    EXPECT_EQ(requester.failures, QStringList{url.path()});
    EXPECT_FALSE(KVWebDataManager::sharedManager().isDownloading(url));
    EXPECT_TRUE(KVDataCacheManager::sharedManager().dataFromKey(KVWebDataManager::cacheKeyForURL(url)).isNull());
    // What the server got to send before the client let go is what the sockets and Qt's reading ahead
    // took in (more on a loaded machine), far from the whole reply.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.repliesEnded() == 1; }, 60000));
    EXPECT_LT(server.bodyBytesSent(), server.bodySize() / 2);
}

INSTANTIATE_TEST_SUITE_P(Length, WebDataLimitIt, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "announced" : "unannounced");
                         });

// Every call an exchange makes to its delegate, in order.
class ExchangeLog : public KVWebDataDownloaderDelegate {
public:
    using KVWebDataDownloaderDelegate::dataDownloader;
    void dataDownloaderDidFinish(KVWebDataDownloader&) override { calls << "finished"; }
    void dataDownloader(KVWebDataDownloader&, const QByteArray& data) override {
        calls << "data";
        received = data;
    }
    void dataDownloader(KVWebDataDownloader&, const QString&) override { calls << "failed"; }
    QStringList calls;
    QByteArray received;
};

// The reply to an upload is a portal reply like any other: past the limit (announced, pushed past by its
// last bytes, or decoding past it) the exchange fails once and tells nothing more; a compressed reply within
// it arrives decoded. None waits for a time-out.
struct UploadReplyCase {
    const char* what;
    qint64 bodyBytes;  // decoded
    bool announceLength;
    QByteArray coding;
    bool fits;
};

void PrintTo(const UploadReplyCase& c, std::ostream* os) {
    *os << c.what;
}

class UploadReplyIt : public testsupport::SandboxTest,
                      public ::testing::WithParamInterface<UploadReplyCase> {};

TEST_P(UploadReplyIt, EndsOnceAsItsDecodedSizeSays) {
    const UploadReplyCase& c = GetParam();
    const testsupport::StreamingReplyServer::Reply reply{
        c.bodyBytes, c.announceLength, "application/json", {}, c.coding};
    testsupport::StreamingReplyServer server(reply);
    ASSERT_TRUE(server.isListening());
    ExchangeLog log;
    auto upload = KVWebDataDownloader::uploadWithURL(
        server.url("/api/UserInfo.ashx"), &log, {{"Content", QStringLiteral("很好")}, {"client", "iphone"}});
    upload->start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !log.calls.isEmpty(); }, 60000));
    testsupport::spinFor(200);
    if (c.fits) {
        EXPECT_EQ(log.calls, (QStringList{"finished", "data"}));
        EXPECT_TRUE(log.received == testsupport::StreamingReplyServer::plainBody(reply))
            << log.received.size() << " bytes";
    } else {
        EXPECT_EQ(log.calls, QStringList{"failed"}) << "nothing after the refusal";
    }
    EXPECT_FALSE(upload->isActivate());
    EXPECT_EQ(KVNetworkActivityIndicator::sharedActivityIndicator().activityCount(), 0) << "stopped once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadReplyIt,
    ::testing::Values(
        UploadReplyCase{"announcedPastTheLimit", 200 << 20, true, {}, false},
        UploadReplyCase{
            "lastBytesPushPastTheLimit", platform::kDefaultMaxResponseBytes + 1, false, {}, false},
        UploadReplyCase{"exactlyTheLimit", platform::kDefaultMaxResponseBytes, false, {}, true},
        UploadReplyCase{"gzip12MB", 12 << 20, true, "gzip", false},
        UploadReplyCase{"deflate200MBUnannounced", 200 << 20, false, "deflate", false},
        UploadReplyCase{"gzip1MB", 1 << 20, true, "gzip", true}),
    [](const ::testing::TestParamInfo<UploadReplyCase>& info) { return std::string(info.param.what); });

}  // namespace

// The sharing client's posts: what reaches the service, and how its answers come back.
#include <gtest/gtest.h>

#include <optional>

#include "Platform/Services/Ui/ShareClient.h"
#include "StandinTestSupport.h"
#include "support/HostileCorpus.h"
#include "support/PortalSim.h"
#include "support/StreamingReplyServer.h"

namespace {

using platform::services::ShareClient;
using platform::services::ShareResponse;
using testsupport::PortalSim;
using testsupport::waitUntil;

class ShareClientPostTest : public standintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        client().reset();
        client().registerApp(QStringLiteral("0123456789a"));
        client().connectSinaWeibo(QStringLiteral("sina-key"), QStringLiteral("secret"), QStringLiteral("http://h/sina"));
        client().connectTencentWeibo(QStringLiteral("qq-key"), QStringLiteral("secret"), QStringLiteral("http://h/qq"));
    }
    void TearDown() override {
        client().cancelAuthorize(ShareClient::SinaWeibo);
        client().cancelAuthorize(ShareClient::TencentWeibo);
        client().reset();
        WindowTest::TearDown();
    }
    static ShareClient& client() { return ShareClient::shared(); }

    void authorise(int service) {
        std::optional<int> state;
        client().authorize(service, [&](int s) { state = s; });
        ASSERT_TRUE(tapAlertButton(client().consentPanel(), 1));
        ASSERT_TRUE(waitUntil([&] { return state.has_value(); }));
        ASSERT_EQ(*state, ShareClient::AuthorizeSuccess);
    }

    static std::optional<ShareResponse> share(const platform::services::ShareContent& content, int service) {
        std::optional<ShareResponse> answer;
        client().shareContent(content, service, [&](const ShareResponse& r) { answer = r; });
        waitUntil([&] { return answer.has_value(); }, 8000);
        return answer;
    }
};

TEST_F(ShareClientPostTest, AnAuthorisedServiceGetsTextPictureAndLink) {
    PortalSim sim;
    ASSERT_TRUE(sim.isRunning());
    authorise(ShareClient::TencentWeibo);

    const auto content = ShareClient::content(QStringLiteral("好游戏 http://w/apps/-1.html"), QString(),
                                              QStringLiteral("http://w/img/shot/1_1.png"), QString(),
                                              QStringLiteral("http://w/apps/-1.html"));
    const auto answer = share(content, ShareClient::TencentWeibo);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->state, ShareClient::ShareSuccess);
    EXPECT_EQ(answer->errorCode, 0);

    const QJsonArray log = sim.requestLog();
    ASSERT_EQ(log.size(), 1);
    const QJsonObject post = log.first().toObject();
    EXPECT_EQ(post.value("path").toString(), QStringLiteral("/share/tencent"));
    EXPECT_EQ(PortalSim::fieldValue(post, "appkey"), QStringLiteral("qq-key"));
    EXPECT_EQ(PortalSim::fieldValue(post, "status"), content.content);
    EXPECT_EQ(PortalSim::fieldValue(post, "pic"), content.image);
    EXPECT_EQ(PortalSim::fieldValue(post, "url"), content.url);
    EXPECT_EQ(PortalSim::fieldValue(post, "type"), QStringLiteral("0"));

    // Without a picture nothing names one.
    sim.clearLog();
    ASSERT_TRUE(share(ShareClient::content(QStringLiteral("只有文字"), QString(), QString()), ShareClient::TencentWeibo));
    ASSERT_EQ(sim.requestLog().size(), 1);
    EXPECT_TRUE(PortalSim::fieldValue(sim.requestLog().first().toObject(), "pic").isNull());
}

TEST_F(ShareClientPostTest, RefusalsAndUnreachableServicesFailWithACode) {
    PortalSim sim;
    ASSERT_TRUE(sim.isRunning());

    // Not authorised: nothing is sent.
    auto answer = share(ShareClient::content(QStringLiteral("x"), QString(), QString()), ShareClient::SinaWeibo);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->state, ShareClient::ShareFail);
    EXPECT_EQ(answer->errorCode, -1);
    EXPECT_TRUE(sim.requestLog().isEmpty());

    authorise(ShareClient::SinaWeibo);
    // The service refuses an empty text with its own code.
    answer = share(ShareClient::content(QString(), QString(), QString()), ShareClient::SinaWeibo);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->state, ShareClient::ShareFail);
    EXPECT_EQ(answer->errorCode, 10008);

    // An error page answers with its status.
    sim.setFault({{"path", "/share/sina"}, {"errorStatus", 503}, {"count", 1}});
    answer = share(ShareClient::content(QStringLiteral("x"), QString(), QString()), ShareClient::SinaWeibo);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->state, ShareClient::ShareFail);
    EXPECT_EQ(answer->errorCode, 503);

    // Nothing listening: failure without a service code.
    client().setShareAddress(ShareClient::SinaWeibo, QUrl(QStringLiteral("http://127.0.0.1:1/share/sina")));
    answer = share(ShareClient::content(QStringLiteral("x"), QString(), QString()), ShareClient::SinaWeibo);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->state, ShareClient::ShareFail);
    EXPECT_EQ(answer->errorCode, -1);
}

// Only the answer of a post the service took is a share; a 2xx of any other shape is a failure.
TEST_F(ShareClientPostTest, TwoHundredRepliesOfAnotherShapeAreFailures) {
    authorise(ShareClient::SinaWeibo);
    const QStringList replies = testsupport::hostile::names(QStringLiteral("share-reply-"));
    ASSERT_EQ(replies.size(), 6);
    for (const QString& name : replies) {
        SCOPED_TRACE(name.toStdString());
        // A proxy's or a login page's answer, not the service's.
        testsupport::StreamingReplyServer server(
            {0, true, name.endsWith(QLatin1String(".html")) ? "text/html" : "application/json",
             testsupport::hostile::read(name)});
        client().setShareAddress(ShareClient::SinaWeibo, server.url(QStringLiteral("/share/sina")));
        const auto answer = share(ShareClient::content(QStringLiteral("x"), QString(), QString()), ShareClient::SinaWeibo);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(server.requests(), 1);
        EXPECT_EQ(answer->state, ShareClient::ShareFail);
        EXPECT_EQ(answer->errorCode, -1);
    }

    // The service's own answer still counts, through the same server.
    testsupport::StreamingReplyServer taken({0, true, "application/json", R"({"id": 4711, "text": "x"})"});
    client().setShareAddress(ShareClient::SinaWeibo, taken.url(QStringLiteral("/share/sina")));
    const auto answer = share(ShareClient::content(QStringLiteral("x"), QString(), QString()), ShareClient::SinaWeibo);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->state, ShareClient::ShareSuccess);
}

}  // namespace

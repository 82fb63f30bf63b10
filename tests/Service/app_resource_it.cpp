#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Model/AppInfoLite.h"
#include "Platform/Net/HttpRequest.h"
#include "Service/AppResource.h"
#include "Service/RequestTestSupport.h"
#include "support/PortalSim.h"
#include "support/StreamingReplyServer.h"
#include "support/TestSupport.h"

namespace {

using servicetest::ScopedEnv;
using testsupport::PortalSim;
using testsupport::waitUntil;

const QString kList = QStringLiteral("applistbyjson.ashx");
const QString kRank = QStringLiteral("RankListByJson.ashx");

class RecordingDelegate : public AppResourceDelegate {
public:
    void asyncGetDataComplete(AppResource& resource) override {
        ++completions;
        requestingWhenTold = resource.isRequesting();
        ids = idsOf(resource);
        if (onComplete) onComplete(resource);
    }
    bool respondsToAsyncGetDataError() const override { return respondsToError; }
    void asyncGetDataError(AppResource& resource) override {
        ++errors;
        requestingWhenTold = resource.isRequesting();
        ids = idsOf(resource);
    }

    static QList<int> idsOf(const AppResource& resource) {
        QList<int> out;
        for (const auto& app : resource.appList()) out << app->ID;
        return out;
    }

    int completions = 0;
    int errors = 0;
    bool requestingWhenTold = false;
    bool respondsToError = true;
    QList<int> ids;
    std::function<void(AppResource&)> onComplete;
};

QList<int> idsOfItems(const QJsonValue& items) {
    QList<int> out;
    for (const QJsonValue& item : items.toArray()) out << item.toObject().value("ID").toInt();
    return out;
}

class AppResourceAgainstPortal : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        ASSERT_TRUE(sim_.isRunning());
        resource_ = std::make_unique<AppResource>();
        resource_->setDelegate(&delegate_);
    }
    void TearDown() override {
        resource_.reset();
        SandboxTest::TearDown();
    }
    bool waitForAnswers(int count) {
        return waitUntil([&] { return delegate_.completions + delegate_.errors >= count; }, 10000);
    }

    ScopedEnv phone_{"YOQUEL_DEVICE_IDIOM", "phone"};
    PortalSim sim_;
    RecordingDelegate delegate_;
    std::unique_ptr<AppResource> resource_;
};

TEST_F(AppResourceAgainstPortal, ListRequestEscapesFreeTextFiltersOnceBeforeTheFormEncoding) {
    resource_->keyword = QStringLiteral("游戏&A b");
    resource_->company = QStringLiteral("Yo&Co");
    resource_->order = QStringLiteral("hot");
    resource_->asyncGetDataForAppList(1);
    ASSERT_TRUE(resource_->requestForm());

    // category, tag and isnetgame are absent: sent as empty values, never left out.
    const QByteArray expectedBody =
        "ishd=1&platform=iphone&category=&tag="
        "&keyword=%25E6%25B8%25B8%25E6%2588%258F%2526A%2520b"
        "&company=Yo%26Co&order=hot&isnetgame=&currentpage=1&pagesize=10";
    EXPECT_EQ(platform::HttpRequest::encodeForm(resource_->requestForm()->postValues()), expectedBody);
    EXPECT_EQ(resource_->requestForm()->timeOutSeconds(), 30.0);
    EXPECT_EQ(resource_->requestForm()->numberOfTimesToRetryOnTimeout(), 3);

    ASSERT_TRUE(waitForAnswers(1));
    const QJsonArray log = sim_.requestsTo(kList);
    ASSERT_EQ(log.size(), 1);
    const QJsonObject entry = log.first().toObject();
    EXPECT_EQ(entry.value("method").toString(), "POST");
    EXPECT_EQ(entry.value("path").toString(), "/api/applistbyjson.ashx");
    EXPECT_EQ(entry.value("body").toString().toUtf8(), expectedBody);
    EXPECT_EQ(PortalSim::fieldNames(entry), QStringList({"ishd", "platform", "category", "tag", "keyword",
                                                          "company", "order", "isnetgame", "currentpage",
                                                          "pagesize"}));
    EXPECT_EQ(PortalSim::fieldValue(entry, "keyword"), "%E6%B8%B8%E6%88%8F%26A%20b");
    EXPECT_EQ(PortalSim::fieldValue(entry, "company"), "Yo&Co");
    EXPECT_FALSE(PortalSim::fieldValue(entry, "category").isNull());
    EXPECT_TRUE(PortalSim::fieldValue(entry, "category").isEmpty());
}

TEST_F(AppResourceAgainstPortal, RankRequestSendsItsFieldsInOrderAndParsesTheReply) {
    resource_->appType = QStringLiteral("games");
    resource_->dateType = QStringLiteral("week");
    resource_->asyncGetDataForRank(10);
    EXPECT_TRUE(resource_->isRequesting());
    ASSERT_TRUE(waitForAnswers(1));

    const QJsonArray log = sim_.requestsTo(kRank);
    ASSERT_EQ(log.size(), 1);
    const QJsonObject entry = log.first().toObject();
    EXPECT_EQ(PortalSim::fieldNames(entry), QStringList({"ishd", "platform", "apptype", "datetype", "currentlimit"}));
    EXPECT_EQ(PortalSim::fieldValue(entry, "ishd"), "1");
    EXPECT_EQ(PortalSim::fieldValue(entry, "platform"), "iphone");
    EXPECT_EQ(PortalSim::fieldValue(entry, "apptype"), "games");
    EXPECT_EQ(PortalSim::fieldValue(entry, "datetype"), "week");
    EXPECT_EQ(PortalSim::fieldValue(entry, "currentlimit"), "10");

    EXPECT_EQ(delegate_.completions, 1);
    EXPECT_TRUE(delegate_.requestingWhenTold);
    EXPECT_FALSE(resource_->isRequesting());
    EXPECT_FALSE(resource_->requestForm());
    ASSERT_TRUE(resource_->jsonData().isArray());
    EXPECT_FALSE(delegate_.ids.isEmpty());
    EXPECT_EQ(delegate_.ids, idsOfItems(resource_->jsonData()));
}

TEST_F(AppResourceAgainstPortal, SaveNetworkBandDoesNotChangeTheListQuality) {
    servicetest::ScopedSaveNetworkBand band(true);
    resource_->asyncGetDataForAppList(1);
    EXPECT_EQ(resource_->requestForm()->postValues().first(), qMakePair(QStringLiteral("ishd"), QStringLiteral("1")));
    resource_->lowQualityPic = true;
    resource_->asyncGetDataForRank(0);
    EXPECT_EQ(resource_->requestForm()->postValues().first(), qMakePair(QStringLiteral("ishd"), QStringLiteral("0")));
    resource_->cancel();
}

TEST_F(AppResourceAgainstPortal, AppItemsReplyAndBeyondTheLastPage) {
    resource_->asyncGetDataForAppList(1);
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_TRUE(resource_->jsonData().isArray());
    EXPECT_EQ(delegate_.ids.size(), 10);
    EXPECT_EQ(delegate_.ids, idsOfItems(resource_->jsonData()));

    resource_->asyncGetDataForAppList(100000);
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(delegate_.completions, 2);
    EXPECT_EQ(delegate_.errors, 0);
    EXPECT_TRUE(resource_->appList().isEmpty());
    ASSERT_TRUE(resource_->jsonData().isArray());
    EXPECT_TRUE(resource_->jsonData().toArray().isEmpty());
}

TEST_F(AppResourceAgainstPortal, BodyThatIsNotJsonCompletesWithAnEmptyList) {
    resource_->asyncGetDataForAppList(1);
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_FALSE(resource_->appList().isEmpty());

    sim_.setFault({{"path", kList}, {"count", 1}, {"malformedBody", true}});
    resource_->asyncGetDataForAppList(1);
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(delegate_.completions, 2);
    EXPECT_EQ(delegate_.errors, 0);
    EXPECT_TRUE(resource_->appList().isEmpty());
    EXPECT_TRUE(resource_->jsonData().isUndefined());
    EXPECT_FALSE(resource_->isRequesting());
}

TEST_F(AppResourceAgainstPortal, ErrorPageIsAFailureNeverABody) {
    resource_->asyncGetDataForAppList(1);
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_FALSE(resource_->appList().isEmpty());

    sim_.setFault({{"path", kList}, {"count", 1}, {"errorStatus", 500}});
    resource_->asyncGetDataForAppList(2);
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(delegate_.completions, 1);
    EXPECT_EQ(delegate_.errors, 1);
    EXPECT_FALSE(delegate_.requestingWhenTold);
    EXPECT_TRUE(delegate_.ids.isEmpty());
    EXPECT_TRUE(resource_->appList().isEmpty());
    EXPECT_FALSE(resource_->isRequesting());
    EXPECT_FALSE(resource_->requestForm());
}

TEST_F(AppResourceAgainstPortal, FailureReachesOnlyADelegateThatRespondsToIt) {
    delegate_.respondsToError = false;
    sim_.setFault({{"path", kRank}, {"count", 1}, {"errorStatus", 503}});
    resource_->asyncGetDataForRank(0);
    ASSERT_TRUE(waitUntil([&] { return !resource_->isRequesting(); }, 10000));
    testsupport::spinFor(50);
    EXPECT_EQ(delegate_.completions, 0);
    EXPECT_EQ(delegate_.errors, 0);
}

TEST_F(AppResourceAgainstPortal, NewPageCancelsTheRunningOne) {
    // Page 2 as the portal lists it, to know which reply arrived.
    resource_->asyncGetDataForAppList(2);
    ASSERT_TRUE(waitForAnswers(1));
    const QList<int> pageTwo = delegate_.ids;
    delegate_.completions = 0;

    sim_.setFault({{"path", kList}, {"count", 1}, {"delayMs", 600}});
    resource_->asyncGetDataForAppList(1);
    ASSERT_TRUE(waitUntil([&] { return sim_.requestsTo(kList).size() == 2; }));
    resource_->asyncGetDataForAppList(2);
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(delegate_.ids, pageTwo);

    testsupport::spinFor(900);   // past the held reply of page 1
    EXPECT_EQ(delegate_.completions, 1);
    EXPECT_EQ(delegate_.errors, 0);
    EXPECT_EQ(RecordingDelegate::idsOf(*resource_), pageTwo);
    EXPECT_FALSE(resource_->isRequesting());
}

TEST_F(AppResourceAgainstPortal, RequestStartedInsideTheCompletionKeepsRunning) {
    QList<int> firstIds;
    delegate_.onComplete = [&](AppResource& resource) {
        if (delegate_.completions != 1) return;
        firstIds = delegate_.ids;
        resource.asyncGetDataForAppList(2);
    };
    resource_->asyncGetDataForAppList(1);
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_TRUE(resource_->isRequesting());
    ASSERT_TRUE(resource_->requestForm());
    EXPECT_TRUE(resource_->requestForm()->isExecuting());

    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(delegate_.completions, 2);
    EXPECT_FALSE(delegate_.ids.isEmpty());
    EXPECT_NE(delegate_.ids, firstIds);
    EXPECT_FALSE(resource_->isRequesting());
    EXPECT_EQ(sim_.requestsTo(kList).size(), 2);
}

TEST_F(AppResourceAgainstPortal, CancelAndDestructionSilenceTheRequest) {
    sim_.setFault({{"path", kList}, {"count", 2}, {"delayMs", 300}});
    resource_->asyncGetDataForAppList(1);
    resource_->cancel();
    EXPECT_FALSE(resource_->isRequesting());
    EXPECT_FALSE(resource_->requestForm());

    resource_->asyncGetDataForAppList(1);
    ASSERT_TRUE(waitUntil([&] { return sim_.requestsTo(kList).size() == 2; }));
    resource_.reset();
    testsupport::spinFor(600);
    EXPECT_EQ(delegate_.completions, 0);
    EXPECT_EQ(delegate_.errors, 0);
}

TEST_F(AppResourceAgainstPortal, DelegateMayDestroyTheResourceWhenTold) {
    delegate_.onComplete = [&](AppResource&) { resource_.reset(); };
    resource_->asyncGetDataForAppList(1);
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_FALSE(resource_);
}

// The portal stand-in answers these lists with AppItems; a bare array is read the same way.
TEST(AppResourceReplyForms, BareArrayIsReadLikeAppItems) {
    servicetest::FixedReplyServer server(
        R"([{"ID":7,"Name":"甲","Size":12.5},{"ID":9,"Name":"乙"}])");
    ASSERT_TRUE(server.isListening());
    ScopedEnv host("YOQUEL_API_HOST", server.host());

    RecordingDelegate delegate;
    AppResource resource;
    resource.setDelegate(&delegate);
    resource.asyncGetDataForAppList(1);
    ASSERT_TRUE(waitUntil([&] { return delegate.completions + delegate.errors > 0; }, 10000));
    EXPECT_EQ(delegate.completions, 1);
    EXPECT_EQ(delegate.ids, QList<int>({7, 9}));
    ASSERT_EQ(resource.appList().size(), 2);
    EXPECT_EQ(resource.appList().first()->name, "甲");
    EXPECT_EQ(resource.jsonData().toArray().size(), 2);
}

// A list reply of 200 MB is not read, let alone parsed: the list is told of an error, and no app of it is
// made.
TEST(AppResourceReplyForms, AnEndlessListReplyIsAnErrorAndNotParsed) {
    testsupport::StreamingReplyServer server({200 << 20, false});
    ASSERT_TRUE(server.isListening());
    ScopedEnv host("YOQUEL_API_HOST", server.hostAndPort().toLatin1());

    RecordingDelegate delegate;
    AppResource resource;
    resource.setDelegate(&delegate);
    resource.asyncGetDataForAppList(1);
    ASSERT_TRUE(waitUntil([&] { return delegate.completions + delegate.errors > 0; }, 60000));
    const qint64 sentWhenTold = server.bodyBytesSent();
    EXPECT_EQ(delegate.errors, 1);
    EXPECT_EQ(delegate.completions, 0);
    EXPECT_FALSE(resource.isRequesting());
    EXPECT_TRUE(resource.appList().isEmpty());
    // The server got to send what the sockets and Qt's reading ahead took in before the error (more on a
    // loaded machine), far from the whole reply.
    EXPECT_LT(sentWhenTold, server.bodySize() / 2);
}

}  // namespace

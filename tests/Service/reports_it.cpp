#include <gtest/gtest.h>
#include <QJsonObject>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>

#include "Model/AppInfoParser.h"
#include "Model/XmlDocument.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/HttpRequest.h"
#include "Service/ApiRequests.h"
#include "Service/AppGlobal.h"
#include "Service/AppSetting.h"
#include "Service/SharedFunctions.h"
#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace {

using Fields = QList<QPair<QString, QString>>;
using testsupport::PortalSim;

Fields fieldsOf(const QJsonObject& entry) {
    Fields out;
    for (const QString& name : PortalSim::fieldNames(entry))
        out.append({name, PortalSim::fieldValue(entry, name)});
    return out;
}

struct ActivityRow {
    QString title, shortDesc, description, thumb, url, code;
    int joined = 0, status = 0;
    bool hasBegin = false, hasEnd = false;
    double begin = 0, end = 0;
};

std::map<int, ActivityRow> activityRows() {
    std::map<int, ActivityRow> rows;
    SQLite::Database db(appDatabasePath().toStdString());
    SQLite::Statement q(
        db,
        "SELECT ID,title,shortDesc,description,thumb,url,joined,code,beginTime,endTime,status "
        "FROM AdvertActivity");
    while (q.executeStep()) {
        ActivityRow r;
        auto text = [&](int i) { return QString::fromStdString(q.getColumn(i).getString()); };
        r.title = text(1);
        r.shortDesc = text(2);
        r.description = text(3);
        r.thumb = text(4);
        r.url = text(5);
        r.joined = q.getColumn(6).getInt();
        r.code = text(7);
        r.hasBegin = !q.getColumn(8).isNull();
        r.begin = q.getColumn(8).getDouble();
        r.hasEnd = !q.getColumn(9).isNull();
        r.end = q.getColumn(9).getDouble();
        r.status = q.getColumn(10).getInt();
        rows[q.getColumn(0).getInt()] = r;
    }
    return rows;
}

class Upgrade : public platform::HttpRequestDelegate {
public:
    void requestFinished(platform::HttpRequest& r) override {
        body = r.responseData();
        finished = true;
    }
    void requestFailed(platform::HttpRequest&) override { failed = true; }
    QByteArray body;
    bool finished = false;
    bool failed = false;
};

class ReportsIt : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        AppGlobal::initAppEnvironment();
    }
    QJsonObject waitForOne(const QString& endpoint) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return !sim.requestsTo(endpoint).isEmpty(); }));
        const QJsonArray log = sim.requestsTo(endpoint);
        EXPECT_EQ(log.size(), 1);
        return log.isEmpty() ? QJsonObject() : log[0].toObject();
    }
    void fetchActivities() {
        const auto before = sim.requestsTo("Activity.ashx").size();
        AppGlobal::getActivities();
        ASSERT_TRUE(testsupport::waitUntil([&] { return sim.requestsTo("Activity.ashx").size() > before; }));
        ASSERT_TRUE(testsupport::waitUntil([] { return !AppGlobal::isFetchingActivities(); }));
    }

    PortalSim sim;
};

TEST_F(ReportsIt, EveryReportSendsItsFieldsInOrder) {
    const QString id = deviceUniqueIdentifier();
    const QString partner = "EG_WGZHQH_5351";
    const QString client = "iphone";

    AppGlobal::getUserInfo();
    const QJsonObject user = waitForOne("UserInfo.ashx");
    EXPECT_EQ(user["method"].toString(), "POST");
    EXPECT_EQ(fieldsOf(user), (Fields{{"p_Platform", "iPhone 5"},  // the stand-in device is an iPhone5,2
                                      {"p_SystemVersion", platform::device::systemVersion()},
                                      {"p_Model", platform::device::model()},
                                      {"p_UniqueIdentifier", id},
                                      {"p_Name", platform::build::deviceName()},
                                      {"p_PlatformName", platform::device::model()},
                                      {"p_Client", "YQ_IPHONE " + platform::build::bundleVersion()},
                                      {"p_Partners", partner},
                                      {"client", client}}));
    // The name sent is the neutral build setting, never the account of whoever runs the client.
    EXPECT_NE(PortalSim::fieldValue(user, "p_Name"), qEnvironmentVariable("USER"));

    AppGlobal::sendPV(1001);
    EXPECT_EQ(
        fieldsOf(waitForOne("PV.ashx")),
        (Fields{{"p_UniqueIdentifier", id}, {"AppId", "1001"}, {"client", client}, {"p_Partners", partner}}));

    AppGlobal::sendDownloadCount(1002, "http://cdn.example/1002.ipa");
    const QJsonObject count = waitForOne("DownloadCount.ashx");
    EXPECT_EQ(fieldsOf(count), (Fields{{"AppId", "1002"},
                                       {"AddressId", ""},
                                       {"p_UniqueIdentifier", id},
                                       {"client", client},
                                       {"p_Partners", partner}}));
}

TEST_F(ReportsIt, AUsagePeriodIsSentOnlyWithARecordedStart) {
    useManualClock();
    auto& scheduler = platform::Scheduler::shared();
    AppGlobal::sendUseTime();  // no start recorded: nothing to tell
    testsupport::spinFor(300);
    EXPECT_TRUE(sim.requestsTo("TimeLog.ashx").isEmpty());

    AppGlobal::resetUseTime();
    const QDateTime start = scheduler.currentDateTime();
    scheduler.advance(95 * 1000);
    AppGlobal::sendUseTime();
    const QDateTime end = scheduler.currentDateTime();
    const auto text = [](const QDateTime& t) { return t.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"); };
    EXPECT_EQ(fieldsOf(waitForOne("TimeLog.ashx")), (Fields{{"p_UniqueIdentifier", deviceUniqueIdentifier()},
                                                            {"startTime", text(start)},
                                                            {"endTime", text(end)},
                                                            {"client", "iphone"},
                                                            {"p_Partners", "EG_WGZHQH_5351"}}));
    // The next period starts where this one ended.
    scheduler.advance(60 * 1000);
    AppGlobal::sendUseTime();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.requestsTo("TimeLog.ashx").size() == 2; }));
    EXPECT_EQ(PortalSim::fieldValue(sim.requestsTo("TimeLog.ashx")[1].toObject(), "startTime"), text(end));
}

TEST_F(ReportsIt, ActivitiesReplaceTheTableAndSetTheFlag) {
    fetchActivities();
    auto rows = activityRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(AppGlobal::settingValueWithKey("HasNewsActivity"), QStringLiteral("YES"));

    // The same reply as the client read it, parsed here for the expected columns.
    auto request = platform::HttpRequest::get(apiUrlForName("Activity.ashx"));
    bool done = false;
    request->setCompletionBlock([&](platform::HttpRequest&) { done = true; });
    request->startAsynchronous();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    const XmlDocument document = XmlDocument::fromData(request->responseData());
    const auto expected = AppInfoParser::ParseAdvertActivity(document, "//root/Activity");
    ASSERT_EQ(expected.size(), 3);
    for (const auto& a : expected) {
        SCOPED_TRACE(a->ID);
        ASSERT_TRUE(rows.count(a->ID));
        const ActivityRow& r = rows[a->ID];
        EXPECT_EQ(r.title, a->title);
        EXPECT_EQ(r.shortDesc, a->shortDesc);
        EXPECT_EQ(r.description, a->description);
        EXPECT_EQ(r.thumb, a->thumb);
        EXPECT_EQ(r.url, a->url);
        EXPECT_EQ(r.code, a->code);
        EXPECT_EQ(r.joined, a->joined ? 1 : 0);
        EXPECT_EQ(r.status, a->status ? 1 : 0);
        ASSERT_TRUE(r.hasBegin && r.hasEnd);
        EXPECT_NEAR(r.begin, a->beginTime.toSecsSinceEpoch(), 2.0);
        EXPECT_NEAR(r.end, a->endTime.toSecsSinceEpoch(), 2.0);
    }

    fetchActivities();  // a second launch: one row per ID
    EXPECT_EQ(activityRows().size(), 3u);

    // No running activity: the table holds what the portal lists now, and the flag says so.
    sim.setState({{"activities", false}});
    fetchActivities();
    EXPECT_TRUE(activityRows().empty());
    EXPECT_EQ(AppGlobal::settingValueWithKey("HasNewsActivity"), QStringLiteral("NO"));
}

TEST_F(ReportsIt, AFetchThatCannotBeStoredWhollyLeavesTheTableAsItWas) {
    fetchActivities();
    ASSERT_EQ(activityRows().size(), 3u);
    {
        // The third row cannot be written: nothing of this fetch may land.
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE AdvertActivity SET title='previous'");
        db.exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON AdvertActivity WHEN NEW.ID = 3 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    fetchActivities();
    const auto rows = activityRows();
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& [id, row] : rows) EXPECT_EQ(row.title, QStringLiteral("previous")) << id;
}

TEST_F(ReportsIt, AFailedOrUnreadableFetchKeepsTheRows) {
    fetchActivities();
    ASSERT_EQ(activityRows().size(), 3u);

    sim.setFault({{"path", "Activity.ashx"}, {"errorStatus", 500}, {"count", 1}});
    fetchActivities();
    EXPECT_EQ(activityRows().size(), 3u);
    EXPECT_EQ(AppGlobal::settingValueWithKey("HasNewsActivity"), QStringLiteral("YES"));

    sim.setFault({{"path", "Activity.ashx"}, {"malformedBody", true}, {"count", 1}});
    fetchActivities();
    EXPECT_EQ(activityRows().size(), 3u);
    EXPECT_EQ(AppGlobal::settingValueWithKey("HasNewsActivity"), QStringLiteral("NO"));
}

TEST_F(ReportsIt, TheUpgradeCheckAsksWithTheCommonValues) {
    sim.setState({{"clientVersion", "9.9"}});
    Upgrade delegate;
    auto request = AppGlobal::checkAppUpgrade(&delegate);
    EXPECT_DOUBLE_EQ(request->timeOutSeconds(), 30.0);
    EXPECT_EQ(request->numberOfTimesToRetryOnTimeout(), 3);
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.finished || delegate.failed; }));
    ASSERT_TRUE(delegate.finished);
    EXPECT_EQ(
        XmlDocument::fromData(delegate.body).selectNodes("//functional/AppInfo/CurrentVersion").at(0).text(),
        QStringLiteral("9.9"));
    EXPECT_EQ(fieldsOf(waitForOne("functional.aspx")), (Fields{{"ishd", "1"}, {"platform", "iphone"}}));

    AppSetting::sharedSetting().setSaveNetworkBand(true);
    Upgrade second;
    auto again = AppGlobal::checkAppUpgrade(&second);
    ASSERT_TRUE(testsupport::waitUntil([&] { return second.finished || second.failed; }));
    EXPECT_EQ(PortalSim::fieldValue(sim.requestsTo("functional.aspx")[1].toObject(), "ishd"),
              QStringLiteral("0"));
}

}  // namespace

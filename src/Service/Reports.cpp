// Reports to the portal, the activity fetch and the self-upgrade check.

#include <QDateTime>
#include <QLoggingCategory>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <optional>

#include "Model/AppInfoParser.h"
#include "Model/XmlDocument.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/HttpRequest.h"
#include "Service/ApiRequests.h"
#include "Service/AppDatabase.h"
#include "Service/AppGlobal.h"
#include "Service/SandboxScoped.h"
#include "Service/UIDeviceHardware.h"

using platform::HttpRequest;

namespace {

Q_LOGGING_CATEGORY(lcReports, "yoquel.reports")

struct ReportsState {
    std::optional<QDateTime> useTimeStart;
    std::shared_ptr<HttpRequest> activityRequest;

    ~ReportsState() {
        if (activityRequest) activityRequest->clearDelegatesAndCancel();
    }
};

ReportsState& reportsState() {
    static auto* holder = new SandboxScoped<ReportsState>;  // outlives exit-time teardown
    return holder->get([] { return std::make_shared<ReportsState>(); });
}

QString timeText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void sendReport(const QString& endpoint, std::initializer_list<std::pair<QString, QString>> fields) {
    auto request = HttpRequest::formPost(apiUrlForName(endpoint));
    for (const auto& [name, value] : fields) request->addPostValue(name, value);
    request->startFireAndForget();
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

void bindText(SQLite::Statement& statement, int index, const QString& text) {
    if (text.isNull()) {
        statement.bind(index);
    } else {
        statement.bind(index, utf8(text));
    }
}

// Seconds since 1970; a date the reply did not give stays without a value.
void bindTime(SQLite::Statement& statement, int index, const QDateTime& time) {
    if (!time.isValid()) {
        statement.bind(index);
    } else {
        statement.bind(index, static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0);
    }
}

// The rows of one reply become the activity table, all or nothing.
void replaceActivities(const QList<std::shared_ptr<AdvertActivity>>& activities) {
    auto db = AppDatabase::open();
    if (!db) return;
    try {
        SQLite::Transaction transaction(*db);
        db->exec("DELETE FROM AdvertActivity");
        SQLite::Statement insert(
            *db,
            "replace into AdvertActivity(ID,title,shortDesc,description,thumb,url,joined,"
            "code,beginTime,endTime,status) values (?,?,?,?,?,?,?,?,?,?,?)");
        for (const auto& activity : activities) {
            if (!activity) continue;
            insert.bind(1, activity->ID);
            bindText(insert, 2, activity->title);
            bindText(insert, 3, activity->shortDesc);
            bindText(insert, 4, activity->description);
            bindText(insert, 5, activity->thumb);
            bindText(insert, 6, activity->url);
            insert.bind(7, activity->joined ? 1 : 0);
            bindText(insert, 8, activity->code);
            bindTime(insert, 9, activity->beginTime);
            bindTime(insert, 10, activity->endTime);
            insert.bind(11, activity->status ? 1 : 0);
            insert.exec();
            insert.reset();
            insert.clearBindings();
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        // The transaction rolls back: the table keeps the rows of the last good fetch.
        qCWarning(lcReports) << "activity rows not stored:" << e.what();
    }
}

}  // namespace

void AppGlobal::getUserInfo() {
    sendReport(QStringLiteral("UserInfo.ashx"),
               {{QStringLiteral("p_Platform"), UIDeviceHardware().platformString()},
                {QStringLiteral("p_SystemVersion"), platform::device::systemVersion()},
                {QStringLiteral("p_Model"), platform::device::model()},
                {QStringLiteral("p_UniqueIdentifier"), deviceUniqueIdentifier()},
                // A neutral name from the build, never the name of the person using the machine.
                {QStringLiteral("p_Name"), platform::build::deviceName()},
                {QStringLiteral("p_PlatformName"), platform::device::model()},
                {QStringLiteral("p_Client"), clientTag()},
                {QStringLiteral("p_Partners"), partnerCode()},
                {QStringLiteral("client"), QStringLiteral("iphone")}});
}

void AppGlobal::sendPV(int appId) {
    sendReport(QStringLiteral("PV.ashx"), {{QStringLiteral("p_UniqueIdentifier"), deviceUniqueIdentifier()},
                                           {QStringLiteral("AppId"), QString::number(appId)},
                                           {QStringLiteral("client"), QStringLiteral("iphone")},
                                           {QStringLiteral("p_Partners"), partnerCode()}});
}

void AppGlobal::sendDownloadCount(int appId, const QString& /*address*/) {
    sendReport(QStringLiteral("DownloadCount.ashx"),
               {{QStringLiteral("AppId"), QString::number(appId)},
                {QStringLiteral("AddressId"), QStringLiteral("")},
                {QStringLiteral("p_UniqueIdentifier"), deviceUniqueIdentifier()},
                {QStringLiteral("client"), QStringLiteral("iphone")},
                {QStringLiteral("p_Partners"), partnerCode()}});
}

void AppGlobal::resetUseTime() {
    reportsState().useTimeStart = platform::Scheduler::shared().currentDateTime();
}

void AppGlobal::sendUseTime() {
    ReportsState& state = reportsState();
    const QDateTime now = platform::Scheduler::shared().currentDateTime();
    // Without a start there is no period to tell (it would read as one since 1970).
    if (state.useTimeStart) {
        sendReport(QStringLiteral("TimeLog.ashx"),
                   {{QStringLiteral("p_UniqueIdentifier"), deviceUniqueIdentifier()},
                    {QStringLiteral("startTime"), timeText(*state.useTimeStart)},
                    {QStringLiteral("endTime"), timeText(now)},
                    {QStringLiteral("client"), QStringLiteral("iphone")},
                    {QStringLiteral("p_Partners"), partnerCode()}});
    }
    state.useTimeStart = now;
}

void AppGlobal::getActivities() {
    ReportsState& state = reportsState();
    if (state.activityRequest) state.activityRequest->clearDelegatesAndCancel();
    auto request = HttpRequest::get(apiUrlForName(QStringLiteral("Activity.ashx")));
    state.activityRequest = request;
    std::weak_ptr<HttpRequest> weak = request;
    request->setCompletionBlock([weak](HttpRequest& reply) {
        const QByteArray body = reply.responseData();
        if (!body.isEmpty()) {
            const XmlDocument document = XmlDocument::fromData(body);
            // Also rewrites HasNewsActivity, for any reply.
            const auto activities =
                AppInfoParser::ParseAdvertActivity(document, QStringLiteral("//root/Activity"));
            if (!document.isNull()) replaceActivities(activities);
        }
        ReportsState& current = reportsState();
        if (current.activityRequest == weak.lock()) current.activityRequest.reset();
    });
    request->setFailedBlock([weak](HttpRequest&) {
        ReportsState& current = reportsState();
        if (current.activityRequest == weak.lock()) current.activityRequest.reset();
    });
    request->startAsynchronous();
}

bool AppGlobal::isFetchingActivities() {
    return reportsState().activityRequest != nullptr;
}

std::shared_ptr<HttpRequest> AppGlobal::checkAppUpgrade(platform::HttpRequestDelegate* delegate) {
    auto request = HttpRequest::formPost(apiUrlForName(QStringLiteral("functional.aspx")));
    request->addPostValue(QStringLiteral("ishd"), highDefinitionFlag());
    request->addPostValue(QStringLiteral("platform"), deviceKind());
    request->setTimeOutSeconds(kLongTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kTimeOutRetries);
    request->setDelegate(delegate);
    request->startAsynchronous();
    return request;
}

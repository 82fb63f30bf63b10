#include "Service/ApiRequests.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <mutex>

#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Url.h"
#include "Platform/Core/Values.h"
#include "Service/AppSetting.h"

using platform::HttpRequest;

namespace {

const QString kDeviceUuidAccount = QStringLiteral("Device_UUID");

QUrl urlFromString(const QString& text) {
    const std::optional<QUrl> url = platform::urlWithString(text);
    return url ? *url : QUrl();
}

QString hostAddress(const QString& folder, const QString& name) {
    return QStringLiteral("http://%1/%2/%3").arg(platform::build::apiHost(), folder, name);
}

std::shared_ptr<HttpRequest> longFormRequest(const QUrl& url,
                                             std::initializer_list<std::pair<QString, QString>> fields) {
    auto request = HttpRequest::formPost(url);
    for (const auto& [name, value] : fields) request->addPostValue(name, value);
    request->setTimeOutSeconds(kLongTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kTimeOutRetries);
    return request;
}

struct HeldIdentifier {
    std::mutex mutex;
    QString value;
};

HeldIdentifier& heldIdentifier() {
    static HeldIdentifier held;
    return held;
}

}  // namespace

QString apiUrlStringForName(const QString& name) { return hostAddress(QStringLiteral("api"), name); }

QUrl apiUrlForName(const QString& name) { return urlFromString(apiUrlStringForName(name)); }

QUrl utilityUrlForName(const QString& name) {
    return urlFromString(hostAddress(QStringLiteral("Utility"), name));
}

QUrl newsApiUrlForName(const QString& name) {
    return urlFromString(hostAddress(QStringLiteral("api-news"), name));
}

QUrl greedySnakeUrlForName(const QString& name) {
    return urlFromString(hostAddress(QStringLiteral("Activity_GreedySnake"), name));
}

QUrl newsInfoUrl() {
    return urlFromString(hostAddress(QStringLiteral("API-NEWS"), QStringLiteral("NewsInfoByJson.ashx")));
}

QString partnerCode() { return platform::build::channelCode(); }

QString clientTag() {
    QString tag = platform::build::clientTagFormat();
    return tag.replace(QStringLiteral("%@"), platform::build::bundleVersion());
}

QString deviceKind() {
    return platform::device::isPadIdiom() ? QStringLiteral("ipad") : QStringLiteral("iphone");
}

QString highDefinitionFlag() {
    return AppSetting::sharedSetting().getSaveNetworkBand() ? QStringLiteral("0") : QStringLiteral("1");
}

QString stringOrEmpty(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

QString urlEncodeString(const QString& s) {
    if (s.isNull()) return {};
    // toPercentEncoding leaves exactly the unreserved characters as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

QString keychainValueForKey(const QString& account) {
    return platform::Keychain::password(platform::build::keychainService(), account).value_or(QString());
}

bool setKeychainValueForKey(const QString& value, const QString& account) {
    return platform::Keychain::setPassword(platform::build::keychainService(), account, value);
}

QString deviceUniqueIdentifier() {
    HeldIdentifier& held = heldIdentifier();
    std::lock_guard lock(held.mutex);
    if (!held.value.isEmpty()) return held.value;

    const QString stored = keychainValueForKey(kDeviceUuidAccount);
    if (!stored.isEmpty()) {
        held.value = stored;
        return held.value;
    }
    // A keychain that refuses the item still leaves this process a stable identifier.
    held.value = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    setKeychainValueForKey(held.value, kDeviceUuidAccount);
    return held.value;
}

void forgetDeviceUniqueIdentifier() {
    HeldIdentifier& held = heldIdentifier();
    std::lock_guard lock(held.mutex);
    held.value.clear();
}

bool isStatusSuccess(const QJsonValue& reply) {
    if (!reply.isObject()) return false;
    return platform::values::jsonInteger(reply.toObject().value(QLatin1String("status"))) == 1;
}

std::shared_ptr<HttpRequest> tagGroupAppsRequest(const QString& topicId, int page) {
    return longFormRequest(apiUrlForName(QStringLiteral("ResultByTagGroupRule.ashx")),
                           {{QStringLiteral("platform"), deviceKind()},
                            {QStringLiteral("ishd"), highDefinitionFlag()},
                            {QStringLiteral("id"), stringOrEmpty(topicId)},
                            {QStringLiteral("pageindex"), QString::number(page)},
                            {QStringLiteral("pagesize"), QStringLiteral("10")}});
}

std::shared_ptr<HttpRequest> albumListRequest(int category, int type, int page) {
    const quint32 random = QRandomGenerator::global()->bounded(0x7fffffffu);
    return longFormRequest(apiUrlForName(QStringLiteral("Subjectbyjson.ashx")),
                           {{QStringLiteral("platform"), deviceKind()},
                            {QStringLiteral("ishd"), highDefinitionFlag()},
                            {QStringLiteral("currentPage"), QString::number(page)},
                            {QStringLiteral("pagesize"), QStringLiteral("10")},
                            {QStringLiteral("category"), QString::number(category)},
                            {QStringLiteral("type"), QString::number(type)},
                            {QStringLiteral("version"), QStringLiteral("210")},
                            {QStringLiteral("random"), QString::number(random)}});
}

std::shared_ptr<HttpRequest> albumDetailRequest(const QString& albumId, int page) {
    return longFormRequest(apiUrlForName(QStringLiteral("SubjectDetailbyjson.ashx")),
                           {{QStringLiteral("client"), deviceKind()},
                            {QStringLiteral("ishd"), highDefinitionFlag()},
                            {QStringLiteral("pageindex"), QString::number(page)},
                            {QStringLiteral("pagesize"), QStringLiteral("10")},
                            {QStringLiteral("version"), QStringLiteral("210")},
                            {QStringLiteral("SubjectId"), stringOrEmpty(albumId)}});
}

std::shared_ptr<HttpRequest> appNewsListRequest(const QString& appId) {
    return longFormRequest(newsApiUrlForName(QStringLiteral("NewsListByJson.ashx")),
                           {{QStringLiteral("orderby"), deviceKind()},
                            {QStringLiteral("category"), QStringLiteral("600")},
                            {QStringLiteral("appid"), stringOrEmpty(appId)}});
}

std::shared_ptr<HttpRequest> companyAppsRequest(const QString& appId, int page) {
    return longFormRequest(apiUrlForName(QStringLiteral("CompanyAppsByJson.ashx")),
                           {{QStringLiteral("platform"), deviceKind()},
                            {QStringLiteral("ishd"), highDefinitionFlag()},
                            {QStringLiteral("appid"), stringOrEmpty(appId)},
                            {QStringLiteral("pageindex"), QString::number(page)},
                            {QStringLiteral("pagesize"), QStringLiteral("10")}});
}

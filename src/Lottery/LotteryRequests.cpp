/*
 * Builds unstarted portal requests for the lottery. Two private helpers make a POST or a GET with
 * the default time-out and no retry, and each public builder adds its fields. The player-related
 * payloads are compact JSON, enciphered into a single info field. The prize claim sends plain JSON
 * with an explicit content type.
 */
#include "Lottery/LotteryRequests.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "Lottery/GameResult.h"
#include "Platform/Core/BuildSettings.h"
#include "Service/ApiRequests.h"
#include "Service/Crypto.h"

namespace lottery {

namespace {

// Retries on timeout are set to 0, so a request that times out is not sent again.
std::shared_ptr<platform::HttpRequest> post(const QString& endpoint) {
    auto request = platform::HttpRequest::formPost(greedySnakeUrlForName(endpoint));
    request->setTimeOutSeconds(platform::HttpRequest::kDefaultTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(0);
    return request;
}

std::shared_ptr<platform::HttpRequest> get(const QString& endpoint) {
    auto request = platform::HttpRequest::get(greedySnakeUrlForName(endpoint));
    request->setTimeOutSeconds(platform::HttpRequest::kDefaultTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(0);
    return request;
}

// Compact JSON has no spaces or newlines, so the enciphered text stays minimal.
QString jsonText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// When encipherment gives no string, stringOrEmpty makes it "", so info is sent empty rather than
// left out.
QString enciphered(const QString& text) { return stringOrEmpty(encipheredInfoString(text)); }

// Draw and spend share this endpoint and differ only in the type field.
std::shared_ptr<platform::HttpRequest> resultRequest(const QString& type) {
    auto request = post(QStringLiteral("GetResult.ashx"));
    request->addPostValue(QStringLiteral("DeviceGUID"), deviceUniqueIdentifier());
    request->addPostValue(QStringLiteral("type"), type);
    return request;
}

}  // namespace

QString partnerCode() { return platform::build::channelCode(); }

std::shared_ptr<platform::HttpRequest> activityStatusRequest() {
    auto request = post(QStringLiteral("GetActStatus.ashx"));
    request->addPostValue(QStringLiteral("DeviceGUID"), deviceUniqueIdentifier());
    return request;
}

std::shared_ptr<platform::HttpRequest> playerInformationRequest() {
    // The query's type=0 selects the player lookup. Here info is the enciphered device identifier
    // alone, not JSON.
    auto request = post(QStringLiteral("PlayerRelate.ashx?type=0"));
    request->addPostValue(QStringLiteral("info"), enciphered(deviceUniqueIdentifier()));
    return request;
}

std::shared_ptr<platform::HttpRequest> drawRequest() { return resultRequest(QStringLiteral("0")); }

std::shared_ptr<platform::HttpRequest> spendChanceRequest() { return resultRequest(QStringLiteral("1")); }

std::shared_ptr<platform::HttpRequest> gameResultRequest(const GameResult& result) {
    // The score goes out as decimal text, for example 1000 becomes "1000", and unset times go out
    // as "". The scrambled count is not sent; only the centre checks it before committing.
    const QJsonObject info{
        {QStringLiteral("DeviceGUID"), deviceUniqueIdentifier()},
        {QStringLiteral("GameScore"), QString::number(result.score)},
        {QStringLiteral("PlayBeginTime"), result.strStartTime},
        {QStringLiteral("PlayEndTime"), result.strEndTime},
    };
    auto request = post(QStringLiteral("PlayerRelate.ashx?type=2"));
    request->addPostValue(QStringLiteral("info"), enciphered(jsonText(info)));
    return request;
}

std::shared_ptr<platform::HttpRequest> applicationRequest(const QString& name, const QString& contact) {
    const QJsonObject info{
        {QStringLiteral("DeviceGUID"), deviceUniqueIdentifier()},
        {QStringLiteral("PlayerName"), stringOrEmpty(name)},
        {QStringLiteral("PhoneNo"), stringOrEmpty(contact)},
        {QStringLiteral("QQ"), stringOrEmpty(contact)},
        {QStringLiteral("Partners"), partnerCode()},
    };
    auto request = post(QStringLiteral("PlayerRelate.ashx?type=1"));
    request->addPostValue(QStringLiteral("info"), enciphered(jsonText(info)));
    return request;
}

std::shared_ptr<platform::HttpRequest> prizeConfirmRequest(const QString& name, const QString& contact,
                                                           const QString& exchangeCode) {
    const QJsonObject info{
        {QStringLiteral("DeviceGUID"), deviceUniqueIdentifier()},
        {QStringLiteral("PlayerName"), stringOrEmpty(name)},
        {QStringLiteral("PhoneNo"), stringOrEmpty(contact)},
        {QStringLiteral("QQ"), stringOrEmpty(contact)},
        {QStringLiteral("ExchangeCode"), stringOrEmpty(exchangeCode)},
        {QStringLiteral("Partners"), partnerCode()},
    };
    auto request = post(QStringLiteral("PrizeComfirm.ashx"));
    // This is the only builder that sets Content-Type by hand, and its info is plain JSON text
    // that is not enciphered.
    request->addRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    request->addPostValue(QStringLiteral("info"), jsonText(info));
    return request;
}

std::shared_ptr<platform::HttpRequest> rankListRequest() {
    auto request = post(QStringLiteral("GetRankList.ashx"));
    // The portal is asked for the top 10 entries, passed as text.
    request->addPostValue(QStringLiteral("top"), QStringLiteral("10"));
    request->addPostValue(QStringLiteral("DeviceGUID"), deviceUniqueIdentifier());
    return request;
}

// Both GET builders add no form fields.
std::shared_ptr<platform::HttpRequest> winnersInfoRequest() { return get(QStringLiteral("GetInfo.ashx")); }

std::shared_ptr<platform::HttpRequest> prizeListRequest() { return get(QStringLiteral("GetPrizeList.ashx")); }

}  // namespace lottery

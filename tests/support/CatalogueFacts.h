#pragma once

// For tests that link the request layer: what the stand-in portal's catalogue says of one app.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "Platform/Net/HttpRequest.h"
#include "Service/ApiRequests.h"
#include "support/TestSupport.h"

namespace testsupport {

struct CatalogueApp {
    QString bundleId;
    QString version;
};

// The portal's JSON answer to a form post to one of its endpoints; absent when it does not answer.
inline std::optional<QJsonObject> catalogueAnswer(const QString& endpoint,
                                                  const QList<std::pair<QString, QString>>& fields) {
    auto request = platform::HttpRequest::formPost(apiUrlForName(endpoint));
    for (const auto& [name, value] : fields) request->addPostValue(name, value);
    QByteArray body;
    bool done = false;
    bool ok = false;
    request->setCompletionBlock([&](platform::HttpRequest& r) {
        body = r.responseData();
        ok = done = true;
    });
    request->setFailedBlock([&](platform::HttpRequest&) { done = true; });
    request->startAsynchronous();
    if (!waitUntil([&] { return done; }) || !ok) return std::nullopt;
    return QJsonDocument::fromJson(body).object();
}

// The portal's detail record of one app; absent when the portal does not answer.
inline std::optional<QJsonObject> catalogueDetail(int id) {
    return catalogueAnswer(QStringLiteral("AppInfoByJson.ashx"), {{QStringLiteral("id"), QString::number(id)}});
}

struct CatalogueHit {
    int id = 0;
    QString name;
};

// The first app a keyword search finds whose comment list is empty (the catalogue leaves some apps
// without comments); absent when the search finds none such.
inline std::optional<CatalogueHit> appWithoutComments(const QString& keyword) {
    const std::optional<QJsonObject> found = catalogueAnswer(
        QStringLiteral("applistbyjson.ashx"),
        {{QStringLiteral("keyword"), keyword}, {QStringLiteral("currentpage"), QStringLiteral("1")},
         {QStringLiteral("pagesize"), QStringLiteral("50")}});
    if (!found) return std::nullopt;
    for (const QJsonValue& item : found->value(QStringLiteral("AppItems")).toArray()) {
        const int id = item[QStringLiteral("ID")].toInt();
        const std::optional<QJsonObject> comments =
            catalogueAnswer(QStringLiteral("appcommentlistbyjson.ashx"),
                            {{QStringLiteral("ID"), QString::number(id)}, {QStringLiteral("currentpage"), QStringLiteral("1")}});
        if (comments && comments->value(QStringLiteral("CommentItems")).isArray() &&
            comments->value(QStringLiteral("CommentItems")).toArray().isEmpty())
            return CatalogueHit{id, item[QStringLiteral("Name")].toString()};
    }
    return std::nullopt;
}

// The catalogue's facts of one app, as its detail page gives them (empty when the portal does not answer).
inline CatalogueApp catalogueApp(int id) {
    const std::optional<QJsonObject> detail = catalogueDetail(id);
    EXPECT_TRUE(detail.has_value());
    if (!detail) return {};
    return {detail->value(QStringLiteral("BundleID")).toString(), detail->value(QStringLiteral("Version")).toString()};
}

}  // namespace testsupport

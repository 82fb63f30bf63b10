#pragma once

// For tests that link the request layer: what the stand-in portal's catalogue says of one app.
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "Platform/Net/HttpRequest.h"
#include "Service/ApiRequests.h"
#include "support/TestSupport.h"

namespace testsupport {

struct CatalogueApp {
    QString bundleId;
    QString version;
};

// The catalogue's facts of one app, as its detail page gives them (empty when the portal does not answer).
inline CatalogueApp catalogueApp(int id) {
    auto request = platform::HttpRequest::formPost(apiUrlForName(QStringLiteral("AppInfoByJson.ashx")));
    request->addPostValue(QStringLiteral("id"), QString::number(id));
    QByteArray body;
    bool done = false;
    request->setCompletionBlock([&](platform::HttpRequest& r) {
        body = r.responseData();
        done = true;
    });
    request->setFailedBlock([&](platform::HttpRequest&) { done = true; });
    request->startAsynchronous();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    const QJsonObject detail = QJsonDocument::fromJson(body).object();
    return {detail.value(QStringLiteral("BundleID")).toString(), detail.value(QStringLiteral("Version")).toString()};
}

}  // namespace testsupport

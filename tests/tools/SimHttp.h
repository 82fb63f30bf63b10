#pragma once
// Plain HTTP helpers and a shared fixture for the portal-sim tests: requests go through Qt's own network
// stack, as the client's do, without the client's libraries.

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace simtest {

using Fields = QList<QPair<QString, QString>>;

struct HttpResult {
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QList<QNetworkReply::RawHeaderPair> headers;
    qint64 elapsedMs = 0;

    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        }
        return {};
    }
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

// Form encoding as the client's HTTP client does it: every name and value escaped, in order.
inline QByteArray formEncode(const Fields& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// What the client does to free-text list filters before the form encoding escapes them again.
inline QString escapeOnce(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

inline HttpResult send(const QUrl& url, const QByteArray& method, const QByteArray& body = {},
                       const QList<QPair<QByteArray, QByteArray>>& headers = {}, int timeoutMs = 15000) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    QElapsedTimer timer;
    timer.start();
    QPointer<QNetworkReply> reply;
    if (method == "POST") {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        reply = manager.post(request, body);
    } else {
        reply = manager.get(request);
    }
    HttpResult result;
    result.finished = testsupport::waitUntil([&] { return !reply || reply->isFinished(); }, timeoutMs);
    result.elapsedMs = timer.elapsed();
    if (!reply) return result;
    result.error = reply->error();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return result;
}

inline HttpResult post(const QUrl& url, const Fields& fields) {
    return send(url, "POST", formEncode(fields));
}
inline HttpResult get(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
    return send(url, "GET", {}, headers);
}

// One sim for a whole suite; each test starts with no faults and an empty log.
class SimFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim_ = std::make_unique<testsupport::PortalSim>(); }
    static void TearDownTestSuite() { sim_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(sim_ && sim_->isRunning());
        sim_->clearFaults();
        sim_->clearLog();
    }

    static testsupport::PortalSim& sim() { return *sim_; }
    static HttpResult api(const QString& path, const Fields& fields) { return post(sim_->url(path), fields); }
    static QJsonDocument apiJson(const QString& path, const Fields& fields) {
        return api(path, fields).json();
    }

    static inline std::unique_ptr<testsupport::PortalSim> sim_;
};

}  // namespace simtest

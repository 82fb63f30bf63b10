#pragma once
// Plain HTTP helpers and a shared fixture for the portal-sim tests: requests go through Qt's own network
// stack, as the client's do, without the client's libraries.

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>

#include <algorithm>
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

// One GET over a socket of its own that is never sent twice: Qt's HTTP client sends a GET again when the
// server's close reaches it before it has taken in the answer, and the repeat would use up a one-request
// fault switch (or the switch the next request was meant to meet). `error` is RemoteHostClosedError when
// the connection ended before the announced length arrived.
inline HttpResult rawGet(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers = {},
                         int timeoutMs = 15000) {
    HttpResult result;
    QElapsedTimer timer;
    timer.start();
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    if (!socket.waitForConnected(timeoutMs)) return result;
    QByteArray request = "GET " + url.path(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\nHost: " +
                         url.authority().toUtf8() + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
    socket.write(request + "\r\n");
    QByteArray raw;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && socket.state() != QAbstractSocket::ConnectedState) break;
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) &&
            socket.state() != QAbstractSocket::ConnectedState) {
            break;
        }
        raw += socket.readAll();
    }
    raw += socket.readAll();
    result.elapsedMs = timer.elapsed();
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        result.error = QNetworkReply::RemoteHostClosedError;
        return result;
    }
    result.finished = true;
    const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
    result.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) result.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    result.contentType = result.header("Content-Type");
    result.body = raw.mid(headerEnd + 4);
    const QByteArray length = result.header("Content-Length");
    if (!length.isEmpty() && result.body.size() < length.toLongLong())
        result.error = QNetworkReply::RemoteHostClosedError;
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

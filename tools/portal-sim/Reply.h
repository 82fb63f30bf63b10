#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace portalsim {

struct Fault;
class ShutdownSignal;

// What an endpoint answers, before the fault switches and the Range header shape what goes on the wire.
struct Reply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    bool rangeable = false;  // answers "Range: bytes=N-" with 206 (packages)
    QList<QPair<QByteArray, QByteArray>> headers;
    // A body too large to hold (packages) writes itself: Range and the body-shaping fault switches are
    // its own business; the reply writer applies only the delay and the error page before calling it.
    std::function<void(const httplib::Request&, httplib::Response&, const Fault&, ShutdownSignal&)> writeBody;

    static Reply json(const QJsonObject& object);
    static Reply json(const QJsonArray& array);
    static Reply xml(const QByteArray& document);
    static Reply text(const QString& text);
    static Reply html(const QString& html);
    static Reply png(const QByteArray& data);
    static Reply notFound(const QString& path);
    // The kind of page an IIS/ASP.NET portal shows when a handler fails.
    static Reply errorPage(int status);
    static Reply errorPage(int status, const QString& detail);
};

}  // namespace portalsim

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace httplib {
struct Request;
}

namespace portalsim {

using FieldList = QList<QPair<QString, QString>>;

// One request as the endpoints see it: the endpoint's folder and name, and the query and form fields in the
// order they were sent, each decoded once (form rules: '+' is a blank, then percent escapes in UTF-8).
struct SimRequest {
    QString method;
    QString path;      // decoded path, e.g. /api/applistbyjson.ashx
    QString target;    // path and query as sent
    QString folder;    // first path segment ("api", "API-NEWS" ...), as sent
    QString endpoint;  // last path segment, as sent
    FieldList query;
    FieldList form;
    QList<QPair<QString, QString>> headers;
    QByteArray body;
    QString base;  // "http://" + the Host the client addressed; absolute addresses in replies use it
    QByteArray rangeHeader;

    static SimRequest fromHttp(const httplib::Request& req, const QString& fallbackHost);

    // First value of a form field, else of a query parameter; names compare without case, as the portal's
    // server does. Null when neither carries it.
    QString field(const QString& name) const;
    // A free-text filter that the client escapes once more before form encoding; undoes that escaping.
    QString filterField(const QString& name) const;
    int intField(const QString& name, int fallback) const;
};

// Form decoding of a urlencoded text, keeping order and repeated names.
FieldList parseUrlEncoded(const QByteArray& text);

}  // namespace portalsim

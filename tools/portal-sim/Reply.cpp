/*
 * Builds Reply values. Each content factory sets a content type and a body with status 200. The
 * error pages render an HTML page naming the status, its reason phrase and an escaped detail, and
 * carry that status.
 */
#include "Reply.h"

#include <QJsonDocument>

namespace portalsim {

namespace {

Reply withBody(QByteArray contentType, QByteArray body, int status = 200) {
    Reply r;
    r.status = status;
    r.contentType = std::move(contentType);
    r.body = std::move(body);
    return r;
}

// Any status not listed gets the generic phrase, so 418 renders as "418 - Error".
QString reasonPhrase(int status) {
    switch (status) {
        case 400:
            return QStringLiteral("Bad Request");
        case 403:
            return QStringLiteral("Forbidden");
        case 404:
            return QStringLiteral("Not Found");
        case 500:
            return QStringLiteral("Internal Server Error");
        case 502:
            return QStringLiteral("Bad Gateway");
        case 503:
            return QStringLiteral("Service Unavailable");
        default:
            return QStringLiteral("Error");
    }
}

}  // namespace

// JSON is written compact, with no indentation or line breaks.
Reply Reply::json(const QJsonObject& object) {
    return withBody("application/json; charset=utf-8", QJsonDocument(object).toJson(QJsonDocument::Compact));
}

Reply Reply::json(const QJsonArray& array) {
    return withBody("application/json; charset=utf-8", QJsonDocument(array).toJson(QJsonDocument::Compact));
}

Reply Reply::xml(const QByteArray& document) {
    return withBody("text/xml; charset=utf-8", document);
}

Reply Reply::text(const QString& text) {
    return withBody("text/plain; charset=utf-8", text.toUtf8());
}

Reply Reply::html(const QString& html) {
    return withBody("text/html; charset=utf-8", html.toUtf8());
}

Reply Reply::png(const QByteArray& data) {
    return withBody("image/png", data);
}

// The path goes through errorPage's escaping like any other detail.
Reply Reply::notFound(const QString& path) {
    return errorPage(404, QStringLiteral("The resource %1 is not here.").arg(path));
}

Reply Reply::errorPage(int status) {
    return errorPage(status, QStringLiteral("The resource you are looking for cannot be served right now."));
}

// After .arg(status) fills %1, the two-argument arg fills the remaining %2 and %3 in one step.
// Escaping makes a detail containing < or & show as text.
Reply Reply::errorPage(int status, const QString& detail) {
    const QString page = QStringLiteral(
                             "<!DOCTYPE html>\n<html><head><title>%1 - %2</title></head>\n"
                             "<body><div id=\"header\"><h1>Server Error</h1></div>\n"
                             "<div id=\"content\"><h2>%1 - %2.</h2>\n<h3>%3</h3></div></body></html>\n")
                             .arg(status)
                             .arg(reasonPhrase(status), detail.toHtmlEscaped());
    return withBody("text/html; charset=utf-8", page.toUtf8(), status);
}

}  // namespace portalsim

/*
 * Turns an httplib request into a SimRequest: the path's segments give the folder and endpoint,
 * and query and form fields become ordered lists, each decoded once. A form body is parsed only
 * when Content-Type is absent or urlencoded, so a JSON body stays in body alone. field() then
 * searches form fields before query parameters.
 */
#include "SimRequest.h"

#include <httplib.h>
#include <QUrl>

namespace portalsim {

namespace {

// Never null: a field sent with an empty value is present, unlike one not sent at all.
QString decodeComponent(QByteArray part) {
    // The '+' must become a blank before percent decoding, so that an escaped %2B still decodes to
    // a literal plus.
    part.replace('+', ' ');
    const QString text = QUrl::fromPercentEncoding(part);
    return text.isNull() ? QStringLiteral("") : text;
}

QString lastSegment(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString firstSegment(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A one-segment path such as /favicon.ico gives a null folder, so only a path with at least
    // two segments names a folder.
    return parts.size() > 1 ? parts.first() : QString();
}

}  // namespace

FieldList parseUrlEncoded(const QByteArray& text) {
    FieldList fields;
    if (text.isEmpty()) return fields;
    for (const QByteArray& pair : text.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0) {
            // A name with no '=' (e.g. "flag" in a=1&flag) still counts as sent, with an empty
            // value.
            fields.append({decodeComponent(pair), QStringLiteral("")});
        } else {
            fields.append({decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1))});
        }
    }
    return fields;
}

SimRequest SimRequest::fromHttp(const httplib::Request& req, const QString& fallbackHost) {
    SimRequest r;
    r.method = QString::fromStdString(req.method);
    r.path = QString::fromStdString(req.path);
    r.target = QString::fromStdString(req.target);
    r.folder = firstSegment(r.path);
    r.endpoint = lastSegment(r.path);
    const size_t q = req.target.find('?');
    if (q != std::string::npos) {
        r.query = parseUrlEncoded(QByteArray::fromStdString(req.target.substr(q + 1)));
    }
    for (const auto& [name, value] : req.headers) {
        r.headers.append({QString::fromStdString(name), QString::fromStdString(value)});
    }
    r.body = QByteArray::fromStdString(req.body);
    const std::string contentType = req.get_header_value("Content-Type");
    const bool formBody =
        contentType.empty() || contentType.find("application/x-www-form-urlencoded") != std::string::npos;
    if (formBody && !r.body.isEmpty()) r.form = parseUrlEncoded(r.body);
    QString host = QString::fromStdString(req.get_header_value("Host"));
    // With no Host header, base falls back to the bound host:port.
    if (host.isEmpty()) host = fallbackHost;
    r.base = QStringLiteral("http://") + host;
    r.rangeHeader = QByteArray::fromStdString(req.get_header_value("Range"));
    return r;
}

QString SimRequest::field(const QString& name) const {
    for (const auto& [key, value] : form) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    for (const auto& [key, value] : query) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

QString SimRequest::filterField(const QString& name) const {
    const QString once = field(name);
    // Text without '%' comes back as it is; otherwise a form value sent as %2541 first decodes to
    // %41 and here to A.
    if (!once.contains(QLatin1Char('%'))) return once;
    return QUrl::fromPercentEncoding(once.toUtf8());
}

int SimRequest::intField(const QString& name, int fallback) const {
    bool ok = false;
    // Blanks around the number are allowed, while a missing field or text such as "12a" gives the
    // fallback.
    const int value = field(name).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

}  // namespace portalsim

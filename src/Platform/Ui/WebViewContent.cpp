#include "Platform/Ui/WebViewContent.h"

namespace ui {

namespace {

// "host" or "host:port" as a URL, or invalid.
QUrl hostUrl(const QString& host) {
    QString text = host.trimmed();
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    if (text.isEmpty()) return {};
    const bool hasScheme = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const QUrl url(hasScheme ? text : QStringLiteral("http://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery() ||
        !url.userInfo().isEmpty())
        return {};
    return url;
}

int defaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : 80;
}

bool isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The host and port as a policy writes them: letters, digits, dots, dashes, one port, IPv6 brackets.
QString policySource(const QString& host) {
    const QUrl url = hostUrl(host);
    if (!url.isValid()) return {};
    const QString name = url.host(QUrl::FullyEncoded).toLower();
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char(':'))
            return {};
    }
    const bool v6 = name.contains(QLatin1Char(':'));
    QString out = v6 ? QLatin1Char('[') + name + QLatin1Char(']') : name;
    if (url.port() >= 0) out += QLatin1Char(':') + QString::number(url.port());
    return out;
}

}  // namespace

bool isAddressOnHosts(const QUrl& url, const QStringList& hosts) {
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty()) return false;
    const int port = url.port(defaultPort(url.scheme()));
    for (const QString& host : hosts) {
        const QUrl allowed = hostUrl(host);
        if (!allowed.isValid()) continue;
        if (allowed.host().compare(url.host(), Qt::CaseInsensitive) != 0) continue;
        if (allowed.port(defaultPort(url.scheme())) == port) return true;
    }
    return false;
}

bool isAddressTextOnHosts(const QString& text, const QStringList& hosts) {
    const QString address = text.trimmed();
    if (address.isEmpty()) return false;
    for (QChar c : address) {
        if (c.unicode() <= 0x20 || c == QLatin1Char('\\') || c.unicode() == 0x7f) return false;
    }
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return false;
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.userInfo().isEmpty() && isAddressOnHosts(url, hosts);
}

QString contentSecurityPolicy(const QStringList& hosts) {
    QStringList sources;
    for (const QString& host : hosts) {
        const QString source = policySource(host);
        if (source.isEmpty()) continue;
        for (const char* scheme : {"http://", "https://"}) {
            const QString s = QLatin1String(scheme) + source;
            if (!sources.contains(s)) sources << s;
        }
    }
    const QString portal = sources.join(QLatin1Char(' '));
    const QString own = portal.isEmpty() ? QStringLiteral("'self'") : QStringLiteral("'self' ") + portal;
    const QString embeds = portal.isEmpty() ? QStringLiteral("'none'") : portal;
    return QStringLiteral("default-src 'none'; img-src %1; media-src %1; style-src %1; "
                          "style-src-attr 'unsafe-inline'; object-src %2; frame-src %2; "
                          "base-uri 'none'; form-action 'none'")
        .arg(own, embeds);
}

QString contentSecurityPolicyMeta(const QStringList& hosts) {
    return QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">")
        .arg(contentSecurityPolicy(hosts));
}

}  // namespace ui

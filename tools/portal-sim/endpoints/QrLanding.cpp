// The pages a portal QR code points at: "/qr/<kind>-<app ID>-<platform>" on the web host, a page that leads
// to the app's over-the-air install link. The kinds beyond "app" misbehave for the client's tests:
//   app      one install link for the app's manifest on this host
//   storm    opens the install link again every 100 ms, for ever
//   offsite  first an install link whose manifest is on another host, then the good one
//   silent   never leads anywhere
#include <QRegularExpression>

#include "Catalogue.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

QString installLink(const QString& manifest) {
    return QStringLiteral("itms-services://?action=download-manifest&url=") +
           QString::fromLatin1(QUrl::toPercentEncoding(manifest));
}

QString page(const QString& title, const QString& script) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
               "<body><p>%1</p><script>%2</script></body></html>")
        .arg(title.toHtmlEscaped(), script);
}

QString go(const QString& link) {
    return QStringLiteral("location.href = '%1';").arg(link);
}

Reply landing(const Catalogue& catalogue, const SimRequest& r) {
    static const QRegularExpression name(QStringLiteral("^/qr/([a-z]+)-(\\d+)-([a-z]+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = name.match(r.path);
    const AppRecord* app = m.hasMatch() ? catalogue.app(m.captured(2).toInt()) : nullptr;
    if (!app) return Reply::notFound(r.path);
    const QString kind = m.captured(1).toLower();
    const QString good = installLink(r.base + QStringLiteral("/api/%1--iphone.plist").arg(app->id));
    if (kind == QLatin1String("app")) return Reply::html(page(app->name, go(good)));
    if (kind == QLatin1String("storm")) {
        return Reply::html(
            page(app->name, QStringLiteral("setInterval(function () { %1 }, 100);").arg(go(good))));
    }
    if (kind == QLatin1String("offsite")) {
        const QString evil =
            installLink(QStringLiteral("http://downloads.example.invalid/api/%1--iphone.plist").arg(app->id));
        return Reply::html(page(
            app->name, go(evil) + QStringLiteral(" setTimeout(function () { %1 }, 300);").arg(go(good))));
    }
    if (kind == QLatin1String("silent")) return Reply::html(page(app->name, QString()));
    return Reply::notFound(r.path);
}

}  // namespace

void registerQrLandingEndpoints(Router& router, const SimContext& context) {
    const Catalogue& c = context.catalogue;
    router.addPrefix(QStringLiteral("/qr/"), [&c](const SimRequest& r) { return landing(c, r); });
}

}  // namespace portalsim

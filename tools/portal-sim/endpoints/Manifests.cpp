// Install manifests for the over-the-air installer: "/api/<ID>--iphone.plist" on the web host for a
// catalogue app (naming its package under /packages/), "Upgrade.aspx" for the client's own upgrade
// (naming /client/Yoquel.ipa, a package of the client's bundle at the version functional.aspx offers).
#include <QRegularExpression>

#include "Catalogue.h"
#include "PackageBuilder.h"
#include "SimState.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr std::int64_t kClientPackageSize = 256 * 1024;
const QString kDefaultClientBundle = QStringLiteral("com.yoqnet.yoquel");

struct ManifestItem {
    QString packageUrl;
    QString bundleId;
    QString version;
    QString title;
};

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

Reply manifest(const ManifestItem& item) {
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n<key>items</key>\n<array>\n<dict>\n"
        "<key>assets</key>\n<array>\n<dict>\n<key>kind</key>\n<string>software-package</string>\n"
        "<key>url</key>\n<string>%1</string>\n</dict>\n</array>\n"
        "<key>metadata</key>\n<dict>\n<key>bundle-identifier</key>\n<string>%2</string>\n"
        "<key>bundle-version</key>\n<string>%3</string>\n<key>kind</key>\n<string>software</string>\n"
        "<key>title</key>\n<string>%4</string>\n</dict>\n</dict>\n</array>\n</dict>\n</plist>\n")
                             .arg(escaped(item.packageUrl), escaped(item.bundleId), escaped(item.version),
                                  escaped(item.title));
    Reply reply = Reply::xml(text.toUtf8());
    reply.contentType = "text/xml; charset=utf-8";
    return reply;
}

QString clientBundle(const SimState& state) {
    const QString bundle = state.text(QStringLiteral("clientBundleId"));
    return bundle.isEmpty() ? kDefaultClientBundle : bundle;
}

Reply appManifest(const Catalogue& catalogue, const SimRequest& r) {
    static const QRegularExpression name(QStringLiteral("^/api/(\\d+)--iphone\\.plist$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = name.match(r.path);
    const AppRecord* app = m.hasMatch() ? catalogue.app(m.captured(1).toInt()) : nullptr;
    if (!app) return Reply::notFound(r.path);
    return manifest({r.base + QStringLiteral("/packages/%1.ipa").arg(app->id), app->bundleId, app->version, app->name});
}

Reply upgradeManifest(const SimContext& context, const SimRequest& r) {
    return manifest({r.base + QStringLiteral("/client/Yoquel.ipa"), clientBundle(context.state),
                     context.state.text(QStringLiteral("clientVersion")), QStringLiteral("Yoquel游戏中心")});
}

Reply clientPackage(const SimContext& context, const SimRequest& r) {
    if (r.path.compare(QLatin1String("/client/Yoquel.ipa"), Qt::CaseInsensitive) != 0) return Reply::notFound(r.path);
    PackageShape shape;
    shape.bundleId = clientBundle(context.state);
    shape.version = context.state.text(QStringLiteral("clientVersion"));
    shape.displayName = QStringLiteral("Yoquel游戏中心");
    shape.englishName = QStringLiteral("Yoquel");
    shape.seed = mixSeed(context.catalogue.seed(), 0x59514c);
    shape.size = kClientPackageSize;
    const std::shared_ptr<const Package> package = Package::build(shape);
    QByteArray body(static_cast<qsizetype>(package->size()), '\0');
    package->read(0, body.data(), package->size());
    Reply reply;
    reply.contentType = "application/iphone";
    reply.body = body;
    return reply;
}

}  // namespace

void registerManifestEndpoints(Router& router, const SimContext& context) {
    const Catalogue& c = context.catalogue;
    router.add({folders::kApi}, QStringLiteral("Upgrade.aspx"),
               [context](const SimRequest& r) { return upgradeManifest(context, r); });
    router.addPrefix(QStringLiteral("/api/"), [&c](const SimRequest& r) { return appManifest(c, r); });
    router.addPrefix(QStringLiteral("/client/"), [context](const SimRequest& r) { return clientPackage(context, r); });
}

}  // namespace portalsim

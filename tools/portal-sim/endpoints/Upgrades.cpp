// The upgrade list of the installed apps: the catalogue's entry for every bundle identifier the client
// names, in the order it names them (XML).
#include <QHash>
#include <QXmlStreamWriter>

#include "Catalogue.h"
#include "CatalogueJson.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

Reply upgradeList(const Catalogue& catalogue, const QHash<QString, const AppRecord*>& byBundle,
                  const SimRequest& r) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Result"));
    xml.writeStartElement(QStringLiteral("AppItems"));
    // "BundleId" is "a;b;c;" — every identifier followed by ";".
    for (const QString& id :
         r.field(QStringLiteral("BundleId")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const AppRecord* app = byBundle.value(id);
        if (!app) continue;
        const SubCategory* category = catalogue.category(app->categoryId);
        xml.writeStartElement(QStringLiteral("AppItem"));
        xml.writeTextElement(QStringLiteral("ID"), QString::number(app->id));
        xml.writeTextElement(QStringLiteral("BundleID"), app->bundleId);
        xml.writeTextElement(QStringLiteral("Name"), app->name);
        xml.writeTextElement(QStringLiteral("EnglishName"), app->englishName);
        xml.writeTextElement(QStringLiteral("Version"), app->version);
        xml.writeTextElement(QStringLiteral("Size"), QString::number(app->sizeMb, 'f', 2));
        xml.writeTextElement(QStringLiteral("IconUrl"),
                             json::imageUrl(r.base, QStringLiteral("icon"), QString::number(app->id)));
        xml.writeTextElement(QStringLiteral("CategoryName"), category ? category->name : QString());
        xml.writeTextElement(QStringLiteral("ModifyTime"), json::timeText(app->modified));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return Reply::xml(out);
}

}  // namespace

void registerUpgradeEndpoints(Router& router, const SimContext& context) {
    const Catalogue& c = context.catalogue;
    QHash<QString, const AppRecord*> byBundle;
    for (const AppRecord& app : c.apps()) byBundle.insert(app.bundleId, &app);
    router.add({folders::kApi}, QStringLiteral("UpgradeAppList.aspx"),
               [&c, byBundle](const SimRequest& r) { return upgradeList(c, byBundle, r); });
}

}  // namespace portalsim

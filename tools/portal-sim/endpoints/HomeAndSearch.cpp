// Home adverts and banners, hot words and type-ahead suggestions.
#include <algorithm>

#include "Catalogue.h"
#include "CatalogueJson.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr int kMaxSuggestions = 10;

QJsonArray bannerImages(const QList<Banner>& banners, const QString& base) {
    QJsonArray out;
    for (const Banner& b : banners) {
        out.append(QJsonObject{
            {QStringLiteral("ID"), b.id},
            {QStringLiteral("Url"), json::imageUrl(base, QStringLiteral("banner"), b.imageKey)},
            {QStringLiteral("Type"), b.type},
            {QStringLiteral("Name"), b.name},
        });
    }
    return out;
}

// A home section: up to a dozen apps and a couple of pictures; the pictures' Type is text here.
QJsonObject section(const Catalogue& catalogue, const IndexSection& s, const QString& base) {
    QJsonArray apps;
    for (int id : s.appIds) {
        const AppRecord* a = catalogue.app(id);
        if (!a) continue;
        apps.append(QJsonObject{
            {QStringLiteral("ID"), a->id},
            {QStringLiteral("Name"), a->name},
            {QStringLiteral("Icon"), json::imageUrl(base, QStringLiteral("icon"), QString::number(a->id))},
            {QStringLiteral("Size"), a->sizeMb},
        });
    }
    QJsonArray images;
    for (const Banner& b : s.images) {
        images.append(QJsonObject{
            {QStringLiteral("ID"), b.id},
            {QStringLiteral("Url"), json::imageUrl(base, QStringLiteral("ad"), b.imageKey)},
            {QStringLiteral("Type"), QString::number(b.type)},
            {QStringLiteral("Name"), b.name},
        });
    }
    return QJsonObject{{QStringLiteral("Apps"), apps}, {QStringLiteral("Images"), images}};
}

Reply indexAd(const Catalogue& catalogue, const SimRequest& r) {
    const QString name = r.field(QStringLiteral("adname"));
    if (name == adnames::kHomeTop) {
        return Reply::json(
            QJsonObject{{QStringLiteral("Images"), bannerImages(catalogue.homeBanners(), r.base)}});
    }
    if (name == adnames::kBtTop) {
        return Reply::json(
            QJsonObject{{QStringLiteral("Images"), bannerImages(catalogue.btBanners(), r.base)}});
    }
    if (const IndexSection* s = catalogue.indexSection(name))
        return Reply::json(section(catalogue, *s, r.base));
    return Reply::json(
        QJsonObject{{QStringLiteral("Apps"), QJsonArray()}, {QStringLiteral("Images"), QJsonArray()}});
}

Reply hotWords(const Catalogue& catalogue, const SimRequest& r) {
    const int limit = std::clamp(r.intField(QStringLiteral("limit"), 10), 0, 100);
    QJsonArray out;
    for (int i = 0; i < limit && i < catalogue.hotWords().size(); ++i) {
        out.append(QJsonObject{{QStringLiteral("ID"), i + 1},
                               {QStringLiteral("Keywords"), catalogue.hotWords().at(i)}});
    }
    return Reply::json(out);
}

QJsonObject suggestion(const QString& key, const QString& code, const QString& english, int type) {
    return QJsonObject{
        {QStringLiteral("LinkageKey"), key},
        {QStringLiteral("Category"), code},
        {QStringLiteral("EnglishName"), english},
        {QStringLiteral("Type"), type},
    };
}

// At most one developer (Type 1, code = company ID) or else one tag (Type 2) first, then app names that
// contain the typed text (Type 0). The client shows the reply in its order, and only a first entry of
// another type reads "是否想找".
Reply linkage(const Catalogue& catalogue, const SimRequest& r) {
    const QString key = r.field(QStringLiteral("searchkey")).trimmed();
    QJsonArray out;
    if (key.isEmpty()) return Reply::json(out);
    bool named = false;
    for (const Company& c : catalogue.companies()) {
        if (c.name.contains(key, Qt::CaseInsensitive) && !catalogue.companyApps(c.id, 0).isEmpty()) {
            out.append(suggestion(c.name, QString::number(c.id), QStringLiteral(""), 1));
            named = true;
            break;
        }
    }
    if (!named) {
        for (const Topic& t : catalogue.topics()) {
            if (t.tag.contains(key, Qt::CaseInsensitive)) {
                out.append(suggestion(t.tag, QStringLiteral(""), t.englishName, 2));
                break;
            }
        }
    }
    for (const AppRecord& a : catalogue.apps()) {
        if (out.size() >= kMaxSuggestions) break;
        if (a.name.contains(key, Qt::CaseInsensitive) || a.englishName.contains(key, Qt::CaseInsensitive)) {
            out.append(suggestion(a.name, QStringLiteral(""), a.englishName, 0));
        }
    }
    return Reply::json(out);
}

}  // namespace

void registerHomeAndSearchEndpoints(Router& router, const SimContext& context) {
    const Catalogue& c = context.catalogue;
    const QStringList api{folders::kApi};
    router.add(api, QStringLiteral("IndexAd.ashx"), [&c](const SimRequest& r) { return indexAd(c, r); });
    router.add(api, QStringLiteral("HotKeyWordsByJson.ashx"),
               [&c](const SimRequest& r) { return hotWords(c, r); });
    router.add(api, QStringLiteral("LinkageSearch.ashx"),
               [&c](const SimRequest& r) { return linkage(c, r); });
}

}  // namespace portalsim

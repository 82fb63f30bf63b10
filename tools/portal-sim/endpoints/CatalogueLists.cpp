// App lists with their filters, ranks, categories, followed topics, a developer's apps and albums.
#include <algorithm>

#include "Catalogue.h"
#include "CatalogueJson.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr int kDefaultPageSize = 10;
constexpr int kMaxPageSize = 500;
constexpr int kRankBatch = 10;
// The all-apps entry at the head of both category menus.
constexpr int kAllAppsCategoryId = 36;

int pageSizeOf(const SimRequest& r) {
    return std::clamp(r.intField(QStringLiteral("pagesize"), kDefaultPageSize), 1, kMaxPageSize);
}

Reply appList(const Catalogue& catalogue, const SimRequest& r) {
    AppQuery q;
    q.category = r.filterField(QStringLiteral("category"));
    q.tag = r.filterField(QStringLiteral("tag"));
    q.keyword = r.filterField(QStringLiteral("keyword"));
    q.company = r.field(QStringLiteral("company"));
    q.order = r.field(QStringLiteral("order"));
    q.netGameOnly = r.field(QStringLiteral("isnetgame")).trimmed() == QLatin1String("1");
    const QList<const AppRecord*> all = catalogue.findApps(q);
    const int page = r.intField(QStringLiteral("currentpage"), 1);
    return Reply::json(QJsonObject{
        {QStringLiteral("AppItems"), json::appLites(catalogue, json::page(all, page, pageSizeOf(r)), r.base)},
        {QStringLiteral("TotalCount"), static_cast<int>(all.size())},
    });
}

Reply rankList(const Catalogue& catalogue, const SimRequest& r) {
    const QList<const AppRecord*> ranked =
        catalogue.rank(r.field(QStringLiteral("apptype")), r.field(QStringLiteral("datetype")));
    const int from = std::max(0, r.intField(QStringLiteral("currentlimit"), 0));
    return Reply::json(QJsonObject{
        {QStringLiteral("AppItems"),
         json::appLites(catalogue, ranked.mid(std::min<qsizetype>(from, ranked.size()), kRankBatch), r.base)},
        {QStringLiteral("TotalCount"), static_cast<int>(ranked.size())},
    });
}

Reply topicList(const Catalogue& catalogue, const SimRequest& r) {
    QJsonArray out;
    for (const Topic& t : catalogue.topics()) out.append(json::topic(catalogue, t, r.base));
    return Reply::json(out);
}

Reply topicApps(const Catalogue& catalogue, const SimRequest& r) {
    const Topic* topic = catalogue.topic(r.intField(QStringLiteral("id"), 0));
    const QList<const AppRecord*> all = topic ? catalogue.appsWithTag(topic->tag) : QList<const AppRecord*>();
    const int page = r.intField(QStringLiteral("pageindex"), 1);
    return Reply::json(QJsonObject{
        {QStringLiteral("AppItems"), json::appLites(catalogue, json::page(all, page, pageSizeOf(r)), r.base)},
        {QStringLiteral("TotalCount"), static_cast<int>(all.size())},
    });
}

Reply companyApps(const Catalogue& catalogue, const SimRequest& r) {
    const AppRecord* app = catalogue.app(r.intField(QStringLiteral("appid"), 0));
    const QList<const AppRecord*> all =
        app ? catalogue.companyApps(app->companyId, app->id) : QList<const AppRecord*>();
    const int page = r.intField(QStringLiteral("pageindex"), 1);
    return Reply::json(json::appLites(catalogue, json::page(all, page, pageSizeOf(r)), r.base));
}

// The top-level groups of the category tab, in the order its rows open them.
Reply topLevelGroups(const Catalogue& catalogue, const SimRequest& r) {
    QDateTime newest;
    for (const AppRecord& a : catalogue.apps()) newest = std::max(newest, a.modified);
    const QDateTime recent = newest.addDays(-7);
    int games = 0, newGames = 0, online = 0, newOnline = 0, soft = 0, newSoft = 0, newTopics = 0;
    for (const AppRecord& a : catalogue.apps()) {
        const bool isNew = a.modified >= recent;
        if (a.game) {
            ++games;
            newGames += isNew;
        } else {
            ++soft;
            newSoft += isNew;
        }
        if (a.netGame) {
            ++online;
            newOnline += isNew;
        }
    }
    for (const Topic& t : catalogue.topics()) newTopics += t.newCount;
    const auto group = [&](int id, const QString& name, const QString& icon, int count, int newCount) {
        return QJsonObject{
            {QStringLiteral("ID"), id},
            {QStringLiteral("Name"), name},
            {QStringLiteral("Icon"), json::imageUrl(r.base, QStringLiteral("category"), icon)},
            {QStringLiteral("Count"), count},
            {QStringLiteral("NewCount"), newCount},
        };
    };
    return Reply::json(QJsonArray{
        group(1, QStringLiteral("热门关注"), QStringLiteral("attention"),
              static_cast<int>(catalogue.topics().size()), newTopics),
        group(2, QStringLiteral("游戏"), QStringLiteral("games"), games, newGames),
        group(3, QStringLiteral("网游"), QStringLiteral("online"), online, newOnline),
        group(4, QStringLiteral("软件"), QStringLiteral("soft"), soft, newSoft),
    });
}

Reply categoryMenu(const Catalogue& catalogue, const SimRequest& r) {
    const QString type = r.field(QStringLiteral("type")).trimmed();
    const bool game = type.compare(QLatin1String("Game"), Qt::CaseInsensitive) == 0;
    if (!game && type.compare(QLatin1String("Soft"), Qt::CaseInsensitive) != 0)
        return Reply::json(QJsonArray());
    const QList<SubCategory>& list = game ? catalogue.gameCategories() : catalogue.softCategories();
    const int parent = game ? 1 : 2;
    QJsonArray out;
    int total = 0;
    QJsonArray subs;
    for (const SubCategory& c : list) {
        int count = 0;
        for (const AppRecord& a : catalogue.apps()) count += a.categoryId == c.id;
        total += count;
        subs.append(QJsonObject{
            {QStringLiteral("ID"), c.id},
            {QStringLiteral("ParentID"), parent},
            {QStringLiteral("Name"), c.name},
            {QStringLiteral("EnglishName"), c.englishName},
            {QStringLiteral("AppCount"), count},
            {QStringLiteral("Icon"),
             json::imageUrl(r.base, QStringLiteral("category"), QString::number(c.id))},
        });
    }
    out.append(QJsonObject{
        {QStringLiteral("ID"), kAllAppsCategoryId},
        {QStringLiteral("ParentID"), parent},
        {QStringLiteral("Name"), QStringLiteral("全部")},
        {QStringLiteral("EnglishName"), game ? QStringLiteral("games") : QStringLiteral("soft")},
        {QStringLiteral("AppCount"), total},
        {QStringLiteral("Icon"),
         json::imageUrl(r.base, QStringLiteral("category"), QString::number(kAllAppsCategoryId))},
    });
    for (const QJsonValue& v : subs) out.append(v);
    return Reply::json(out);
}

// Albums of one filter: category 1 with type 0 lists every album of category 1.
Reply albumList(const Catalogue& catalogue, const SimRequest& r) {
    const int category = r.intField(QStringLiteral("category"), 1);
    const int type = r.intField(QStringLiteral("type"), 0);
    QList<const Album*> matching;
    for (const Album& a : catalogue.albums()) {
        if (a.category != category) continue;
        if (!(category == 1 && type == 0) && a.type != type) continue;
        matching.append(&a);
    }
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Album* l, const Album* rr) { return l->created > rr->created; });
    const int page = r.intField(QStringLiteral("currentPage"), 1);
    QJsonArray out;
    for (const Album* a : json::page(matching, page, pageSizeOf(r)))
        out.append(json::album(*a, r.base, json::AlbumForm::List));
    return Reply::json(out);
}

Reply albumDetail(const Catalogue& catalogue, const SimRequest& r) {
    const Album* album = catalogue.album(r.intField(QStringLiteral("SubjectId"), 0));
    if (!album)
        return Reply::json(
            QJsonObject{{QStringLiteral("AppItems"), QJsonArray()}, {QStringLiteral("TotalCount"), 0}});
    QList<const AppRecord*> apps;
    for (int id : album->appIds) {
        if (const AppRecord* a = catalogue.app(id)) apps.append(a);
    }
    QJsonObject o = json::album(*album, r.base, json::AlbumForm::Detail);
    o.insert(QStringLiteral("Description"), album->content);
    o.insert(QStringLiteral("TotalCount"), static_cast<int>(apps.size()));
    const int page = r.intField(QStringLiteral("pageindex"), 1);
    o.insert(QStringLiteral("AppItems"),
             json::appLites(catalogue, json::page(apps, page, pageSizeOf(r)), r.base));
    return Reply::json(o);
}

}  // namespace

void registerCatalogueListEndpoints(Router& router, const SimContext& context) {
    const Catalogue& c = context.catalogue;
    const QStringList api{folders::kApi};
    router.add(api, QStringLiteral("applistbyjson.ashx"),
               [&c](const SimRequest& r) { return appList(c, r); });
    router.add(api, QStringLiteral("RankListByJson.ashx"),
               [&c](const SimRequest& r) { return rankList(c, r); });
    router.add(api, QStringLiteral("TagGroupByJson.ashx"),
               [&c](const SimRequest& r) { return topicList(c, r); });
    router.add(api, QStringLiteral("ResultByTagGroupRule.ashx"),
               [&c](const SimRequest& r) { return topicApps(c, r); });
    router.add(api, QStringLiteral("CompanyAppsByJson.ashx"),
               [&c](const SimRequest& r) { return companyApps(c, r); });
    router.add(api, QStringLiteral("ClientCategoryByJson.ashx"),
               [&c](const SimRequest& r) { return topLevelGroups(c, r); });
    router.add(api, QStringLiteral("Categorybyjson.ashx"),
               [&c](const SimRequest& r) { return categoryMenu(c, r); });
    router.add(api, QStringLiteral("Subjectbyjson.ashx"),
               [&c](const SimRequest& r) { return albumList(c, r); });
    router.add(api, QStringLiteral("SubjectDetailbyjson.ashx"),
               [&c](const SimRequest& r) { return albumDetail(c, r); });
}

}  // namespace portalsim

// One app: its detail, its download addresses, its comments and the package address of a download.
#include "Catalogue.h"
#include "CatalogueJson.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr int kCommentsPerPage = 10;

Reply detail(const Catalogue& catalogue, const SimRequest& r) {
    const AppRecord* app = catalogue.app(r.intField(QStringLiteral("id"), 0));
    return Reply::json(app ? json::appDetail(catalogue, *app, r.base) : QJsonObject());
}

Reply downloadList(const Catalogue& catalogue, const SimRequest& r) {
    const AppRecord* app = catalogue.app(r.intField(QStringLiteral("id"), 0));
    QJsonArray out;
    if (!app) return Reply::json(out);
    for (const DownloadAddress& d : catalogue.downloadAddresses(*app)) {
        out.append(QJsonObject{
            {QStringLiteral("ID"), d.id},
            {QStringLiteral("AppID"), app->id},
            {QStringLiteral("AppType"), d.appType},
            {QStringLiteral("Version"), d.version},
            {QStringLiteral("BtnTxt"), d.buttonText},
            {QStringLiteral("Url"), json::packageUrl(r.base, app->id, d.variant)},
        });
    }
    return Reply::json(out);
}

Reply comments(const Catalogue& catalogue, const SimRequest& r) {
    const AppRecord* app = catalogue.app(r.intField(QStringLiteral("ID"), 0));
    const QList<Comment> all = app ? catalogue.comments(*app) : QList<Comment>();
    const int page = r.intField(QStringLiteral("currentpage"), 1);
    QJsonArray items;
    for (const Comment& c : json::page(all, page, kCommentsPerPage)) items.append(json::comment(c, r.base));
    return Reply::json(QJsonObject{
        {QStringLiteral("CommentItems"), items},
        {QStringLiteral("TotalCount"), static_cast<int>(all.size())},
        {QStringLiteral("PageCount"),
         static_cast<int>((all.size() + kCommentsPerPage - 1) / kCommentsPerPage)},
    });
}

// Plain text: the package address, or nothing for an unknown app.
Reply packageAddress(const Catalogue& catalogue, const SimRequest& r) {
    const AppRecord* app = catalogue.app(r.intField(QStringLiteral("appid"), 0));
    return Reply::text(app ? json::packageUrl(r.base, app->id) : QString());
}

}  // namespace

void registerAppDetailEndpoints(Router& router, const SimContext& context) {
    const Catalogue& c = context.catalogue;
    const QStringList api{folders::kApi};
    router.add(api, QStringLiteral("AppInfoByJson.ashx"), [&c](const SimRequest& r) { return detail(c, r); });
    router.add(api, QStringLiteral("appdownloadlistbyjson.ashx"),
               [&c](const SimRequest& r) { return downloadList(c, r); });
    router.add(api, QStringLiteral("appcommentlistbyjson.ashx"),
               [&c](const SimRequest& r) { return comments(c, r); });
    router.add(api, QStringLiteral("IphoneDownLoad.ashx"),
               [&c](const SimRequest& r) { return packageAddress(c, r); });
}

}  // namespace portalsim

// Review and guide articles: the list of one app's articles and an article with its pages.
#include "Catalogue.h"
#include "CatalogueJson.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

Reply articleList(const Catalogue& catalogue, const SimRequest& r) {
    QJsonArray out;
    for (const Article* a : catalogue.articlesOfApp(r.intField(QStringLiteral("appid"), 0))) {
        out.append(json::articleSummary(*a, r.base));
    }
    return Reply::json(out);
}

// The first request gets the article as JSON with its first page under "Summary"; a later page
// ("type" = "pageData") comes as the bare HTML text of that page.
Reply articleInfo(const Catalogue& catalogue, const SimRequest& r) {
    const Article* article = catalogue.article(r.intField(QStringLiteral("ID"), 0));
    if (r.field(QStringLiteral("type")) == QLatin1String("pageData")) {
        const int page = r.intField(QStringLiteral("pageNum"), 1);
        return Reply::html(article ? json::articlePage(*article, page, r.base) : QString());
    }
    return Reply::json(article ? json::articleDetail(catalogue, *article, r.base) : QJsonObject());
}

}  // namespace

void registerNewsEndpoints(Router& router, const SimContext& context) {
    const Catalogue& c = context.catalogue;
    const QStringList news{folders::kNews};
    router.add(news, QStringLiteral("NewsListByJson.ashx"),
               [&c](const SimRequest& r) { return articleList(c, r); });
    router.add(news, QStringLiteral("NewsInfoByJson.ashx"),
               [&c](const SimRequest& r) { return articleInfo(c, r); });
}

}  // namespace portalsim

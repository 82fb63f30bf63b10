// Review and guide articles: the list of one app's articles and an article with its pages (comments on
// an article go to AddCommentByJson.ashx with the app's comments).
//
// Knob (POST /__sim/state): "newsInfo", an object keyed by article ID of {"detail": <page-1 reply>,
// "pages": [<HTML of page 2>, ...]}, answered instead of the catalogue's article (tests send hostile or
// unusual values this way).
#include "Catalogue.h"
#include "CatalogueJson.h"
#include "SimState.h"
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

// An article a test put in place of the catalogue's, or an empty object.
QJsonObject replacedArticle(const SimContext& context, const QString& id) {
    return context.state.snapshot().value(QStringLiteral("newsInfo")).toObject().value(id).toObject();
}

// The first request gets the article as JSON with its first page under "Summary"; a later page
// ("type" = "pageData") comes as the bare HTML text of that page.
Reply articleInfo(const SimContext& context, const SimRequest& r) {
    const QString id = r.field(QStringLiteral("ID"));
    const bool pageData = r.field(QStringLiteral("type")) == QLatin1String("pageData");
    const int page = r.intField(QStringLiteral("pageNum"), 1);
    const QJsonObject replaced = replacedArticle(context, id);
    if (!replaced.isEmpty()) {
        if (!pageData) return Reply::json(replaced.value(QStringLiteral("detail")).toObject());
        return Reply::html(replaced.value(QStringLiteral("pages")).toArray().at(page - 2).toString());
    }
    const Article* article = context.catalogue.article(r.intField(QStringLiteral("ID"), 0));
    if (pageData) return Reply::html(article ? json::articlePage(*article, page, r.base) : QString());
    return Reply::json(article ? json::articleDetail(context.catalogue, *article, r.base) : QJsonObject());
}

}  // namespace

void registerNewsEndpoints(Router& router, const SimContext& context) {
    const Catalogue& c = context.catalogue;
    const QStringList news{folders::kNews};
    router.add(news, QStringLiteral("NewsListByJson.ashx"),
               [&c](const SimRequest& r) { return articleList(c, r); });
    router.add(news, QStringLiteral("NewsInfoByJson.ashx"),
               [context](const SimRequest& r) { return articleInfo(context, r); });
}

}  // namespace portalsim

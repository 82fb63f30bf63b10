// Review and guide articles: the list of one app's articles, an article with its pages, and comments on
// an article.
//
// Knobs (POST /__sim/state):
//   "newsInfo"  object keyed by article ID: {"detail": <page-1 reply object>, "pages": [<HTML of page 2>,
//   ...]}
//               answered instead of the catalogue's article (tests send hostile or unusual values this way)
// Comments: an article comment (`newsid`) is accepted once per article and text (ErrorCode 0); the same
// text again is refused (ErrorCode 1), as is an empty text (2) or an unknown article (3).
#include <QHash>
#include <QSet>

#include <mutex>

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

// What the portal has been told: comments per article, and up-votes.
struct CommentBook {
    std::mutex mutex;
    QHash<QString, QSet<QString>> textsByArticle;
    QSet<QString> ratedComments;
};

CommentBook& commentBook() {
    static CommentBook book;
    return book;
}

// The same endpoint takes an article's comment (`newsid`) and an up-vote of an app's comment
// (`action` = "addRating", answered "1" the first time and "0" after).
Reply addComment(const SimContext& context, const SimRequest& r) {
    CommentBook& book = commentBook();
    std::lock_guard<std::mutex> lock(book.mutex);
    if (r.field(QStringLiteral("action")) == QLatin1String("addRating")) {
        const QString parent = r.field(QStringLiteral("parentID"));
        const bool first = !parent.isEmpty() && !book.ratedComments.contains(parent);
        if (first) book.ratedComments.insert(parent);
        return Reply::text(first ? QStringLiteral("1") : QStringLiteral("0"));
    }
    const QString newsId = r.field(QStringLiteral("newsid"));
    const QString content = r.field(QStringLiteral("Content"));
    int code = 0;
    if (content.isEmpty()) {
        code = 2;
    } else if (!context.catalogue.article(newsId.toInt()) && replacedArticle(context, newsId).isEmpty()) {
        code = 3;
    } else if (book.textsByArticle[newsId].contains(content)) {
        code = 1;
    } else {
        book.textsByArticle[newsId].insert(content);
    }
    return Reply::json(QJsonObject{{QStringLiteral("ErrorCode"), code}});
}

}  // namespace

void registerNewsEndpoints(Router& router, const SimContext& context) {
    const Catalogue& c = context.catalogue;
    const QStringList news{folders::kNews};
    router.add(news, QStringLiteral("NewsListByJson.ashx"),
               [&c](const SimRequest& r) { return articleList(c, r); });
    router.add(news, QStringLiteral("NewsInfoByJson.ashx"),
               [context](const SimRequest& r) { return articleInfo(context, r); });
    router.add(QStringList{folders::kApi}, QStringLiteral("AddCommentByJson.ashx"),
               [context](const SimRequest& r) { return addComment(context, r); });
}

}  // namespace portalsim

// One app: its detail, its download addresses, its comments and the package address of a download; the
// grades and comments users post, and their up-votes of comments and their comments on articles.
#include <QJsonDocument>
#include <QSet>

#include <mutex>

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
            {QStringLiteral("Url"), d.url.isEmpty() ? json::packageUrl(r.base, app->id, d.variant) : d.url},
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

// What users posted since the sim started: the server decides what counts as a repeat.
struct Posted {
    std::mutex mutex;
    QSet<int> upVotes;              // comment IDs
    QSet<QString> grades;           // "<app>\n<text>"
};

Posted& posted() {
    static Posted p;
    return p;
}

bool isInteger(const QString& text, int* value) {
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

// Up-vote: plain text "1" the first time a comment is voted up, "0" after (or for no comment at all).
// Article comment: {"ErrorCode": 0} when taken, else a code and a message.
Reply addComment(const Catalogue& catalogue, const SimRequest& r) {
    if (r.field(QStringLiteral("action")) == QStringLiteral("addRating")) {
        int id = 0;
        if (!isInteger(r.field(QStringLiteral("parentID")), &id) || id <= 0) return Reply::text(QStringLiteral("0"));
        std::lock_guard lock(posted().mutex);
        if (posted().upVotes.contains(id)) return Reply::text(QStringLiteral("0"));
        posted().upVotes.insert(id);
        return Reply::text(QStringLiteral("1"));
    }
    const QString content = r.field(QStringLiteral("Content"));
    int newsId = 0;
    if (content.trimmed().isEmpty())
        return Reply::json(QJsonObject{{QStringLiteral("ErrorCode"), 1}, {QStringLiteral("Msg"), QStringLiteral("评论内容不能为空")}});
    if (!isInteger(r.field(QStringLiteral("newsid")), &newsId) || !catalogue.article(newsId))
        return Reply::json(QJsonObject{{QStringLiteral("ErrorCode"), 2}, {QStringLiteral("Msg"), QStringLiteral("文章不存在")}});
    return Reply::json(QJsonObject{{QStringLiteral("ErrorCode"), 0}, {QStringLiteral("Msg"), QStringLiteral("评论成功")}});
}

// Grades with a comment: ResultType 1 taken, 0 the same text for the same app again, 2 refused with a
// message (no text, unknown app, a grade outside 0 to 10).
Reply appGrade(const Catalogue& catalogue, const SimRequest& r) {
    const auto refuse = [](const QString& why) {
        return Reply::json(QJsonObject{{QStringLiteral("ResultType"), 2}, {QStringLiteral("ResultMsg"), why}});
    };
    const QString text = r.field(QStringLiteral("Comment"));
    int appId = 0;
    if (text.trimmed().isEmpty()) return refuse(QStringLiteral("评论内容不能为空"));
    if (!isInteger(r.field(QStringLiteral("AppID")), &appId) || !catalogue.app(appId))
        return refuse(QStringLiteral("应用不存在"));
    for (const char* name : {"TotalPoints", "Gamegrade", "Musicgrade", "Operationgrade", "GamePlaygrade"}) {
        bool ok = false;
        const double g = r.field(QLatin1String(name)).toDouble(&ok);
        if (!ok || g < 0 || g > 10) return refuse(QStringLiteral("评分无效"));
    }
    std::lock_guard lock(posted().mutex);
    const QString key = QString::number(appId) + QLatin1Char('\n') + text;
    if (posted().grades.contains(key))
        return Reply::json(QJsonObject{{QStringLiteral("ResultType"), 0}, {QStringLiteral("ResultMsg"), QStringLiteral("重复评论")}});
    posted().grades.insert(key);
    return Reply::json(QJsonObject{{QStringLiteral("ResultType"), 1}, {QStringLiteral("ResultMsg"), QStringLiteral("评论成功")}});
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
    router.add(api, QStringLiteral("AddCommentByJson.ashx"), [&c](const SimRequest& r) { return addComment(c, r); });
    router.add(QStringList{folders::kUtility}, QStringLiteral("AppGrade.ashx"),
               [&c](const SimRequest& r) { return appGrade(c, r); });
    router.add(api, QStringLiteral("IphoneDownLoad.ashx"),
               [&c](const SimRequest& r) { return packageAddress(c, r); });
}

}  // namespace portalsim

#include "CatalogueJson.h"

#include <cmath>

namespace portalsim::json {

namespace {

QString withBase(QString text, const QString& base) {
    return text.replace(QLatin1String("{base}"), base);
}

}  // namespace

QString timeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString imageUrl(const QString& base, const QString& kind, const QString& key) {
    return base + QStringLiteral("/img/") + kind + QLatin1Char('/') + key + QStringLiteral(".png");
}

QString packageUrl(const QString& base, int appId, int variant) {
    return variant == 0 ? base + QStringLiteral("/packages/%1.ipa").arg(appId)
                        : base + QStringLiteral("/packages/%1_%2.ipa").arg(appId).arg(variant);
}

QJsonObject appLite(const Catalogue& catalogue, const AppRecord& a, const QString& base) {
    const SubCategory* category = catalogue.category(a.categoryId);
    const Company* company = catalogue.company(a.companyId);
    return QJsonObject{
        {QStringLiteral("ID"), a.id},
        {QStringLiteral("BundleID"), a.bundleId},
        {QStringLiteral("Name"), a.name},
        {QStringLiteral("EnglishName"), a.englishName},
        {QStringLiteral("Version"), a.version},
        {QStringLiteral("IconUrl"), imageUrl(base, QStringLiteral("icon"), QString::number(a.id))},
        {QStringLiteral("Size"), a.sizeMb},
        {QStringLiteral("CategoryName"), category ? category->name : QString()},
        {QStringLiteral("IpaUrl"), packageUrl(base, a.id)},
        {QStringLiteral("DownloadCount"), a.downloadCount},
        {QStringLiteral("AppStar"), a.star},
        {QStringLiteral("IntStar"), a.star},
        {QStringLiteral("ModifyTime"), timeText(a.modified)},
        {QStringLiteral("CompanyName"), company ? company->name : QString()},
        {QStringLiteral("HotValue"), a.hotValue},
    };
}

QJsonArray appLites(const Catalogue& catalogue, const QList<const AppRecord*>& apps, const QString& base) {
    QJsonArray out;
    for (const AppRecord* a : apps) out.append(appLite(catalogue, *a, base));
    return out;
}

QJsonObject appDetail(const Catalogue& catalogue, const AppRecord& a, const QString& base) {
    const SubCategory* category = catalogue.category(a.categoryId);
    const Company* company = catalogue.company(a.companyId);
    const QList<const AppRecord*> companyApps = catalogue.companyApps(a.companyId, a.id);

    QJsonArray related;
    for (int i = 0; i < companyApps.size() && i < 4; ++i)
        related.append(appLite(catalogue, *companyApps[i], base));
    QJsonArray subjects;
    for (int albumId : a.albumIds) {
        if (const Album* al = catalogue.album(albumId)) subjects.append(album(*al, base, AlbumForm::Detail));
    }
    QJsonArray images;
    for (int i = 1; i <= a.screenshots; ++i) {
        images.append(imageUrl(base, QStringLiteral("shot"), QStringLiteral("%1_%2").arg(a.id).arg(i)));
    }
    const double totalPoints = a.star * 2;
    QJsonObject o{
        {QStringLiteral("ID"), a.id},
        {QStringLiteral("AppStoreID"), a.appStoreId},
        {QStringLiteral("CompanyID"), a.companyId},
        {QStringLiteral("CommentCount"), a.topComments},
        {QStringLiteral("DownloadCount"), a.downloadCount},
        {QStringLiteral("VisitCount"), a.visitCount},
        {QStringLiteral("Did"), a.id % 97},
        {QStringLiteral("HotValue"), a.hotValue},
        {QStringLiteral("HasLink"), a.videoId.isEmpty() ? 0 : 1},
        {QStringLiteral("GradeUserCount"), a.gradeUserCount},
        {QStringLiteral("AppType"), a.game ? 1 : 2},
        {QStringLiteral("CompanyAppCount"), static_cast<int>(companyApps.size())},
        {QStringLiteral("RequiresVersion"), a.requiresVersion},
        {QStringLiteral("GameGrade"), a.gameGrade},
        {QStringLiteral("MusicGrade"), a.musicGrade},
        {QStringLiteral("OperationGrade"), a.operationGrade},
        {QStringLiteral("GamePlayGrade"), a.gamePlayGrade},
        {QStringLiteral("SubjectCount"), static_cast<int>(subjects.size())},
        {QStringLiteral("Size"), a.sizeMb},
        {QStringLiteral("AppStar"), a.star},
        {QStringLiteral("CurrentPrice"), a.price},
        {QStringLiteral("TotalPoints"), totalPoints},
        {QStringLiteral("Name"), a.name},
        {QStringLiteral("EnglishName"), a.englishName},
        {QStringLiteral("AppStoreUrl"), QString(base + QStringLiteral("/appstore/id%1").arg(a.appStoreId))},
        {QStringLiteral("Version"), a.version},
        {QStringLiteral("IconUrl"), imageUrl(base, QStringLiteral("icon"), QString::number(a.id))},
        {QStringLiteral("CategoryName"), category ? category->name : QString()},
        {QStringLiteral("CategoryEnglishName"), category ? category->englishName : QString()},
        {QStringLiteral("Language"), a.language},
        {QStringLiteral("CompanyName"), company ? company->name : QString()},
        {QStringLiteral("ReleaseDate"), a.released.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("ModifyTime"), timeText(a.modified)},
        {QStringLiteral("Requirements"),
         QStringLiteral("需要 iOS %1.%2 或更高版本。与 iPhone、iPod touch、iPad 兼容。")
             .arg(a.requiresVersion / 10)
             .arg(a.requiresVersion % 10)},
        {QStringLiteral("OriginalDescription"), a.originalDescription},
        {QStringLiteral("ChineseDescription"), a.chineseDescription},
        {QStringLiteral("Recommend"), a.recommend},
        {QStringLiteral("PriceUnit"), QStringLiteral("元")},
        {QStringLiteral("BundleID"), a.bundleId},
        {QStringLiteral("TotalPointsDesc"), QStringLiteral("%1分").arg(totalPoints, 0, 'f', 1)},
        {QStringLiteral("VideoUrl"),
         a.videoId.isEmpty() ? QString() : QString(base + QStringLiteral("/video/%1/v.swf").arg(a.videoId))},
        {QStringLiteral("IpaUrl"), packageUrl(base, a.id)},
        {QStringLiteral("RelateApps"), related},
        {QStringLiteral("AppSubjects"), subjects},
        {QStringLiteral("AppImages"), images},
    };
    return o;
}

QJsonObject album(const Album& a, const QString& base, AlbumForm form) {
    QJsonObject o{
        {QStringLiteral("ID"), a.id},
        {QStringLiteral("Name"), a.name},
        {QStringLiteral("Content"), a.content},
        {QStringLiteral("Icon"), imageUrl(base, QStringLiteral("albumicon"), QString::number(a.id))},
        {QStringLiteral("AppCount"), static_cast<int>(a.appIds.size())},
        {QStringLiteral("ViewCount"), a.viewCount},
        {QStringLiteral("CreateTime"), timeText(a.created)},
    };
    o.insert(form == AlbumForm::List ? QStringLiteral("Logo_Rect") : QStringLiteral("Logo_Rect_IOS"),
             imageUrl(base, QStringLiteral("album"), QString::number(a.id)));
    return o;
}

QJsonObject topic(const Catalogue& catalogue, const Topic& t, const QString& base) {
    return QJsonObject{
        {QStringLiteral("ID"), t.id},
        {QStringLiteral("Name"), t.name},
        {QStringLiteral("EnglishName"), t.englishName},
        {QStringLiteral("Icon"), imageUrl(base, QStringLiteral("topicicon"), QString::number(t.id))},
        {QStringLiteral("BigIcon"), imageUrl(base, QStringLiteral("topic"), QString::number(t.id))},
        {QStringLiteral("Recommend"), t.recommend},
        {QStringLiteral("AppAuthorisedCount"), catalogue.topicAppCount(t)},
        {QStringLiteral("AddAppAuthorisedCount"), t.newCount},
        {QStringLiteral("Status"), 1},
        {QStringLiteral("ModifyTime"), timeText(t.modified)},
        {QStringLiteral("CreateTime"), timeText(t.created)},
    };
}

QJsonObject comment(const Comment& c, const QString& base) {
    const QString avatar =
        c.avatarKey.isEmpty() ? QStringLiteral("") : imageUrl(base, QStringLiteral("avatar"), c.avatarKey);
    QJsonObject o{
        {QStringLiteral("ID"), c.id},
        {QStringLiteral("NickName"), c.nickName},
        {c.avatarUnderLogo ? QStringLiteral("Logo") : QStringLiteral("Icon"), avatar},
        {QStringLiteral("Star"), c.star},
        {QStringLiteral("CreateTime"), timeText(c.created)},
        {c.textUnderContent ? QStringLiteral("Content") : QStringLiteral("Comment"), c.text},
        {QStringLiteral("Hot"), c.hot},
    };
    QJsonArray replies;
    for (const Comment& r : c.replies) replies.append(comment(r, base));
    o.insert(QStringLiteral("Replys"), replies);
    return o;
}

QJsonObject articleSummary(const Article& a, const QString& base) {
    return QJsonObject{
        {QStringLiteral("ID"), a.id},
        {QStringLiteral("CommentCount"), a.commentCount},
        {QStringLiteral("CategoryID"), a.categoryId},
        {QStringLiteral("Logo"), imageUrl(base, QStringLiteral("article"), QString::number(a.id))},
        {QStringLiteral("Summary"), a.summary},
        {QStringLiteral("Title"), a.title},
        {QStringLiteral("ModifyTime"), timeText(a.modified)},
    };
}

QJsonObject articleDetail(const Catalogue& catalogue, const Article& a, const QString& base) {
    QJsonObject o{
        {QStringLiteral("ID"), a.id},
        {QStringLiteral("Title"), a.title},
        {QStringLiteral("ModifyTime"), timeText(a.modified)},
        {QStringLiteral("CommentCount"), a.commentCount},
        {QStringLiteral("Author"), a.author},
        {QStringLiteral("Summary"), articlePage(a, 1, base)},
        {QStringLiteral("TotalPage"), static_cast<int>(a.pages.size())},
        {QStringLiteral("CategoryID"), a.categoryId},
    };
    const AppRecord* app = catalogue.app(a.appId);
    if (a.withApp && app) {
        const SubCategory* category = catalogue.category(app->categoryId);
        o.insert(
            QStringLiteral("App"),
            QJsonObject{
                {QStringLiteral("ID"), app->id},
                {QStringLiteral("IconUrl"), imageUrl(base, QStringLiteral("icon"), QString::number(app->id))},
                {QStringLiteral("Name"), app->name},
                {QStringLiteral("Size"), app->sizeMb},
                {QStringLiteral("Language"), app->language},
                {QStringLiteral("Version"), app->version},
                {QStringLiteral("CategoryName"), category ? category->name : QString()},
                {QStringLiteral("Recommend"), app->recommend},
            });
    } else {
        o.insert(QStringLiteral("App"), QJsonValue::Null);
    }
    return o;
}

QString articlePage(const Article& a, int page, const QString& base) {
    if (page < 1 || page > a.pages.size()) return {};
    return withBase(a.pages.at(page - 1), base);
}

}  // namespace portalsim::json

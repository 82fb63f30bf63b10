// The stand-in portal's catalogue: it starts on a free port, answers with the keys the client reads, points
// at pictures it serves, and filters and pages lists as the client asks.
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>

#include "SimHttp.h"

namespace simtest {
namespace {

const QString kApi = QStringLiteral("/api/");

class PortalSimCatalogueTest : public SimFixture {
protected:
    // Every app of a list query, page by page.
    static QJsonArray allApps(Fields fields, int pageSize = 50) {
        QJsonArray all;
        fields << Fields{{QStringLiteral("pagesize"), QString::number(pageSize)}};
        for (int page = 1; page < 100; ++page) {
            Fields paged = fields;
            paged << Fields{{QStringLiteral("currentpage"), QString::number(page)}};
            const QJsonArray items = apiJson(kApi + QStringLiteral("applistbyjson.ashx"), paged)
                                         .object()
                                         .value(QLatin1String("AppItems"))
                                         .toArray();
            if (items.isEmpty()) break;
            for (const QJsonValue& v : items) all.append(v);
        }
        return all;
    }

    static int totalCount(const Fields& fields) {
        return apiJson(kApi + QStringLiteral("applistbyjson.ashx"), fields)
            .object()
            .value(QLatin1String("TotalCount"))
            .toInt(-1);
    }

    // The first app, within the first page of the list, whose reply of `endpoint` holds items.
    static QString appWith(const QString& path, const QString& idField, const QString& listKey) {
        const QJsonArray apps = apiJson(kApi + QStringLiteral("applistbyjson.ashx"),
                                        {{QStringLiteral("pagesize"), QStringLiteral("40")}})
                                    .object()
                                    .value(QLatin1String("AppItems"))
                                    .toArray();
        for (const QJsonValue& app : apps) {
            const QString id = QString::number(app.toObject().value(QLatin1String("ID")).toInt());
            const QJsonDocument doc = apiJson(path, {{idField, id}});
            const QJsonArray items = listKey.isEmpty() ? doc.array() : doc.object().value(listKey).toArray();
            if (!items.isEmpty()) return id;
        }
        return {};
    }
};

TEST_F(PortalSimCatalogueTest, StartsOnAFreePortAndPointsTheClientAtIt) {
    EXPECT_GT(sim().port(), 0);
    EXPECT_EQ(qgetenv("YOQUEL_API_HOST"), sim().host().toUtf8());
    EXPECT_EQ(qgetenv("YOQUEL_WEB_HOST"), sim().host().toUtf8());
    {
        testsupport::PortalSim second;
        ASSERT_TRUE(second.isRunning());
        EXPECT_NE(second.port(), sim().port());
        EXPECT_EQ(qgetenv("YOQUEL_API_HOST"), second.host().toUtf8());
    }
    // The second sim gives the environment back to the first.
    EXPECT_EQ(qgetenv("YOQUEL_API_HOST"), sim().host().toUtf8());
    EXPECT_EQ(get(sim().url(QStringLiteral("/api/Activity.ashx"))).status, 200);
}

TEST_F(PortalSimCatalogueTest, SameSeedGivesTheSameCatalogue) {
    const auto firstPage = [](const testsupport::PortalSim& s) {
        QByteArray body = post(s.url("/api/applistbyjson.ashx"), {{"order", "hot"}, {"pagesize", "20"}}).body;
        return body.replace(s.host().toUtf8(), "HOST");
    };
    testsupport::PortalSim seven({"--seed", "7"});
    testsupport::PortalSim sevenAgain({"--seed", "7"});
    testsupport::PortalSim eight({"--seed", "8"});
    ASSERT_TRUE(seven.isRunning() && sevenAgain.isRunning() && eight.isRunning());
    const QByteArray reference = firstPage(seven);
    EXPECT_TRUE(reference.contains("AppItems"));
    EXPECT_EQ(firstPage(sevenAgain), reference);
    EXPECT_NE(firstPage(eight), reference);
}

struct KeyCase {
    const char* name;
    QString path;
    Fields fields;     // "{app}", "{topic}", "{album}", "{article}", "{key}" ... are filled in by the test
    QString items;     // "[]": the reply is the list; "{}": the reply object itself; else the list under it
    QStringList keys;  // "A|B": either key
};

TEST_F(PortalSimCatalogueTest, RepliesCarryTheKeysCallersRead) {
    const QStringList appKeys{"ID",   "BundleID",     "Name",   "EnglishName",   "Version", "IconUrl",
                              "Size", "CategoryName", "IpaUrl", "DownloadCount", "AppStar"};
    const QJsonArray firstApps = allApps({}, 50);
    ASSERT_FALSE(firstApps.isEmpty());
    QHash<QString, QString> ids{
        {"{app}", QString::number(firstApps.first().toObject().value("ID").toInt())},
        {"{key}", firstApps.first().toObject().value("Name").toString().left(1)},
        {"{topic}",
         QString::number(
             apiJson(kApi + "TagGroupByJson.ashx", {}).array().first().toObject().value("ID").toInt())},
        {"{addresses}", appWith(kApi + "appdownloadlistbyjson.ashx", "id", {})},
        {"{comments}", appWith(kApi + "appcommentlistbyjson.ashx", "ID", "CommentItems")},
        {"{articles}", appWith("/api-news/NewsListByJson.ashx", "appid", {})},
    };
    for (const QJsonValue& album :
         apiJson(kApi + "Subjectbyjson.ashx", {{"category", "1"}, {"type", "0"}}).array()) {
        if (album.toObject().value("AppCount").toInt() > 0) {
            ids.insert("{album}", QString::number(album.toObject().value("ID").toInt()));
            break;
        }
    }
    const QJsonArray articles =
        apiJson("/api-news/NewsListByJson.ashx", {{"appid", ids["{articles}"]}}).array();
    ASSERT_FALSE(articles.isEmpty());
    ids.insert("{article}", QString::number(articles.first().toObject().value("ID").toInt()));

    const QList<KeyCase> cases{
        {"app list",
         kApi + "applistbyjson.ashx",
         {{"ishd", "1"}, {"platform", "iphone"}, {"category", ""}, {"currentpage", "1"}, {"pagesize", "10"}},
         "AppItems",
         appKeys},
        {"rank",
         kApi + "RankListByJson.ashx",
         {{"apptype", "Games"}, {"datetype", "2"}, {"currentlimit", "0"}},
         "AppItems",
         appKeys},
        {"topics",
         kApi + "TagGroupByJson.ashx",
         {{"ishd", "1"}, {"platform", "iphone"}, {"isupdatecache", "0"}},
         "[]",
         {"ID", "Name", "EnglishName", "Icon", "BigIcon", "Recommend", "AppAuthorisedCount",
          "AddAppAuthorisedCount", "Status", "ModifyTime", "CreateTime"}},
        {"topic apps",
         kApi + "ResultByTagGroupRule.ashx",
         {{"platform", "iphone"}, {"ishd", "1"}, {"id", "{topic}"}, {"pageindex", "1"}, {"pagesize", "10"}},
         "AppItems",
         appKeys},
        {"developer apps",
         kApi + "CompanyAppsByJson.ashx",
         {{"platform", "iphone"}, {"ishd", "1"}, {"appid", "{app}"}, {"pageindex", "1"}, {"pagesize", "10"}},
         "[]",
         appKeys},
        {"top-level groups",
         kApi + "ClientCategoryByJson.ashx",
         {{"type", "Game"}, {"client", "iphone"}},
         "[]",
         {"Name", "Icon", "Count", "NewCount"}},
        {"category menu",
         kApi + "Categorybyjson.ashx",
         {{"type", "Soft"}, {"client", "iphone"}},
         "[]",
         {"ID", "ParentID", "Name", "EnglishName", "AppCount", "Icon"}},
        {"albums",
         kApi + "Subjectbyjson.ashx",
         {{"currentPage", "1"}, {"pagesize", "10"}, {"category", "1"}, {"type", "0"}, {"version", "210"}},
         "[]",
         {"AppCount", "Content", "ID", "Icon", "Name", "ViewCount", "Logo_Rect"}},
        {"album",
         kApi + "SubjectDetailbyjson.ashx",
         {{"pageindex", "1"}, {"pagesize", "10"}, {"SubjectId", "{album}"}},
         "{}",
         {"Name", "Description", "Logo_Rect_IOS", "AppItems"}},
        {"album apps",
         kApi + "SubjectDetailbyjson.ashx",
         {{"pageindex", "1"}, {"pagesize", "10"}, {"SubjectId", "{album}"}},
         "AppItems",
         appKeys},
        {"home banners",
         kApi + "IndexAd.ashx",
         {{"type", "images"}, {"adname", "首页顶部图片"}, {"client", "iphone"}},
         "Images",
         {"ID", "Url", "Type"}},
        {"BT banners",
         kApi + "IndexAd.ashx",
         {{"type", "images"}, {"adname", "IOS客户端BT应用推荐2.1"}},
         "Images",
         {"ID", "Url", "Type"}},
        {"home section apps",
         kApi + "IndexAd.ashx",
         {{"type", "jsonandimages"}, {"adname", "首页小编推荐"}},
         "Apps",
         {"ID", "Name", "Icon", "Size"}},
        {"home section pictures",
         kApi + "IndexAd.ashx",
         {{"type", "jsonandimages"}, {"adname", "首页网游推荐"}},
         "Images",
         {"ID", "Url", "Type"}},
        {"hot words",
         kApi + "HotKeyWordsByJson.ashx",
         {{"limit", "10"}, {"platform", "iphone"}},
         "[]",
         {"Keywords"}},
        {"suggestions",
         kApi + "LinkageSearch.ashx",
         {{"searchkey", "{key}"}, {"platform", "iphone"}},
         "[]",
         {"LinkageKey", "Category", "EnglishName", "Type"}},
        {"detail",
         kApi + "AppInfoByJson.ashx",
         {{"id", "{app}"}, {"version", "400"}},
         "{}",
         {"ID",
          "AppStoreID",
          "CompanyID",
          "CommentCount",
          "DownloadCount",
          "VisitCount",
          "Did",
          "HotValue",
          "HasLink",
          "GradeUserCount",
          "AppType",
          "CompanyAppCount",
          "RequiresVersion",
          "GameGrade",
          "MusicGrade",
          "OperationGrade",
          "GamePlayGrade",
          "SubjectCount",
          "Size",
          "AppStar",
          "CurrentPrice",
          "TotalPoints",
          "Name",
          "EnglishName",
          "AppStoreUrl",
          "Version",
          "IconUrl",
          "CategoryName",
          "CategoryEnglishName",
          "Language",
          "CompanyName",
          "ReleaseDate",
          "ModifyTime",
          "Requirements",
          "OriginalDescription",
          "ChineseDescription",
          "Recommend",
          "PriceUnit",
          "BundleID",
          "TotalPointsDesc",
          "VideoUrl",
          "IpaUrl",
          "RelateApps",
          "AppSubjects",
          "AppImages"}},
        {"download addresses",
         kApi + "appdownloadlistbyjson.ashx",
         {{"id", "{addresses}"}},
         "[]",
         {"AppType", "Version", "BtnTxt", "Url"}},
        {"comments",
         kApi + "appcommentlistbyjson.ashx",
         {{"ID", "{comments}"}, {"currentpage", "1"}},
         "CommentItems",
         {"ID", "NickName", "Icon|Logo", "Star", "CreateTime", "Comment|Content", "Hot", "Replys"}},
        {"articles",
         "/api-news/NewsListByJson.ashx",
         {{"orderby", "iphone"}, {"category", "600"}, {"appid", "{articles}"}},
         "[]",
         {"ID", "CommentCount", "CategoryID", "Logo", "Summary", "Title"}},
        {"article",
         "/API-NEWS/NewsInfoByJson.ashx",
         {{"ID", "{article}"}},
         "{}",
         {"Title", "ModifyTime", "CommentCount", "Author", "Summary", "TotalPage", "App"}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fields fields = c.fields;
        for (auto& [name, value] : fields) {
            if (ids.contains(value)) value = ids.value(value);
            ASSERT_FALSE(value.startsWith(QLatin1Char('{'))) << "no sample for " << value.toStdString();
        }
        const HttpResult reply = api(c.path, fields);
        ASSERT_EQ(reply.status, 200);
        const QJsonDocument doc = reply.json();
        QJsonArray items;
        if (c.items == "[]") {
            items = doc.array();
        } else if (c.items == "{}") {
            items.append(doc.object());
        } else {
            items = doc.object().value(c.items).toArray();
        }
        ASSERT_FALSE(items.isEmpty()) << reply.body.left(300).toStdString();
        for (const QJsonValue& item : items) {
            const QJsonObject o = item.toObject();
            for (const QString& key : c.keys) {
                const QStringList either = key.split(QLatin1Char('|'));
                const bool present = std::any_of(either.begin(), either.end(),
                                                 [&](const QString& k) { return o.contains(k); });
                EXPECT_TRUE(present) << "missing " << key.toStdString();
            }
        }
    }
}

TEST_F(PortalSimCatalogueTest, PictureAndPackageAddressesPointBackAtTheSim) {
    const QJsonObject app = apiJson(kApi + "applistbyjson.ashx", {{"pagesize", "1"}})
                                .object()
                                .value("AppItems")
                                .toArray()
                                .first()
                                .toObject();
    const QString id = QString::number(app.value("ID").toInt());
    const QJsonObject detail = apiJson(kApi + "AppInfoByJson.ashx", {{"id", id}}).object();
    QStringList pictures{app.value("IconUrl").toString(),
                         detail.value("AppImages").toArray().first().toString()};
    pictures << apiJson(kApi + "IndexAd.ashx", {{"type", "images"}, {"adname", "首页顶部图片"}})
                    .object()
                    .value("Images")
                    .toArray()
                    .first()
                    .toObject()
                    .value("Url")
                    .toString();
    pictures
        << apiJson(kApi + "TagGroupByJson.ashx", {}).array().first().toObject().value("BigIcon").toString();

    for (const QString& address : pictures) {
        SCOPED_TRACE(address.toStdString());
        const QUrl url(address);
        EXPECT_EQ(url.authority(), sim().host());
        const HttpResult reply = get(url);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, "image/png");
        const QImage image = QImage::fromData(reply.body, "PNG");
        EXPECT_FALSE(image.isNull());
    }
    // A picture of something the catalogue does not hold is not found.
    EXPECT_EQ(get(sim().url("/img/icon/999999.png")).status, 404);

    const HttpResult address =
        api(kApi + "IphoneDownLoad.ashx",
            {{"appid", id}, {"p_UniqueIdentifier", "X"}, {"p_Partners", "EG_WGZHQH_5351"}, {"type", "2"}});
    EXPECT_EQ(QUrl(QString::fromUtf8(address.body)).authority(), sim().host());
    EXPECT_TRUE(address.body.endsWith(".ipa")) << address.body.toStdString();
}

// The word on a picture is drawn white, on colours that are never white, clipped to the picture less a margin
// of 8 pixels: white along that clip edge is a word cut off there ("tenti" of "attention").
TEST_F(PortalSimCatalogueTest, CategoryPicturesShowTheirWholeWord) {
    QStringList icons;
    for (const QJsonValue& v : apiJson(kApi + "ClientCategoryByJson.ashx", {{"type", "Game"}}).array())
        icons << v.toObject().value("Icon").toString();
    for (const char* type : {"Game", "Soft"}) {
        for (const QJsonValue& v : apiJson(kApi + "Categorybyjson.ashx", {{"type", type}}).array())
            icons << v.toObject().value("Icon").toString();
    }
    ASSERT_GE(icons.size(), 4);
    for (const QString& address : icons) {
        SCOPED_TRACE(address.toStdString());
        const QImage image =
            QImage::fromData(get(QUrl(address)).body, "PNG").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        const QRect clip = image.rect().adjusted(8, 8, -8, -8);
        const QRect inside = clip.adjusted(2, 2, -2, -2);
        int white = 0;
        int whiteOnTheClipEdge = 0;
        for (int y = clip.top(); y <= clip.bottom(); ++y) {
            for (int x = clip.left(); x <= clip.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::min({c.red(), c.green(), c.blue()}) < 245) continue;
                ++white;
                whiteOnTheClipEdge += !inside.contains(x, y);
            }
        }
        EXPECT_GT(white, 0) << "no word drawn";
        EXPECT_EQ(whiteOnTheClipEdge, 0);
    }
}

TEST_F(PortalSimCatalogueTest, PagesCoverTheListOnceInOrder) {
    const Fields filter{{"category", escapeOnce("games")}, {"order", "hot"}};
    const int total = totalCount(filter);
    ASSERT_GT(total, 30);
    const QJsonArray apps = allApps(filter, 13);
    EXPECT_EQ(apps.size(), total);
    QSet<int> seen;
    int lastDownloads = INT_MAX;
    for (const QJsonValue& v : apps) {
        const QJsonObject o = v.toObject();
        EXPECT_FALSE(seen.contains(o.value("ID").toInt()));
        seen.insert(o.value("ID").toInt());
        EXPECT_LE(o.value("DownloadCount").toInt(), lastDownloads);
        lastDownloads = o.value("DownloadCount").toInt();
    }
    Fields past = filter;
    past << Fields{{"currentpage", QString::number(total / 13 + 2)}, {"pagesize", "13"}};
    EXPECT_TRUE(apiJson(kApi + "applistbyjson.ashx", past).object().value("AppItems").toArray().isEmpty());
}

TEST_F(PortalSimCatalogueTest, CategoryFiltersSplitTheCatalogue) {
    const int all = totalCount({{"category", ""}});
    const int games = totalCount({{"category", escapeOnce("games")}});
    const int soft = totalCount({{"category", escapeOnce("soft")}});
    ASSERT_GT(games, 0);
    ASSERT_GT(soft, 0);
    EXPECT_EQ(games + soft, all);

    // The menu's sub-categories list only their own apps and together make up all games.
    int sum = 0;
    for (const QJsonValue& v : apiJson(kApi + "Categorybyjson.ashx", {{"type", "Game"}}).array()) {
        const QJsonObject category = v.toObject();
        if (category.value("ID").toInt() == 36) continue;  // the all-games entry
        const QJsonArray apps = allApps({{"category", escapeOnce(category.value("EnglishName").toString())}});
        EXPECT_EQ(apps.size(), category.value("AppCount").toInt());
        for (const QJsonValue& app : apps) {
            EXPECT_EQ(app.toObject().value("CategoryName").toString(), category.value("Name").toString());
        }
        sum += static_cast<int>(apps.size());
    }
    EXPECT_EQ(sum, games);
    EXPECT_EQ(totalCount({{"category", escapeOnce("nosuchcategory")}}), 0);
}

TEST_F(PortalSimCatalogueTest, DoublyEscapedKeywordWithAmpersandFindsItsApp) {
    QString name;
    for (const QJsonValue& v : allApps({})) {
        if (v.toObject().value("Name").toString().contains(QLatin1Char('&'))) {
            name = v.toObject().value("Name").toString();
            break;
        }
    }
    ASSERT_FALSE(name.isEmpty()) << "the catalogue holds no name with '&'";
    const QString keyword = name.left(name.indexOf(QLatin1Char('&')) + 2);  // Chinese, '&' and one more

    sim().clearLog();
    const QJsonArray hits = allApps({{"keyword", escapeOnce(keyword)}, {"tag", ""}, {"company", ""}});
    ASSERT_FALSE(hits.isEmpty());
    bool found = false;
    for (const QJsonValue& v : hits) {
        const QString hit = v.toObject().value("Name").toString();
        EXPECT_TRUE(hit.contains(keyword)) << hit.toStdString();
        found = found || hit == name;
    }
    EXPECT_TRUE(found);

    // The server saw the keyword decoded once: still escaped by the client, "&" as %26.
    const QJsonArray logged = sim().requestsTo("applistbyjson.ashx");
    ASSERT_FALSE(logged.isEmpty());
    const QString seen = testsupport::PortalSim::fieldValue(logged.first().toObject(), "keyword");
    EXPECT_TRUE(seen.contains("%26")) << seen.toStdString();
    EXPECT_FALSE(seen.contains(QLatin1Char('&')));
}

TEST_F(PortalSimCatalogueTest, TagAndOnlineGameFiltersAgree) {
    // The full lists of the home tab send the tag escaped once, the app lists twice: both mean the same tag.
    const int once = totalCount({{"tag", "网游"}});
    const int twice = totalCount({{"tag", escapeOnce("网游")}});
    const int online = totalCount({{"isnetgame", "1"}});
    EXPECT_GT(once, 0);
    EXPECT_EQ(once, twice);
    EXPECT_EQ(once, online);
    EXPECT_LT(online, totalCount({}));
}

TEST_F(PortalSimCatalogueTest, DeveloperSuggestionLeadsToThatDevelopersApps) {
    const QJsonObject app = apiJson(kApi + "applistbyjson.ashx", {{"pagesize", "1"}})
                                .object()
                                .value("AppItems")
                                .toArray()
                                .first()
                                .toObject();
    const QString developer = app.value("CompanyName").toString();
    ASSERT_FALSE(developer.isEmpty());
    // The client shows suggestions in the reply's order and offers only a first one as a developer.
    const QJsonArray suggestions = apiJson(kApi + "LinkageSearch.ashx", {{"searchkey", developer}}).array();
    ASSERT_FALSE(suggestions.isEmpty());
    const QJsonObject first = suggestions.first().toObject();
    EXPECT_EQ(first.value("Type").toInt(), 1);
    EXPECT_EQ(first.value("LinkageKey").toString(), developer);

    // Searching by the suggestion's code (sent unescaped, as the search tab does) lists only that developer.
    const QJsonArray apps = allApps({{"company", first.value("Category").toString()}, {"order", "hot"}});
    ASSERT_FALSE(apps.isEmpty());
    bool found = false;
    for (const QJsonValue& v : apps) {
        EXPECT_EQ(v.toObject().value("CompanyName").toString(), developer);
        found = found || v.toObject().value("ID") == app.value("ID");
    }
    EXPECT_TRUE(found);
}

TEST_F(PortalSimCatalogueTest, RanksComeInBatchesFromTheRowsShown) {
    const auto batch = [](int from) {
        return apiJson(kApi + "RankListByJson.ashx",
                       {{"apptype", "Soft"}, {"datetype", "2"}, {"currentlimit", QString::number(from)}})
            .object()
            .value("AppItems")
            .toArray();
    };
    const QJsonArray first = batch(0);
    const QJsonArray second = batch(static_cast<int>(first.size()));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    QSet<int> ids;
    for (const QJsonArray& list : {first, second}) {
        for (const QJsonValue& v : list) EXPECT_FALSE(ids.contains(v.toObject().value("ID").toInt()));
        for (const QJsonValue& v : list) ids.insert(v.toObject().value("ID").toInt());
    }
    const QSet<int> softIds = [] {
        QSet<int> s;
        for (const QJsonValue& v : allApps({{"category", escapeOnce("soft")}}))
            s.insert(v.toObject().value("ID").toInt());
        return s;
    }();
    for (int id : ids) EXPECT_TRUE(softIds.contains(id)) << id;
}

TEST_F(PortalSimCatalogueTest, TopicCountMatchesItsPagedApps) {
    const QJsonObject topic = apiJson(kApi + "TagGroupByJson.ashx", {}).array().first().toObject();
    const QString id = QString::number(topic.value("ID").toInt());
    int listed = 0;
    int total = -1;
    for (int page = 1; page < 50; ++page) {
        const QJsonObject reply =
            apiJson(kApi + "ResultByTagGroupRule.ashx",
                    {{"id", id}, {"pageindex", QString::number(page)}, {"pagesize", "10"}})
                .object();
        total = reply.value("TotalCount").toInt();
        const int n = static_cast<int>(reply.value("AppItems").toArray().size());
        if (n == 0) break;
        EXPECT_LE(n, 10);
        listed += n;
    }
    EXPECT_GT(total, 0);
    EXPECT_EQ(listed, total);
    EXPECT_EQ(topic.value("AppAuthorisedCount").toInt(), total);
}

TEST_F(PortalSimCatalogueTest, CommentRepliesNestUnderTheirComment) {
    // Some comment in the first apps has replies, and replies carry the same keys.
    const QJsonArray apps =
        apiJson(kApi + "applistbyjson.ashx", {{"pagesize", "30"}}).object().value("AppItems").toArray();
    int replies = 0;
    for (const QJsonValue& app : apps) {
        const QJsonObject page =
            apiJson(kApi + "appcommentlistbyjson.ashx",
                    {{"ID", QString::number(app.toObject().value("ID").toInt())}, {"currentpage", "1"}})
                .object();
        EXPECT_LE(page.value("CommentItems").toArray().size(), 10);
        for (const QJsonValue& c : page.value("CommentItems").toArray()) {
            for (const QJsonValue& r : c.toObject().value("Replys").toArray()) {
                ++replies;
                EXPECT_TRUE(r.toObject().contains("Replys"));
                EXPECT_TRUE(r.toObject().contains("Comment") || r.toObject().contains("Content"));
            }
        }
    }
    EXPECT_GT(replies, 0);
}

TEST_F(PortalSimCatalogueTest, ArticlePagesComeAsJsonThenAsText) {
    QString articleId;
    int pages = 0;
    for (const QJsonValue& app :
         apiJson(kApi + "applistbyjson.ashx", {{"pagesize", "60"}}).object().value("AppItems").toArray()) {
        for (const QJsonValue& a : apiJson("/api-news/NewsListByJson.ashx",
                                           {{"appid", QString::number(app.toObject().value("ID").toInt())}})
                                       .array()) {
            const QString id = QString::number(a.toObject().value("ID").toInt());
            const int total =
                apiJson("/API-NEWS/NewsInfoByJson.ashx", {{"ID", id}}).object().value("TotalPage").toInt();
            if (total > 1) {
                articleId = id;
                pages = total;
                break;
            }
        }
        if (!articleId.isEmpty()) break;
    }
    ASSERT_FALSE(articleId.isEmpty()) << "no article with more than one page";
    const HttpResult second =
        api("/API-NEWS/NewsInfoByJson.ashx", {{"ID", articleId}, {"type", "pageData"}, {"pageNum", "2"}});
    EXPECT_EQ(second.status, 200);
    EXPECT_TRUE(second.json().isNull());
    EXPECT_TRUE(second.body.contains("<p>"));
    const HttpResult past =
        api("/API-NEWS/NewsInfoByJson.ashx",
            {{"ID", articleId}, {"type", "pageData"}, {"pageNum", QString::number(pages + 1)}});
    EXPECT_TRUE(past.body.isEmpty());
}

TEST_F(PortalSimCatalogueTest, ActivitiesAndVersionFollowTheStateKnobs) {
    const auto activityCount = [] {
        const HttpResult reply = get(sim().url("/api/Activity.ashx"));
        EXPECT_TRUE(reply.contentType.startsWith("text/xml"));
        QXmlStreamReader xml(reply.body);
        int count = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("Activity")) ++count;
            if (xml.name() == QLatin1String("EndTime")) {
                EXPECT_TRUE(QDateTime::fromString(xml.readElementText(), "yyyy-MM-dd HH:mm:ss").isValid());
            }
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        return count;
    };
    EXPECT_GT(activityCount(), 0);
    sim().setState(QJsonObject{{"activities", false}, {"clientVersion", "9.8.7"}});
    EXPECT_EQ(activityCount(), 0);
    const HttpResult version = api("/api/functional.aspx", {{"ishd", "1"}, {"platform", "iphone"}});
    EXPECT_TRUE(version.body.contains("<CurrentVersion>9.8.7</CurrentVersion>"))
        << version.body.toStdString();
    sim().setState(QJsonObject{{"activities", true}});
    EXPECT_GT(activityCount(), 0);
}

}  // namespace
}  // namespace simtest

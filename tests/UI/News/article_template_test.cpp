// Filling the article templates: which template a kind takes, how portal values appear (dates, sizes,
// language, kind word), hostile values made harmless, one-pass filling, and the article's web address.
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "Platform/Core/BuildSettings.h"
#include "UI/News/ArticleTemplate.h"

namespace {

using namespace article;

QJsonObject appObject() {
    return QJsonObject{{QStringLiteral("IconUrl"), QStringLiteral("http://127.0.0.1:9/img/icon/7.png")},
                       {QStringLiteral("Name"), QStringLiteral("神庙逃亡")},
                       {QStringLiteral("Size"), 12.3},
                       {QStringLiteral("Language"), QStringLiteral("中文, 英文")},
                       {QStringLiteral("Version"), QStringLiteral("1.2.3")},
                       {QStringLiteral("CategoryName"), QStringLiteral("动作")},
                       {QStringLiteral("Recommend"), QStringLiteral("值得一玩")}};
}

QJsonObject detail(const QJsonValue& app) {
    QJsonObject d{{QStringLiteral("Title"), QStringLiteral("《神庙逃亡》评测")},
                  {QStringLiteral("ModifyTime"), QStringLiteral("2013-09-01 10:30:15")},
                  {QStringLiteral("CommentCount"), 7},
                  {QStringLiteral("Author"), QStringLiteral("小编")},
                  {QStringLiteral("TotalPage"), 2}};
    if (!app.isUndefined()) d.insert(QStringLiteral("App"), app);
    return d;
}

// A template naming every placeholder, so each value can be read back between markers.
const QString kProbe = QStringLiteral(
    "icon=[icon]|appName=[appName]|size=[size]|language=[language]|version=[version]|categoryName=["
    "categoryName]|"
    "recommend=[recommend]|title=[title]|modifyTime=[modifyTime]|commentCount=[commentCount]|author=[author]|"
    "summary=[summary]|pageType=[pageType]|");

QString valueIn(const QString& page, const QString& name) {
    const QString marker = name + QLatin1Char('=');
    const qsizetype at = page.indexOf(marker);
    if (at < 0) return QStringLiteral("<missing>");
    const qsizetype start = at + marker.size();
    return page.mid(start, page.indexOf(QLatin1Char('|'), start) - start);
}

TEST(ArticleTemplate, KindAndAppChooseTheTemplateAndHowValuesShow) {
    struct Case {
        const char* what;
        int tag;
        bool raider;
        QJsonValue app;
        const char* templateName;
        const char* modifyTime;
        const char* pageType;
        const char* size;
        const char* appName;
    };
    const Case cases[] = {
        {"guide with app", kGuide, true, appObject(), "strategyDetail", "2013-09-01 10:30", "攻略", "12.3",
         "神庙逃亡"},
        {"review with app", kGuide, false, appObject(), "strategyDetail", "2013-09-01 10:30", "评测", "12.3",
         "神庙逃亡"},
        {"kind 2 review", kReview, false, appObject(), "strategyDetail", "2013-09-01 10:30", "评测", "12.3",
         "神庙逃亡"},
        {"guide, app null", kGuide, true, QJsonValue(QJsonValue::Null), "newsDetail", "2013-09-01 10:30",
         "攻略", "[size]", "[appName]"},
        {"guide, no app", kGuide, true, QJsonValue(QJsonValue::Undefined), "newsDetail", "2013-09-01 10:30",
         "攻略", "[size]", "[appName]"},
        {"news keeps seconds", kNews, false, appObject(), "newsDetail", "2013-09-01 10:30:15", "新闻",
         "[size]", "[appName]"},
    };
    for (const Case& c : cases) {
        PageInput input;
        input.detailTag = c.tag;
        input.isRaider = c.raider;
        input.detail = detail(c.app);
        input.body = QStringLiteral("<p>正文</p>");
        EXPECT_EQ(templateNameFor(input), QLatin1String(c.templateName)) << c.what;
        // The news template has no app placeholders: they stay as the template wrote them.
        const QString page = pageHtml(kProbe, input);
        EXPECT_EQ(valueIn(page, QStringLiteral("modifyTime")), QString::fromUtf8(c.modifyTime)) << c.what;
        EXPECT_EQ(valueIn(page, QStringLiteral("pageType")), QString::fromUtf8(c.pageType)) << c.what;
        EXPECT_EQ(valueIn(page, QStringLiteral("size")), QString::fromUtf8(c.size)) << c.what;
        EXPECT_EQ(valueIn(page, QStringLiteral("appName")), QString::fromUtf8(c.appName)) << c.what;
        EXPECT_EQ(valueIn(page, QStringLiteral("commentCount")), QStringLiteral("7")) << c.what;
        EXPECT_EQ(valueIn(page, QStringLiteral("summary")), QStringLiteral("<p>正文</p>")) << c.what;
    }
    PageInput other;
    other.detailTag = 4;
    other.detail = detail(appObject());
    EXPECT_TRUE(templateNameFor(other).isEmpty());
    EXPECT_TRUE(pageHtml(kProbe, other).isEmpty()) << "any other kind shows nothing";
}

TEST(ArticleTemplate, PortalValuesAppearAsTheReaderExpects) {
    struct Case {
        const char* what;
        const char* key;  // in App
        QJsonValue value;
        const char* placeholder;
        const char* shown;
    };
    const Case cases[] = {
        {"whole megabytes", "Size", 45.0, "size", "45"},
        {"fractional megabytes", "Size", 0.5, "size", "0.5"},
        {"size as text", "Size", QStringLiteral("12.3"), "size", "12.3"},
        {"two languages", "Language", QStringLiteral("中文, 英文"), "language", "中文, 英文"},
        {"no language", "Language", QStringLiteral(""), "language", ""},
        {"language missing", "Language", QJsonValue(QJsonValue::Undefined), "language", ""},
        {"language null", "Language", QJsonValue(QJsonValue::Null), "language", ""},
        {"ampersand in a name", "Name", QStringLiteral("Tom & Jerry"), "appName", "Tom &amp; Jerry"},
    };
    for (const Case& c : cases) {
        QJsonObject app = appObject();
        if (c.value.isUndefined()) {
            app.remove(QLatin1String(c.key));
        } else {
            app.insert(QLatin1String(c.key), c.value);
        }
        PageInput input;
        input.detail = detail(app);
        EXPECT_EQ(valueIn(pageHtml(kProbe, input), QLatin1String(c.placeholder)), QString::fromUtf8(c.shown))
            << c.what;
    }

    struct Time {
        const char* given;
        int tag;
        const char* shown;
    };
    const Time times[] = {{"2013-09-01 10:30:15", kReview, "2013-09-01 10:30"},
                          {"2013-09-01 10:30:15", kNews, "2013-09-01 10:30:15"},
                          {"2013-09-01", kGuide, "2013-09"},
                          {"abc", kGuide, "abc"},
                          {"", kGuide, ""}};
    for (const Time& t : times) {
        PageInput input;
        input.detailTag = t.tag;
        input.detail = detail(appObject());
        input.detail.insert(QStringLiteral("ModifyTime"), QString::fromUtf8(t.given));
        EXPECT_EQ(valueIn(pageHtml(kProbe, input), QStringLiteral("modifyTime")), QString::fromUtf8(t.shown))
            << t.given;
    }
}

TEST(ArticleTemplate, HostileValuesAreMadeHarmless) {
    QJsonObject app = appObject();
    app.insert(QStringLiteral("Name"), QStringLiteral("<img src=x onerror=alert(1)>"));
    app.insert(QStringLiteral("IconUrl"), QStringLiteral("javascript:alert(1)"));
    app.insert(QStringLiteral("Recommend"), QStringLiteral("\" onmouseover=\"alert(1)"));
    QJsonObject d = detail(app);
    d.insert(QStringLiteral("Title"), QStringLiteral("<script>alert('t')</script>"));
    d.insert(QStringLiteral("Author"), QStringLiteral("[summary][title]"));
    d.insert(QStringLiteral("ModifyTime"), QStringLiteral("[pageType]2013-09-01 10:30:15"));
    PageInput input;
    input.detail = d;
    input.body = QStringLiteral("<p>[author]</p>");
    const QString page = pageHtml(kProbe, input);
    EXPECT_EQ(valueIn(page, QStringLiteral("appName")), QStringLiteral("&lt;img src=x onerror=alert(1)&gt;"));
    EXPECT_EQ(valueIn(page, QStringLiteral("icon")), QString());
    EXPECT_EQ(valueIn(page, QStringLiteral("recommend")),
              QStringLiteral("&quot; onmouseover=&quot;alert(1)"));
    EXPECT_EQ(valueIn(page, QStringLiteral("title")),
              QStringLiteral("&lt;script&gt;alert(&#39;t&#39;)&lt;/script&gt;"));
    // One pass: a value naming a placeholder stays as written.
    EXPECT_EQ(valueIn(page, QStringLiteral("author")), QStringLiteral("[summary][title]"));
    EXPECT_EQ(valueIn(page, QStringLiteral("modifyTime")), QStringLiteral("[pageType]2013-09-01 10:30"));
    EXPECT_EQ(valueIn(page, QStringLiteral("summary")), QStringLiteral("<p>[author]</p>"));
}

TEST(ArticleTemplate, TheBodyIsCleanedOfScriptsAndKeepsItsContent) {
    struct Case {
        const char* what;
        const char* body;
        const char* shown;
    };
    const Case cases[] = {
        {"plain paragraphs", "<p>第一段</p><p>第二段</p>", "<p>第一段</p><p>第二段</p>"},
        {"script with its text", "<p>a</p><script>alert(1)</script><p>b</p>", "<p>a</p><p>b</p>"},
        {"script in capitals", "<SCRIPT type=\"text/javascript\">x()</SCRIPT >c", "c"},
        {"unclosed script", "d<script>never ends", "d"},
        {"event attribute", "<img src=\"http://h/a.png\" onerror=\"alert(1)\">",
         "<br><img src=\"http://h/a.png\">"},
        {"event without quotes", "<div onclick=alert(1) class=x>t</div>", "<div class=\"x\">t</div>"},
        {"script link", "<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"disguised script link", "<a href=\" jav&#x61;script&colon;alert(1)\">x</a>", "<a>x</a>"},
        {"script link with tab", "<a href=\"java\tscript:alert(1)\">x</a>", "<a>x</a>"},
        {"data page", "<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "<a>x</a>"},
        {"web link kept", "<a href=\"http://h/p.html\" target=\"_blank\">x</a>",
         "<a href=\"http://h/p.html\" target=\"_blank\">x</a>"},
        {"relative link kept", "<a href='/review/view-1.html'>x</a>",
         "<a href=\"/review/view-1.html\">x</a>"},
        {"frame", "<iframe src=\"http://h/\"></iframe>e", "e"},
        {"object", "<object data=\"x.swf\"><param name=a></object>f", "f"},
        {"svg with onload", "<svg onload=alert(1)><circle/></svg>g", "g"},
        {"style element", "<style>body{display:none}</style>h", "h"},
        {"style expression", "<p style=\"width:expression(alert(1))\">i</p>", "<p>i</p>"},
        {"plain style kept", "<p style=\"color:red\">j</p>", "<p style=\"color:red\">j</p>"},
        {"base and meta", "<base href=\"http://evil/\"><meta http-equiv=refresh content=0>k", "k"},
        {"comment", "<!-- <script>x</script> -->l", "l"},
        {"lone angle", "1 < 2 > 0", "1 &lt; 2 > 0"},
        {"picture sizes disabled", "<img src=\"http://h/a.png\" width=\"300\" height=\"200\"/>",
         "<br><img src=\"http://h/a.png\" width2=\"300\" height2=\"200\"/>"},
        {"video and embed on own lines", "<video src=\"http://h/v.mp4\"></video><embed src=\"http://h/e\">",
         "<br><video src=\"http://h/v.mp4\"></video><br><embed src=\"http://h/e\">"},
        {"no-break spaces dropped", "甲&nbsp;乙", "甲乙"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rewriteBody(cleanHtml(QString::fromUtf8(c.body))), QString::fromUtf8(c.shown)) << c.what;
    }
}

TEST(ArticleTemplate, FillingIsOnePassAndLeavesUnknownBrackets) {
    const QHash<QString, QString> values{{QStringLiteral("a"), QStringLiteral("[b]")},
                                         {QStringLiteral("b"), QStringLiteral("B")}};
    EXPECT_EQ(fillPlaceholders(QStringLiteral("[a][b][c] [ [a"), values), QStringLiteral("[b]B[c] [ [a"));
    EXPECT_EQ(fillPlaceholders(QStringLiteral("[[a]]"), values), QStringLiteral("[[b]]"));
}

TEST(ArticleTemplate, TheTemplatesOfTheClientHoldTheirPlaceholders) {
    const QString folder = platform::build::resourcesPath() + QStringLiteral("/html/");
    for (const char* name : {"strategyDetail", "newsDetail"}) {
        QFile file(folder + QLatin1String(name) + QStringLiteral(".html"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(file.readAll());
        for (const char* p :
             {"[title]", "[modifyTime]", "[commentCount]", "[author]", "[summary]", "[pageType]"})
            EXPECT_TRUE(text.contains(QLatin1String(p))) << name << " " << p;
    }
    QFile strategy(folder + QStringLiteral("strategyDetail.html"));
    ASSERT_TRUE(strategy.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(strategy.readAll());
    for (const char* p :
         {"[icon]", "[appName]", "[size]", "[language]", "[version]", "[categoryName]", "[recommend]"})
        EXPECT_TRUE(text.contains(QLatin1String(p))) << p;
}

TEST(ArticleTemplate, WebAddressesJoinWithOneSlash) {
    struct Case {
        const char* host;
        const char* path;
        const char* joined;
    };
    const Case cases[] = {
        {"www.yoquel.com", "review/view-5.html", "http://www.yoquel.com/review/view-5.html"},
        {"www.yoquel.com/", "review/view-5.html", "http://www.yoquel.com/review/view-5.html"},
        {"www.yoquel.com", "/review/view-5.html", "http://www.yoquel.com/review/view-5.html"},
        {"www.yoquel.com//", "//review/view-5.html", "http://www.yoquel.com/review/view-5.html"},
        {"127.0.0.1:18080", "client", "http://127.0.0.1:18080/client"},
        {"http://web.host", "review/view-5.html", "http://web.host/review/view-5.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(webAddress(QLatin1String(c.host), QLatin1String(c.path)), QLatin1String(c.joined))
            << c.host;
    qputenv("YOQUEL_WEB_HOST", "web.example:81/");
    EXPECT_EQ(articleWebAddress(42), QStringLiteral("http://web.example:81/review/view-42.html"));
    qunsetenv("YOQUEL_WEB_HOST");
}

}  // namespace

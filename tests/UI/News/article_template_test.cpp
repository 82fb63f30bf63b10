// Filling the article templates: which template a kind takes, how portal values appear (dates, sizes,
// language, kind word), hostile values made harmless, what the cleaner lets the page load (only the
// portal's hosts, as they stand at run time) and which styles it keeps, one-pass filling, the page's
// policy, and the article's web address.
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "Platform/Core/BuildSettings.h"
#include "UI/News/ArticleTemplate.h"

namespace {

using namespace article;

// The four host variables the fixture overrides; TearDown restores them by index, so this order
// must match the order in which SetUp appends to saved_.
const char* const kHostVariables[] = {"YOQUEL_API_HOST", "YOQUEL_WEB_HOST", "YOQUEL_PICTURE_HOST",
                                      "YOQUEL_VIDEO_HOST"};

// The portal's four hosts set at run time, as a deployment overrides them; restored afterwards.
class ArticleTemplate : public ::testing::Test {
protected:
    // Records each variable's previous value, then gives every host a test value. Only the web
    // host carries a port, which the host and policy tests use to show ports being matched and
    // kept.
    void SetUp() override {
        // An unset variable is stored as a null QByteArray, the marker TearDown uses to unset it
        // again rather than set it to empty.
        for (const char* name : kHostVariables) saved_.append(qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv("YOQUEL_API_HOST", "api.portal.test");
        qputenv("YOQUEL_WEB_HOST", "www.portal.test:8080");
        qputenv("YOQUEL_PICTURE_HOST", "pic.portal.test");
        qputenv("YOQUEL_VIDEO_HOST", "video.portal.test");
    }
    // Walks kHostVariables and saved_ in step, so a test that calls qputenv on a host partway
    // through leaves nothing behind for the next test.
    void TearDown() override {
        for (int i = 0; i < int(std::size(kHostVariables)); ++i) {
            if (saved_.at(i).isNull())
                qunsetenv(kHostVariables[i]);
            else
                qputenv(kHostVariables[i], saved_.at(i));
        }
    }
    // Runs cleanHtml and then rewriteBody, so the expected strings of the cleaning and host tests
    // show the result of both steps; the style test calls cleanHtml alone.
    static QString cleaned(const char* body) { return rewriteBody(cleanHtml(QString::fromUtf8(body))); }

private:
    QList<QByteArray> saved_;
};

// A complete App object with every field the probe shows; tests copy it and change one key at a
// time, and Size is a number so its formatting can be checked.
QJsonObject appObject() {
    return QJsonObject{{QStringLiteral("IconUrl"), QStringLiteral("http://pic.portal.test/img/icon/7.png")},
                       {QStringLiteral("Name"), QStringLiteral("神庙逃亡")},
                       {QStringLiteral("Size"), 12.3},
                       {QStringLiteral("Language"), QStringLiteral("中文, 英文")},
                       {QStringLiteral("Version"), QStringLiteral("1.2.3")},
                       {QStringLiteral("CategoryName"), QStringLiteral("动作")},
                       {QStringLiteral("Recommend"), QStringLiteral("值得一玩")}};
}

// ModifyTime carries seconds and CommentCount is the number 7, so tests can see seconds dropped or
// kept and a number shown as text.
QJsonObject detail(const QJsonValue& app) {
    QJsonObject d{{QStringLiteral("Title"), QStringLiteral("《神庙逃亡》评测")},
                  {QStringLiteral("ModifyTime"), QStringLiteral("2013-09-01 10:30:15")},
                  {QStringLiteral("CommentCount"), 7},
                  {QStringLiteral("Author"), QStringLiteral("小编")},
                  {QStringLiteral("TotalPage"), 2}};
    // An undefined value leaves the App key out entirely, which the cases treat apart from an App
    // key that holds null.
    if (!app.isUndefined()) d.insert(QStringLiteral("App"), app);
    return d;
}

// A template naming every placeholder, so each value can be read back between markers.
const QString kProbe = QStringLiteral(
    "icon=[icon]|appName=[appName]|size=[size]|language=[language]|version=[version]|categoryName=["
    "categoryName]|"
    "recommend=[recommend]|title=[title]|modifyTime=[modifyTime]|commentCount=[commentCount]|author=[author]|"
    "summary=[summary]|pageType=[pageType]|");

// Reads back one filled value: it finds the first name= marker and returns the text up to the next
// '|'. For kProbe filled with Size 12.3, the name size gives 12.3; a missing marker gives
// <missing> so the failed check stays readable.
QString valueIn(const QString& page, const QString& name) {
    const QString marker = name + QLatin1Char('=');
    const qsizetype at = page.indexOf(marker);
    if (at < 0) return QStringLiteral("<missing>");
    const qsizetype start = at + marker.size();
    // If no '|' follows, the length is negative and mid returns the rest of the page.
    return page.mid(start, page.indexOf(QLatin1Char('|'), start) - start);
}

TEST_F(ArticleTemplate, KindAndAppChooseTheTemplateAndHowValuesShow) {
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
    // The template depends on both kind and App: guide and review kinds with an App object take
    // strategyDetail, and a null or absent App sends them to newsDetail with the app placeholders
    // left as written. The seconds follow the kind alone: guide and review drop them, and news
    // keeps them even with an App. Under kGuide, isRaider alone picks the kind word.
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
        // The comment count comes from the number 7 and is shown for every kind, news included.
        EXPECT_EQ(valueIn(page, QStringLiteral("commentCount")), QStringLiteral("7")) << c.what;
        // The summary is the body inserted as markup, not escaped like the other values.
        EXPECT_EQ(valueIn(page, QStringLiteral("summary")), QStringLiteral("<p>正文</p>")) << c.what;
    }
    // Kind 4 gets no template: templateNameFor gives an empty name and pageHtml an empty page,
    // even with an App present.
    PageInput other;
    other.detailTag = 4;
    other.detail = detail(appObject());
    EXPECT_TRUE(templateNameFor(other).isEmpty());
    EXPECT_TRUE(pageHtml(kProbe, other).isEmpty()) << "any other kind shows nothing";
}

TEST_F(ArticleTemplate, PortalValuesAppearAsTheReaderExpects) {
    struct Case {
        const char* what;
        const char* key;  // in App
        QJsonValue value;
        const char* placeholder;
        const char* shown;
    };
    // Size prints a whole number without a decimal part (45.0 shows 45) and keeps a fraction
    // (0.5); text passes through. An empty, absent or null Language all show as nothing, and names
    // are HTML-escaped.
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
        // Undefined in the table means removing the key, so absent and null are tested as separate
        // cases.
        if (c.value.isUndefined()) {
            app.remove(QLatin1String(c.key));
        } else {
            app.insert(QLatin1String(c.key), c.value);
        }
        PageInput input;
        // Kind and isRaider stay at PageInput's defaults, and the cases expect the app
        // placeholders to be filled under them.
        input.detail = detail(app);
        EXPECT_EQ(valueIn(pageHtml(kProbe, input), QLatin1String(c.placeholder)), QString::fromUtf8(c.shown))
            << c.what;
    }

    struct Time {
        const char* given;
        int tag;
        const char* shown;
    };
    // Review and guide kinds shorten the time, while news leaves it whole. A full time goes from
    // 19 to 16 characters and a date alone from 10 to 7, while a three-letter value and an empty
    // one come back unchanged.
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

TEST_F(ArticleTemplate, HostileValuesAreMadeHarmless) {
    QJsonObject app = appObject();
    app.insert(QStringLiteral("Name"), QStringLiteral("<img src=x onerror=alert(1)>"));
    // An icon address with a javascript scheme is not escaped but dropped, which leaves the icon
    // value empty.
    app.insert(QStringLiteral("IconUrl"), QStringLiteral("javascript:alert(1)"));
    // A double quote that would end a quoted attribute is escaped to &quot;.
    app.insert(QStringLiteral("Recommend"), QStringLiteral("\" onmouseover=\"alert(1)"));
    QJsonObject d = detail(app);
    d.insert(QStringLiteral("Title"), QStringLiteral("<script>alert('t')</script>"));
    d.insert(QStringLiteral("Author"), QStringLiteral("[summary][title]"));
    // The time starts with a placeholder name: that name stays literal, while the seconds are
    // still cut from the end.
    d.insert(QStringLiteral("ModifyTime"), QStringLiteral("[pageType]2013-09-01 10:30:15"));
    PageInput input;
    input.detail = d;
    // The body names a placeholder too; the summary check shows that it is left unfilled.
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

TEST_F(ArticleTemplate, TheBodyIsCleanedOfScriptsAndKeepsItsContent) {
    struct Case {
        const char* what;
        const char* body;
        const char* shown;
    };
    // Elements that carry code or other documents (script, style, iframe, object, svg, comments)
    // go with all their content, and an unclosed script takes the rest of the body. Event
    // attributes go whatever their quoting, and the values that remain come back double-quoted. A
    // link with a script or data scheme, even when hidden by entities, a leading space or a tab,
    // loses its href but keeps its text, and target goes. Pictures, videos and embeds get a
    // leading <br>, width and height become width2 and height2, a lone '<' is escaped while '>'
    // stays, and &nbsp; is removed.
    const Case cases[] = {
        {"plain paragraphs", "<p>第一段</p><p>第二段</p>", "<p>第一段</p><p>第二段</p>"},
        {"script with its text", "<p>a</p><script>alert(1)</script><p>b</p>", "<p>a</p><p>b</p>"},
        {"script in capitals", "<SCRIPT type=\"text/javascript\">x()</SCRIPT >c", "c"},
        {"unclosed script", "d<script>never ends", "d"},
        {"event attribute", "<img src=\"http://pic.portal.test/a.png\" onerror=\"alert(1)\">",
         "<br><img src=\"http://pic.portal.test/a.png\">"},
        {"event without quotes", "<div onclick=alert(1) class=x>t</div>", "<div class=\"x\">t</div>"},
        {"script link", "<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"disguised script link", "<a href=\" jav&#x61;script&colon;alert(1)\">x</a>", "<a>x</a>"},
        {"script link with tab", "<a href=\"java\tscript:alert(1)\">x</a>", "<a>x</a>"},
        {"data page", "<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "<a>x</a>"},
        // A link stays for the reader to tap (the web view hands it to the browser), but opens no window.
        {"web link kept without its window", "<a href=\"http://h/p.html\" target=\"_blank\">x</a>",
         "<a href=\"http://h/p.html\">x</a>"},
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
        {"picture sizes disabled", "<img src=\"http://pic.portal.test/a.png\" width=\"300\" height=\"200\"/>",
         "<br><img src=\"http://pic.portal.test/a.png\" width2=\"300\" height2=\"200\"/>"},
        {"video and embed of the portal on own lines",
         "<video src=\"http://video.portal.test/v.mp4\"></video><embed src=\"http://video.portal.test/e.swf\">",
         "<br><video src=\"http://video.portal.test/v.mp4\"></video><br><embed "
         "src=\"http://video.portal.test/e.swf\">"},
        {"raw text to the end", "<plaintext><p>m</p><script>x()</script>", "<p>m</p>"},
        {"raw text until its end tag", "<xmp><img src=x onerror=alert(1)></xmp>n", "n"},
        {"listing as plain markup", "<listing><b>o</b></listing>", "<b>o</b>"},
        {"named picture", "<img name=\"getElementsByTagName\"><a name=\"top\">p</a>",
         "<br><img><a name=\"top\">p</a>"},
        {"no-break spaces dropped", "甲&nbsp;乙", "甲乙"},
    };
    // Raw-text elements differ: plaintext keeps what follows as markup and still cleans it, xmp
    // goes with its content, and listing keeps its inner markup. A picture loses its name
    // attribute, while a link keeps it.
    for (const Case& c : cases) EXPECT_EQ(cleaned(c.body), QString::fromUtf8(c.shown)) << c.what;
}

TEST_F(ArticleTemplate, ThePageLoadsNothingButFromThePortalsHosts) {
    struct Case {
        const char* what;
        const char* body;
        const char* shown;
    };
    // A src survives only with an http or https scheme and a host equal to one of the four, port
    // included. The picture host, set without a port, rejects :81, and a portal name used as a
    // user, as the start of another host, after backslashes, or in a scheme-relative, relative or
    // file address (disguised or not) loses the attribute. A srcset goes whole if any entry fails,
    // and poster is checked like src. Table background and ping go, valueless attributes come back
    // as name="", source gets no <br>, links to other web hosts stay, and a file link loses its
    // href.
    const Case cases[] = {
        {"each portal host", "<img src=\"http://api.portal.test/1.png\"><img src=\"https://www.portal.test:8080/2.png\">",
         "<br><img src=\"http://api.portal.test/1.png\"><br><img src=\"https://www.portal.test:8080/2.png\">"},
        {"another host", "<img src=\"http://tracker.example/1.png\" alt=\"a\">", "<br><img alt=\"a\">"},
        {"a portal host on another port", "<img src=\"http://pic.portal.test:81/1.png\">", "<br><img>"},
        {"a portal name as user", "<img src=\"http://pic.portal.test@tracker.example/1.png\">", "<br><img>"},
        {"a portal name as sub-domain", "<img src=\"http://pic.portal.test.tracker.example/1.png\">", "<br><img>"},
        {"backslashes", "<img src=\"http:\\\\tracker.example\\pic.portal.test/1.png\">", "<br><img>"},
        {"no scheme", "<img src=\"//tracker.example/1.png\">", "<br><img>"},
        {"relative", "<img src=\"1.png\">", "<br><img>"},
        {"local file", "<img src=\"file:///etc/passwd\">", "<br><img>"},
        {"disguised local file", "<img src=\"fi&#x6c;e:///etc/passwd\">", "<br><img>"},
        {"srcset of the portal", "<img srcset=\"http://pic.portal.test/1.png 1x, http://pic.portal.test/2.png 2x\">",
         "<br><img srcset=\"http://pic.portal.test/1.png 1x, http://pic.portal.test/2.png 2x\">"},
        {"srcset with one foreign", "<img srcset=\"http://pic.portal.test/1.png 1x,http://tracker.example/2.png 2x\">",
         "<br><img>"},
        {"srcset with a local file", "<img srcset=\"file:///etc/passwd 2x\">", "<br><img>"},
        {"video from elsewhere", "<video autoplay src=\"http://tracker.example/v.mp4\" poster=\"http://tracker.example/p.png\"></video>",
         "<br><video autoplay=\"\"></video>"},
        {"a source of the video host", "<source src=\"http://video.portal.test/v.mp4\">",
         "<source src=\"http://video.portal.test/v.mp4\">"},
        {"embed of a page elsewhere", "<embed src=\"http://tracker.example/page.html\">", "<br><embed>"},
        {"table background", "<table background=\"http://tracker.example/b.png\"></table>", "<table></table>"},
        {"ping", "<a href=\"http://h/\" ping=\"http://tracker.example/p\">q</a>", "<a href=\"http://h/\">q</a>"},
        {"local file link", "<a href=\"file:///etc/passwd\">r</a>", "<a>r</a>"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleaned(c.body), QString::fromUtf8(c.shown)) << c.what;

    // The list follows the hosts set at run time.
    const char* body = "<img src=\"http://cdn.elsewhere.test/1.png\">";
    EXPECT_EQ(cleaned(body), QStringLiteral("<br><img>"));
    // The hosts are read again at cleaning time, so changing the variable changes the next result;
    // TearDown restores it.
    qputenv("YOQUEL_PICTURE_HOST", "cdn.elsewhere.test");
    EXPECT_EQ(cleaned(body), QStringLiteral("<br><img src=\"http://cdn.elsewhere.test/1.png\">"));
}

TEST_F(ArticleTemplate, StylesKeepTextAndBoxesButNothingLaidOverThePage) {
    struct Case {
        const char* what;
        const char* style;
        const char* kept;  // empty: the attribute goes
    };
    // Kept declarations are written back with the space after ';' removed. A declaration is
    // dropped for position, offsets, z-index, transform, a backslash escape, a comment, image-set,
    // expression, or a url() that is off the portal or not a web address; when none remains, the
    // whole attribute goes. Colour, size, background, margin and gradients with nested brackets
    // stay as written.
    const Case cases[] = {
        {"colour and size", "color:red; font-size:14px", "color:red;font-size:14px"},
        {"a full-screen cover", "position:fixed;top:0;left:0;width:100%;height:100%;z-index:9999;background:#fff",
         "width:100%;height:100%;background:#fff"},
        {"position in capitals", "POSITION : absolute; color:#333", "color:#333"},
        {"transform and offsets", "transform:translate(0,-500px);margin-top:4px", "margin-top:4px"},
        {"escaped property", "posit\\69 on:fixed", ""},
        {"comment in a value", "color:red/**/;display:block", "display:block"},
        {"portal picture", "background:url(http://pic.portal.test/b.png)", "background:url(http://pic.portal.test/b.png)"},
        {"picture elsewhere", "background-image:url('http://tracker.example/b.png');color:red", "color:red"},
        {"local picture", "background-image:url(\"file:///etc/passwd\")", ""},
        {"escaped url", "background:u\\72l(http://tracker.example/b.png)", ""},
        {"image set", "background-image:image-set(\"http://tracker.example/b.png\" 1x)", ""},
        {"script address", "background:url(javascript:alert(1))", ""},
        {"expression", "width:expression(alert(1))", ""},
        {"gradient", "background:linear-gradient(#fff, rgb(0,0,0))", "background:linear-gradient(#fff, rgb(0,0,0))"},
    };
    for (const Case& c : cases) {
        // The style is HTML-escaped into the attribute, so the quotes of url('...') and url("...")
        // reach the cleaner as entities.
        const QString body = QStringLiteral("<p style=\"%1\">s</p>").arg(QString::fromUtf8(c.style).toHtmlEscaped());
        // The expected output is built without escaping, which holds because no kept value
        // contains a quote or '&'; an empty kept string means a bare <p>.
        const QString expected = *c.kept ? QStringLiteral("<p style=\"%1\">s</p>").arg(QString::fromUtf8(c.kept))
                                         : QStringLiteral("<p>s</p>");
        EXPECT_EQ(cleanHtml(body), expected) << c.what;
    }
}

TEST_F(ArticleTemplate, FillingIsOnePassAndLeavesUnknownBrackets) {
    const QHash<QString, QString> values{{QStringLiteral("a"), QStringLiteral("[b]")},
                                         {QStringLiteral("b"), QStringLiteral("B")}};
    // Worked: [a] becomes [b] and is not scanned again, [b] becomes B, the unknown [c] stays, and
    // a lone '[' or an unclosed [a is copied as it is.
    EXPECT_EQ(fillPlaceholders(QStringLiteral("[a][b][c] [ [a"), values), QStringLiteral("[b]B[c] [ [a"));
    // Only the inner [a] is replaced: [ + [b] + ] gives [[b]].
    EXPECT_EQ(fillPlaceholders(QStringLiteral("[[a]]"), values), QStringLiteral("[[b]]"));
}

TEST_F(ArticleTemplate, TheTemplatesOfTheClientHoldTheirPlaceholders) {
    const QString folder = platform::build::resourcesPath() + QStringLiteral("/html/");
    for (const char* name : {"strategyDetail", "newsDetail"}) {
        QFile file(folder + QLatin1String(name) + QStringLiteral(".html"));
        // ASSERT ends the whole test when a template cannot be opened.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(file.readAll());
        for (const char* p :
             {"[title]", "[modifyTime]", "[commentCount]", "[author]", "[summary]", "[pageType]"})
            EXPECT_TRUE(text.contains(QLatin1String(p))) << name << " " << p;
        // The policy comes before anything the page loads.
        const qsizetype policy =
            text.indexOf(QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"[contentPolicy]\">"));
        EXPECT_GE(policy, 0) << name;
        // indexOf returns -1 when there is no <link>, so each template must also contain a <link>
        // for this check to pass.
        EXPECT_LT(policy, text.indexOf(QStringLiteral("<link"))) << name;
    }
    // Only strategyDetail must hold the app placeholders; newsDetail is not checked for them.
    QFile strategy(folder + QStringLiteral("strategyDetail.html"));
    ASSERT_TRUE(strategy.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(strategy.readAll());
    for (const char* p :
         {"[icon]", "[appName]", "[size]", "[language]", "[version]", "[categoryName]", "[recommend]"})
        EXPECT_TRUE(text.contains(QLatin1String(p))) << p;
}

TEST_F(ArticleTemplate, ThePagesPolicyNamesThePortalsHostsAndNothingElse) {
    PageInput input;
    input.detail = detail(appObject());
    const QString policy = valueIn(pageHtml(QStringLiteral("contentPolicy=[contentPolicy]|"), input),
                                   QStringLiteral("contentPolicy"));
    // Each host appears in kHostVariables order, once with http and once with https, with its port
    // kept.
    const QString portal = QStringLiteral(
        "http://api.portal.test https://api.portal.test http://www.portal.test:8080 https://www.portal.test:8080 "
        "http://pic.portal.test https://pic.portal.test http://video.portal.test https://video.portal.test");
    // The policy's single quotes come out as &#39;, the same escaping the other values get,
    // because it fills an attribute of the meta tag.
    EXPECT_EQ(policy, QStringLiteral("default-src &#39;none&#39;; img-src &#39;self&#39; %1; media-src &#39;self&#39; %1; "
                                     "style-src &#39;self&#39; %1; style-src-attr &#39;unsafe-inline&#39;; "
                                     "object-src %1; frame-src %1; base-uri &#39;none&#39;; form-action &#39;none&#39;")
                          .arg(portal));
    // A host that could break out of the policy is left out of it.
    qputenv("YOQUEL_VIDEO_HOST", "video.portal.test; script-src *");
    const QString broken = valueIn(pageHtml(QStringLiteral("contentPolicy=[contentPolicy]|"), input),
                                   QStringLiteral("contentPolicy"));
    EXPECT_FALSE(broken.contains(QStringLiteral("script-src"))) << broken.toStdString();
    EXPECT_FALSE(broken.contains(QStringLiteral("video.portal.test"))) << broken.toStdString();
}

TEST_F(ArticleTemplate, WebAddressesJoinWithOneSlash) {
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
    // articleWebAddress reads the web host variable when called and trims its trailing slash; id
    // 42 gives review/view-42.html on that host.
    qputenv("YOQUEL_WEB_HOST", "web.example:81/");
    EXPECT_EQ(articleWebAddress(42), QStringLiteral("http://web.example:81/review/view-42.html"));
}

}  // namespace

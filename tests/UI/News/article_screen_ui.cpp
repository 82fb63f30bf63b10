// The article screen against the stand-in portal: page 1 and later pages with what they send, the page bar
// for one and several pages, the filled template with hostile values made harmless, a page script kept
// from local files, links, pictures and embeds of other hosts kept from the reader's view and from the
// network, an article of three megabytes shown whole, text size steps and their limits, failures of the
// request and of the page, the two panels, the copied link, and pictures of a review, a guide and each
// panel.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include "App/UIBottomNavigationController.h"
#include "NewsFixture.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Media/Pasteboard.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/Ui/ShareClient.h"
#include "Platform/Ui/Snapshot.h"
#include "Platform/Ui/WebSchemes.h"
#include "UI/News/DetailController.h"
#include "UI/News/NewsRoutes.h"
#include "UI/Widgets/ScreenRoutes.h"
#include "support/ScreenCheck.h"
#include "support/WindowMouse.h"

namespace {

// Upper bound for every wait on the web engine; the three-megabyte test allows six times this.
constexpr int kWebWaitMs = 20000;
// Shows up as "ID=90001" in requests and as "view-90001.html" in the copied and shared link.
constexpr qint64 kArticle = 90001;

// The portal's address for the pictures of the served articles; set by the fixture.
QString gPortalBase;

// The icon's address is built from gPortalBase, so it must be called after SetUp has set it.
// articleReply's default argument calls it again on each call.
QJsonObject appFacts() {
    return QJsonObject{
        {QStringLiteral("IconUrl"), QJsonValue(gPortalBase + QStringLiteral("/img/icon/1001.png"))},
        {QStringLiteral("Name"), QStringLiteral("神庙逃亡")},
        {QStringLiteral("Size"), 12.3},
        {QStringLiteral("Language"), QStringLiteral("中文, 英文")},
        {QStringLiteral("Version"), QStringLiteral("1.2.3")},
        {QStringLiteral("CategoryName"), QStringLiteral("动作")},
        {QStringLiteral("Recommend"), QStringLiteral("跑酷游戏的经典之作")}};
}

// The reply for page 1. TotalPage decides whether the page bar shows, and ModifyTime carries
// seconds that the screen shows only to the minute. The Summary's &nbsp; is why the single-page
// test looks for "第1页正文开始" with no space.
QJsonObject articleReply(int totalPage, const QJsonValue& app = appFacts()) {
    return QJsonObject{{QStringLiteral("TotalPage"), totalPage},
                       {QStringLiteral("Title"), QStringLiteral("《神庙逃亡》攻略：高分技巧")},
                       {QStringLiteral("ModifyTime"), QStringLiteral("2013-09-01 10:30:15")},
                       {QStringLiteral("CommentCount"), 12},
                       {QStringLiteral("Author"), QStringLiteral("小鱼")},
                       {QStringLiteral("Summary"), QStringLiteral("<p id=\"body\">第1页正文&nbsp;开始</p>")},
                       {QStringLiteral("App"), app}};
}

class ArticleScreenTest : public newstest::NewsTest {
protected:
    // Each test pushes its article screen onto a bottom navigation controller over a blank root,
    // and the panels and navigation bar checks go through it.
    void SetUp() override {
        NewsTest::SetUp();
        gPortalBase = sim->url(QStringLiteral("/")).toString(QUrl::StripTrailingSlash);
        root = new ui::ViewController();
        nav = new UIBottomNavigationController(root);
        window->setRootViewController(nav);
        settle();
    }
    void TearDown() override {
        // Some tests force the network to be unreachable and some authorise both sharing services.
        // Both are undone here so the next test starts online and unauthorised.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        for (int service : {1, 2}) platform::services::ShareClient::shared().cancelAuthorize(service);
        NewsTest::TearDown();
    }

    // Name, tag, ID and raider flag are all set before the push and the settle; defaults give a
    // guide for kArticle with tag 3.
    DetailController* open(qint64 id = kArticle, bool raider = true, int tag = 3) {
        auto* screen = new DetailController();
        screen->setStrAppName(QStringLiteral("神庙逃亡"));
        screen->setDetailTag(tag);
        screen->setDetailID(id);
        screen->setIsRaider(raider);
        nav->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Waits until the page the screen asked for is on screen.
    bool pageShown(DetailController* screen, const QString& bodyText) {
        // A page counts as shown only when no request is running, the web view has stopped
        // loading, and the body text contains bodyText. This keeps an old page from passing while
        // a new one loads.
        return waitFor(
            [&] {
                if (screen->isRequestRunning() || screen->webView()->isLoading()) return false;
                return text(screen, QStringLiteral("document.body ? document.body.innerText : ''"))
                    .contains(bodyText);
            },
            kWebWaitMs);
    }
    static QString text(DetailController* screen, const QString& script) {
        return screen->webView()->evaluateJavaScriptAndWait(script).value_or(QStringLiteral("<none>"));
    }
    QJsonObject lastArticleRequest() const {
        const QJsonArray asked = sim->requestsTo(QStringLiteral("NewsInfoByJson.ashx"));
        // The most recent article request, or an empty object when none was made.
        return asked.isEmpty() ? QJsonObject() : asked.last().toObject();
    }
    // Renders the fields as "name=value" in the order they were sent, for example {"ID=90001",
    // "type=pageData", "pageNum=2"}.
    static QStringList fieldsOf(const QJsonObject& entry) {
        QStringList out;
        for (const QString& name : testsupport::PortalSim::fieldNames(entry))
            out << name + QLatin1Char('=') + testsupport::PortalSim::fieldValue(entry, name);
        return out;
    }
    // The sharing client registered and both services connected, none authorised.
    static void connectSharing() {
        using platform::services::ShareClient;
        // Starts from a reset client, registers it, connects services 1 and 2, then cancels both
        // authorisations. Every sharing test thus begins with both services connected and neither
        // allowed.
        ShareClient::shared().reset();
        ShareClient::shared().registerApp(QStringLiteral("0123456789a"));
        ShareClient::shared().connectSinaWeibo(QStringLiteral("1234567890"), QStringLiteral("s"),
                                               QStringLiteral("http://h/s"));
        ShareClient::shared().connectTencentWeibo(QStringLiteral("123456789"), QStringLiteral("s"),
                                                  QStringLiteral("http://h/q"));
        for (int service : {1, 2}) ShareClient::shared().cancelAuthorize(service);
    }
    static qreal webBottom(DetailController* screen) { return screen->webView()->frame().bottom(); }
    // The bottom of the content area, below the status and navigation bars. A web view that
    // reaches it has taken the page bar's room.
    static qreal contentBottom() {
        return ui::kScreenHeight - ui::kStatusBarHeight - ui::kNavigationBarHeight;
    }

    ui::ViewController* root = nullptr;
    UIBottomNavigationController* nav = nullptr;
};

TEST_F(ArticleScreenTest, TheRouteOpensAGuideOrAReviewAsTheDetailDoes) {
    installNewsRoutes();
    ASSERT_TRUE(screenRoutes().makeArticle);
    // Article 5001 as a guide; the route must set the same tag, ID, flag and name that open() sets
    // by hand.
    ui::ViewController* made = screenRoutes().makeArticle(QStringLiteral("神庙逃亡"), 5001, true);
    auto* screen = qobject_cast<DetailController*>(made);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->detailTag(), 3);
    EXPECT_EQ(screen->detailID(), 5001);
    EXPECT_TRUE(screen->isRaider());
    EXPECT_EQ(screen->strAppName(), QStringLiteral("神庙逃亡"));
    delete made;
}

TEST_F(ArticleScreenTest, ASinglePageArticleAsksOnceAndShowsItsTemplateWithoutThePageBar) {
    serveArticle(kArticle, articleReply(1));
    DetailController* screen = open();
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文开始")));

    const QJsonObject asked = lastArticleRequest();
    EXPECT_EQ(asked.value(QStringLiteral("folder")).toString(), QStringLiteral("API-NEWS"));
    // Page 1 sends only the ID; the later pages add type and pageNum.
    EXPECT_EQ(fieldsOf(asked), QStringList({QStringLiteral("ID=90001")}));
    EXPECT_EQ(screen->totalPage(), 1);
    EXPECT_TRUE(screen->bottomImageView()->isHidden());
    EXPECT_TRUE(screen->preButton()->isHidden());
    EXPECT_TRUE(screen->nextButton()->isHidden());
    EXPECT_EQ(webBottom(screen), contentBottom()) << "the web view takes the page bar's room";

    EXPECT_EQ(text(screen, QStringLiteral("document.querySelector('.title').textContent")),
              QStringLiteral("《神庙逃亡》攻略：高分技巧"));
    EXPECT_EQ(text(screen, QStringLiteral("document.querySelector('.app .name').textContent")),
              QStringLiteral("神庙逃亡"));
    const QString meta = text(screen, QStringLiteral("document.querySelector('.meta').innerText"));
    EXPECT_TRUE(meta.contains(QStringLiteral("攻略"))) << meta.toStdString();
    // For a guide the meta line carries "攻略" and the time cut to minutes. The fact box shows Size
    // 12.3 as "12.3MB".
    EXPECT_TRUE(meta.contains(QStringLiteral("2013-09-01 10:30"))) << meta.toStdString();
    EXPECT_FALSE(meta.contains(QStringLiteral("10:30:15"))) << meta.toStdString();
    const QString facts = text(screen, QStringLiteral("document.querySelector('.app').innerText"));
    EXPECT_TRUE(facts.contains(QStringLiteral("12.3MB"))) << facts.toStdString();
    EXPECT_TRUE(facts.contains(QStringLiteral("中文, 英文"))) << facts.toStdString();
    // The style sheet beside the template applies.
    EXPECT_EQ(text(screen,
                   QStringLiteral("getComputedStyle(document.querySelector('.meta .kind')).backgroundColor")),
              QStringLiteral("rgb(254, 137, 0)"));
}

TEST_F(ArticleScreenTest, PagesTurnWithTheBottomBarAndKeepTheFirstPagesFacts) {
    serveArticle(kArticle, articleReply(3),
                 {QStringLiteral("<p>第2页正文</p>"), QStringLiteral("<p>第3页正文</p>")});
    DetailController* screen = open();
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文")));
    EXPECT_FALSE(screen->bottomImageView()->isHidden());
    EXPECT_TRUE(screen->preButton()->isHidden());
    EXPECT_FALSE(screen->nextButton()->isHidden());
    // With more than one page the web view stops one bar's height short of the content bottom.
    EXPECT_EQ(webBottom(screen), contentBottom() - DetailController::kBottomBarHeight);

    struct Step {
        bool next;
        int page;
        QStringList fields;
        const char* body;
        bool preHidden;
        bool nextHidden;
    };
    const QStringList page2{QStringLiteral("ID=90001"), QStringLiteral("type=pageData"),
                            QStringLiteral("pageNum=2")};
    const QStringList page3{QStringLiteral("ID=90001"), QStringLiteral("type=pageData"),
                            QStringLiteral("pageNum=3")};
    // Trace: next to 2, next to 3 (next hides), back to 2, back to 1 (previous hides). Going back
    // to page 1 asks again with the ID alone, and the title stays page 1's throughout.
    const Step steps[] = {
        {true, 2, page2, "第2页正文", false, false},
        {true, 3, page3, "第3页正文", false, true},
        {false, 2, page2, "第2页正文", false, false},
        {false, 1, {QStringLiteral("ID=90001")}, "第1页正文", true, false},
    };
    for (const Step& step : steps) {
        tapView(step.next ? screen->nextButton() : screen->preButton());
        ASSERT_TRUE(pageShown(screen, QString::fromUtf8(step.body))) << step.page;
        EXPECT_EQ(screen->currentPage(), step.page);
        EXPECT_EQ(fieldsOf(lastArticleRequest()), step.fields) << step.page;
        EXPECT_EQ(screen->preButton()->isHidden(), step.preHidden) << step.page;
        EXPECT_EQ(screen->nextButton()->isHidden(), step.nextHidden) << step.page;
        EXPECT_EQ(text(screen, QStringLiteral("document.querySelector('.title').textContent")),
                  QStringLiteral("《神庙逃亡》攻略：高分技巧"))
            << step.page;
    }
}

TEST_F(ArticleScreenTest, ACatalogueArticleShowsItsBodyAndThePortalsPictures) {
    // Article 5001 is never set up with serveArticle; its answer and picture come from the
    // portal's own catalogue.
    DetailController* screen = open(5001);
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页")));
    // The body's picture comes from the portal's host, its own width attribute disabled.
    ASSERT_TRUE(waitFor(
        [&] {
            return text(screen, QStringLiteral("(function(){var i=document.querySelector('.content img');"
                                               "return i && i.complete ? String(i.naturalWidth) : '0';})()"))
                       .toInt() > 0;
        },
        kWebWaitMs));
    // The picture's width attribute is gone and its value "300" is kept as width2, so the
    // picture's width is not taken from the article.
    EXPECT_EQ(text(screen, QStringLiteral("document.querySelector('.content img').getAttribute('width')")),
              QString());
    EXPECT_EQ(text(screen, QStringLiteral("document.querySelector('.content img').getAttribute('width2')")),
              QStringLiteral("300"));
    bool pictureAsked = false;
    // The request log must hold a request whose path ends in "/5001_1.png", which shows the
    // picture came from the portal.
    for (const QJsonValue& entry : sim->requestLog())
        pictureAsked |=
            entry.toObject().value(QStringLiteral("path")).toString().endsWith(QStringLiteral("/5001_1.png"));
    EXPECT_TRUE(pictureAsked);
    // The app's icon comes from the portal as well.
    EXPECT_TRUE(waitFor(
        [&] {
            return text(screen, QStringLiteral("(function(){var i=document.querySelector('.app .icon');"
                                               "return i && i.complete ? String(i.naturalWidth) : '0';})()"))
                       .toInt() > 0;
        },
        kWebWaitMs));
}

TEST_F(ArticleScreenTest, HostileValuesStayTextAndRunNothing) {
    QJsonObject reply = articleReply(1);
    reply.insert(QStringLiteral("Title"),
                 QStringLiteral("<img src=x onerror=\"window.__pwned='title'\">标题"));
    // "[summary]" as the author checks that a value shaped like a template slot stays literal text
    // in the meta line.
    reply.insert(QStringLiteral("Author"), QStringLiteral("[summary]"));
    reply.insert(QStringLiteral("Summary"),
                 QStringLiteral("<p id=\"body\">正文</p><script>window.__pwned='script'</script>"
                                "<img src=\"x\" onerror=\"window.__pwned='event'\">"
                                "<a id=\"go\" href=\"javascript:window.__pwned='link'\">链接</a>"
                                "<iframe src=\"javascript:parent.__pwned='frame'\"></iframe>"));
    QJsonObject app = appFacts();
    app.insert(QStringLiteral("Name"), QStringLiteral("\"><svg onload=\"window.__pwned='name'\">"));
    reply.insert(QStringLiteral("App"), app);
    serveArticle(kArticle, reply);
    DetailController* screen = open();
    ASSERT_TRUE(pageShown(screen, QStringLiteral("正文")));
    testsupport::spinFor(300);
    // The javascript: link is clicked from script; the spins give any handler, load error or frame
    // time to run before window.__pwned is read.
    text(screen, QStringLiteral("var a = document.getElementById('go'); if (a) a.click();"));
    testsupport::spinFor(200);
    EXPECT_EQ(text(screen, QStringLiteral("String(window.__pwned)")), QStringLiteral("undefined"));
    // The title's markup and the app name's attribute break-out both come back verbatim as text
    // content.
    EXPECT_EQ(text(screen, QStringLiteral("document.querySelector('.title').textContent")),
              QStringLiteral("<img src=x onerror=\"window.__pwned='title'\">标题"));
    EXPECT_EQ(text(screen, QStringLiteral("document.querySelector('.app .name').textContent")),
              QStringLiteral("\"><svg onload=\"window.__pwned='name'\">"));
    EXPECT_TRUE(text(screen, QStringLiteral("document.querySelector('.meta').textContent"))
                    .contains(QStringLiteral("[summary]")));
    // No script, iframe or element with onerror or onload is left anywhere in the document.
    EXPECT_EQ(
        text(screen, QStringLiteral(
                         "String(document.querySelectorAll('script, iframe, [onerror], [onload]').length)")),
        QStringLiteral("0"));
}

TEST_F(ArticleScreenTest, APageScriptCannotReadALocalFile) {
    const QString secret = home() + QStringLiteral("/Documents-secret.txt");
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("secret");
    f.close();
    serveArticle(kArticle, articleReply(1));
    DetailController* screen = open();
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文")));
    // The page is served under the yoquel-template scheme, and the file: address of the secret
    // must not be readable from it.
    EXPECT_EQ(screen->webView()->url().scheme(), QStringLiteral("yoquel-template"));
    // A synchronous XMLHttpRequest has to throw, which the script reports as "refused".
    const QString script =
        QStringLiteral(
            "(function(){try{var x=new XMLHttpRequest();x.open('GET','%1',false);x.send();return "
            "'read:'+x.responseText;}"
            "catch(e){return 'refused';}})()")
            .arg(QUrl::fromLocalFile(secret).toString());
    EXPECT_EQ(text(screen, script), QStringLiteral("refused"));
    // The fetch reports through window.__r, which starts empty; the wait below ends once either
    // branch has written to it.
    text(screen,
         QStringLiteral("window.__r='';fetch('%1').then(function(r){return r.text();})"
                        ".then(function(t){window.__r='read:'+t;},function(){window.__r='refused';});")
             .arg(QUrl::fromLocalFile(secret).toString()));
    ASSERT_TRUE(waitFor([&] { return !text(screen, QStringLiteral("window.__r")).isEmpty(); }, kWebWaitMs));
    EXPECT_EQ(text(screen, QStringLiteral("window.__r")), QStringLiteral("refused"));
}

TEST_F(ArticleScreenTest, LinksPicturesAndEmbedsOfAnotherHostNeitherLeadAwayNorAreAsked) {
    activitytest::OtherHost other;
    QList<QUrl> opened;
    // Any http address the page hands to the application is recorded here rather than opened.
    ui::Application::shared().setUrlHandler(QStringLiteral("http"), [&](const QUrl& url) {
        opened << url;
        return true;
    });
    QJsonObject reply = articleReply(1);
    // Every external kind of reference points at the other host: link, picture, srcset, embed,
    // video with poster, and a fixed full-page cover with a background. One picture comes from the
    // portal for comparison.
    reply.insert(QStringLiteral("Summary"),
                 QStringLiteral("<p id=\"body\">正文</p><a id=\"go\" href=\"%1\" target=\"_blank\">外站</a>"
                                "<img src=\"%2\"><img srcset=\"%3 2x\"><embed src=\"%4\">"
                                "<video autoplay src=\"%5\" poster=\"%6\"></video>"
                                "<p id=\"cover\" style=\"position:fixed;top:0;left:0;width:100%;height:100%;"
                                "z-index:99;background:url(%7)\">假页面</p>"
                                "<img id=\"own\" src=\"%8\">")
                     .arg(other.url("/page.html"), other.url("/p.png"), other.url("/s.png"), other.url("/e.html"),
                          other.url("/v.mp4"), other.url("/poster.png"), other.url("/bg.png"),
                          sim->url(QStringLiteral("/img/icon/1002.png")).toString()));
    serveArticle(kArticle, reply);
    DetailController* screen = open();
    // Waited for by its picture: a page whose embed the policy refused may stay loading in this engine.
    ASSERT_TRUE(waitFor([&] { return !screen->isRequestRunning() && !screen->shownHtml().isEmpty(); }, kWebWaitMs));
    // The portal's own picture loads, so the page has asked for what it would.
    ASSERT_TRUE(waitFor(
        [&] {
            return text(screen, QStringLiteral("(function(){var i=document.getElementById('own');"
                                               "return i && i.complete ? String(i.naturalWidth) : '0';})()"))
                       .toInt() > 0;
        },
        kWebWaitMs))
        << screen->shownHtml().toStdString();

    text(screen, QStringLiteral("document.getElementById('go').click()"));
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }, kWebWaitMs)) << "the link goes to the browser";
    // After 500 ms the handler must still hold exactly one address, the clicked link's.
    testsupport::spinFor(500);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(other.url("/page.html"))});
    EXPECT_EQ(text(screen, QStringLiteral("document.getElementById('body').textContent")), QStringLiteral("正文"))
        << "the article stays in place";
    EXPECT_EQ(screen->webView()->url().scheme(), QStringLiteral("yoquel-template"));
    EXPECT_EQ(other.connections(), 0) << "nothing of the other host is asked for";
    // The cover is forced back to static position, so it cannot lie over the article.
    EXPECT_EQ(text(screen, QStringLiteral("getComputedStyle(document.getElementById('cover')).position")),
              QStringLiteral("static"))
        << "nothing lies over the page";
}

TEST_F(ArticleScreenTest, AFingerDragsALongArticleAlongAndATapOnItsLinkGoesToTheBrowser) {
    QList<QUrl> opened;
    ui::Application::shared().setUrlHandler(QStringLiteral("http"), [&](const QUrl& url) {
        opened << url;
        return true;
    });
    // Port 9 on the loopback address; the recording handler takes the address before any
    // connection.
    const QUrl more(QStringLiteral("http://127.0.0.1:9/more.html"));
    QString body = QStringLiteral("<p id=\"body\">正文</p><p><a id=\"go\" href=\"%1\">更多攻略</a></p>")
                       .arg(more.toString());
    // Sixty extra paragraphs make the page long enough to scroll 100 points each way.
    for (int i = 0; i < 60; ++i)
        body += QStringLiteral(
                    "<p>第%1段：操作方面，只需要用手指轻轻滑动即可完成大部分动作，新手也能很快上手。</p>")
                    .arg(i);
    QJsonObject reply = articleReply(1);
    reply.insert(QStringLiteral("Summary"), body);
    serveArticle(kArticle, reply);
    DetailController* screen = open();
    ui::WebView* web = screen->webView();
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第59段")));
    ASSERT_TRUE(waitFor([&] { return pageDrawn(web); }, kWebWaitMs));

    // Up the page and back: the page goes with the finger and no text is selected. The finger rests
    // before it lifts, so the page does not fling on under the next drag or the tap. The page goes the
    // finger's way less the engine's touch slop; half of it is asked, as a heavily loaded machine has
    // been seen to carry the page only part of the way.
    const QPointF middle = centreOf(web);
    // A 200-point drag upwards through the middle of the web view. The wait asks for at least 100
    // points of scroll, half the drag.
    testsupport::mouseDrag(window->graphicsView(), middle + QPointF(0, 100), middle - QPointF(0, 100), 12, 16,
                           150);
    ASSERT_TRUE(waitFor([&] { return pageScrollY(web) >= 100; }, kWebWaitMs)) << pageScrollY(web);
    EXPECT_EQ(pageSelection(web), QString());
    const qreal up = pageScrollY(web);
    testsupport::mouseDrag(window->graphicsView(), middle - QPointF(0, 100), middle + QPointF(0, 100), 12, 16,
                           150);
    // The drag back must bring the page at least 100 points lower than it was, or to the top.
    // Neither drag may select text or open a link.
    ASSERT_TRUE(waitFor([&] { return pageScrollY(web) <= qMax(0.0, up - 100); }, kWebWaitMs))
        << up << " " << pageScrollY(web);
    EXPECT_EQ(pageSelection(web), QString());
    EXPECT_TRUE(opened.isEmpty());

    // A tap on the link: the browser gets it, the article stays.
    const std::optional<QPointF> link = pageElementCentre(web, QStringLiteral("#go"));
    ASSERT_TRUE(link);
    testsupport::mouseTap(window->graphicsView(), *link);
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }, kWebWaitMs));
    EXPECT_EQ(opened, QList<QUrl>{more});
    EXPECT_EQ(text(screen, QStringLiteral("document.getElementById('body').textContent")),
              QStringLiteral("正文"));
}

TEST_F(ArticleScreenTest, AnArticleOfThreeMegabytesShowsItsLastLine) {
    QString body;
    const QString paragraph = QStringLiteral("<p>操作方面，只需要用手指轻轻滑动即可完成大部分动作，新手也能很快上手。</p>");
    while (body.toUtf8().size() < 3 * 1024 * 1024) body += paragraph.repeated(1000);
    body += QStringLiteral("<p id=\"last\">全文最后一行</p>");
    QJsonObject reply = articleReply(1);
    reply.insert(QStringLiteral("Summary"), body);
    serveArticle(kArticle, reply);
    DetailController* screen = open();
    ASSERT_TRUE(waitFor(
        [&] {
            return !screen->isRequestRunning() && !screen->webView()->isLoading() &&
                   text(screen, QStringLiteral("(function(){var p=document.getElementById('last');"
                                               "return p ? p.textContent : '';})()")) == QStringLiteral("全文最后一行");
        },
        6 * kWebWaitMs));
    // Either no failure view was ever made or it stays hidden.
    EXPECT_TRUE(screen->failure() == nullptr || screen->failure()->isHidden());
}

TEST_F(ArticleScreenTest, APageThatFailsToLoadShowsTheFailureViewAndReloadBringsItBack) {
    serveArticle(kArticle, articleReply(1));
    DetailController* screen = open();
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文")));
    EXPECT_EQ(screen->failure(), nullptr);
    // An address the template scheme does not serve: the engine fails the load.
    screen->webView()->loadRequest(QUrl(QStringLiteral("yoquel-template://templates/missing.html")));
    ASSERT_TRUE(waitFor([&] { return screen->failure() && !screen->failure()->isHidden(); }, kWebWaitMs));
    EXPECT_EQ(screen->failure()->superview(), screen->webView());
    const int asked = int(sim->requestsTo(QStringLiteral("NewsInfoByJson.ashx")).size());
    tapView(screen->failure()->reloadButton());
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文")));
    // Reload sends exactly one new article request.
    EXPECT_EQ(sim->requestsTo(QStringLiteral("NewsInfoByJson.ashx")).size(), asked + 1);
    EXPECT_TRUE(screen->failure()->isHidden());
}

// The page's template cannot be read (a broken install): the failure view, and its reload, once the
// template is back, shows the article.
TEST_F(ArticleScreenTest, AMissingTemplateShowsTheFailureViewAndReloadBringsThePage) {
    serveArticle(kArticle, articleReply(1));
    QTemporaryDir empty;
    // An empty folder leaves the template unreadable. The folder is restored before
    // ASSERT_TRUE(failed) so that an early return cannot leave it set for later tests.
    ui::setTemplateFolder(empty.path());
    DetailController* screen = open();
    const bool failed = waitFor([&] { return screen->failure() && !screen->failure()->isHidden(); }, kWebWaitMs);
    ui::setTemplateFolder(QString());
    ASSERT_TRUE(failed);
    EXPECT_FALSE(screen->isRequestRunning());
    tapView(screen->failure()->reloadButton());
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文")));
    EXPECT_TRUE(screen->failure()->isHidden());
}

TEST_F(ArticleScreenTest, TextSizeStepsByFiveWithinItsLimitsAndHoldsForLaterPages) {
    serveArticle(kArticle, articleReply(2), {QStringLiteral("<p id=\"body\">第2页正文</p>")});
    DetailController* screen = open();
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文")));
    const auto bodySize = [&] {
        return text(screen,
                    QStringLiteral("parseFloat(getComputedStyle(document.getElementById('body')).fontSize)"));
    };
    // Size 100 shows the body at 15 px, and each size maps to 15 × size / 100 px: 105 gives 15.75,
    // 160 gives 24, 60 gives 9.
    EXPECT_EQ(bodySize(), QStringLiteral("15"));

    tapView(screen->button());
    EXPECT_EQ(screen->menu()->frame().height(), 46);
    struct Run {
        bool larger;
        int presses;
        int size;
        const char* px;
    };
    // 13 presses from 100 reach 160 (the last changes nothing); the smaller button stops at 60.
    const Run runs[] = {
        {true, 1, 105, "15.75"}, {true, 12, 160, "24"}, {false, 21, 60, "9"}, {true, 8, 100, "15"}};
    for (const Run& run : runs) {
        for (int i = 0; i < run.presses; ++i)
            tapView(run.larger ? screen->menu()->buttonLeft() : screen->menu()->buttonRight());
        EXPECT_EQ(screen->textFontSize(), run.size);
        ASSERT_TRUE(waitFor([&] { return bodySize() == QLatin1String(run.px); }, kWebWaitMs))
            << run.size << " shows " << bodySize().toStdString();
    }
    tapView(screen->button());
    // The menu is open at 46 points high and folded at 0.
    EXPECT_EQ(screen->menu()->frame().height(), 0);

    tapView(screen->button());
    // Four larger presses set 120. Turning the page folds the menu, and page 2 still shows 120 %
    // of 15, that is 18 px.
    for (int i = 0; i < 4; ++i) tapView(screen->menu()->buttonLeft());
    ASSERT_EQ(screen->textFontSize(), 120);
    tapView(screen->nextButton());
    EXPECT_EQ(screen->menu()->frame().height(), 0) << "turning a page folds the menu";
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第2页正文")));
    EXPECT_TRUE(waitFor([&] { return bodySize() == QStringLiteral("18"); }, kWebWaitMs))
        << bodySize().toStdString();
}

TEST_F(ArticleScreenTest, WithoutNetworkOneFailureViewCoversThePageAndReloadAsksAgain) {
    serveArticle(kArticle, articleReply(1));
    // While unreachable the screen shows its failure view at once, and after 200 ms the portal has
    // logged no article request.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    DetailController* screen = open();
    ASSERT_NE(screen->failure(), nullptr);
    EXPECT_FALSE(screen->failure()->isHidden());
    EXPECT_EQ(screen->failure()->superview(), screen->webView());
    testsupport::spinFor(200);
    EXPECT_TRUE(sim->requestsTo(QStringLiteral("NewsInfoByJson.ashx")).isEmpty());

    // Reload asks without a new reachability test; a failed answer reuses the same view.
    sim->setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("NewsInfoByJson.ashx")},
                              {QStringLiteral("errorStatus"), 500},
                              {QStringLiteral("count"), 1}});
    NetworkFailureView* failure = screen->failure();
    tapView(failure->reloadButton());
    ASSERT_TRUE(waitFor([&] {
        return sim->requestsTo(QStringLiteral("NewsInfoByJson.ashx")).size() == 1 &&
               !screen->isRequestRunning();
    }));
    // The failed answer reuses the same failure view, and the web view holds exactly one of them.
    EXPECT_EQ(screen->failure(), failure);
    EXPECT_FALSE(failure->isHidden());
    int failureViews = 0;
    for (ui::View* v : screen->webView()->subviews())
        failureViews += qobject_cast<NetworkFailureView*>(v) ? 1 : 0;
    EXPECT_EQ(failureViews, 1);

    tapView(failure->reloadButton());
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文")));
    EXPECT_TRUE(failure->isHidden());
}

TEST_F(ArticleScreenTest, AFailedFirstLoadShowsTheFailureView) {
    struct Case {
        const char* what;
        QJsonObject fault;
    };
    const Case cases[] = {
        {"server error", QJsonObject{{QStringLiteral("errorStatus"), 500}}},
        {"undecodable article", QJsonObject{{QStringLiteral("malformedBody"), true}}},
    };
    for (const Case& c : cases) {
        serveArticle(kArticle, articleReply(1));
        QJsonObject fault = c.fault;
        fault.insert(QStringLiteral("path"), QStringLiteral("NewsInfoByJson.ashx"));
        fault.insert(QStringLiteral("count"), 1);
        sim->setFault(fault);
        DetailController* screen = open();
        ASSERT_TRUE(waitFor([&] { return screen->failure() != nullptr; })) << c.what;
        EXPECT_FALSE(screen->failure()->isHidden()) << c.what;
        EXPECT_TRUE(screen->shownHtml().isEmpty()) << c.what;
        tapView(screen->failure()->reloadButton());
        ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文"))) << c.what;
        EXPECT_TRUE(screen->failure()->isHidden()) << c.what;
        // The screen is popped after each case so the next case opens a fresh one.
        nav->popViewController(false);
        settle();
    }
}

TEST_F(ArticleScreenTest, AFailedLaterPageLeavesTheCounterAndButtonsWhereTheyWere) {
    serveArticle(kArticle, articleReply(3),
                 {QStringLiteral("<p>第2页正文</p>"), QStringLiteral("<p>第3页正文</p>")});
    DetailController* screen = open();
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文")));
    tapView(screen->nextButton());
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第2页正文")));

    // Page 3 fails once; the counter stays at 2 and both buttons stay visible.
    sim->setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("NewsInfoByJson.ashx")},
                              {QStringLiteral("errorStatus"), 500},
                              {QStringLiteral("count"), 1}});
    tapView(screen->nextButton());
    ASSERT_TRUE(waitFor([&] { return !screen->isRequestRunning(); }));
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_FALSE(screen->nextButton()->isHidden());
    EXPECT_FALSE(screen->preButton()->isHidden());

    // Without network the page is not asked for and the counter stays too; the failure view covers the
    // page and its reload asks for the page the counter names.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    const int asked = int(sim->requestsTo(QStringLiteral("NewsInfoByJson.ashx")).size());
    tapView(screen->preButton());
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_FALSE(screen->preButton()->isHidden());
    EXPECT_FALSE(screen->nextButton()->isHidden());
    ASSERT_NE(screen->failure(), nullptr);
    EXPECT_FALSE(screen->failure()->isHidden());
    testsupport::spinFor(200);
    EXPECT_EQ(sim->requestsTo(QStringLiteral("NewsInfoByJson.ashx")).size(), asked);
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);

    tapView(screen->failure()->reloadButton());
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第2页正文")));
    EXPECT_EQ(testsupport::PortalSim::fieldValue(lastArticleRequest(), QStringLiteral("pageNum")),
              QStringLiteral("2"));
    EXPECT_TRUE(screen->failure()->isHidden());
    tapView(screen->nextButton());
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第3页正文")));
    EXPECT_EQ(screen->currentPage(), 3);
    EXPECT_TRUE(screen->nextButton()->isHidden());
}

TEST_F(ArticleScreenTest, ThePanelsSlideUpOneAtATimeAndShareHidesBoth) {
    serveArticle(kArticle, articleReply(1));
    const QImage detailBar = nav->navigationBar()->backgroundImage().toImage();
    DetailController* screen = open();
    // While the article screen is up the navigation bar shows a black background; the picture
    // saved before the push is what must return after back.
    EXPECT_EQ(nav->navigationBar()->backgroundImage().toImage().pixelColor(0, 0), QColor(Qt::black));
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文")));
    NewsAppInfoShareView* share = screen->viewShare();
    NewsAppInfoCommentView* comment = screen->viewComment();
    ASSERT_NE(share, nullptr);
    ASSERT_NE(comment, nullptr);
    // Hidden panels sit 60 points below the visible area. A shown panel's top is its height above
    // that area's bottom, plus 34.
    const qreal hiddenY = ui::kScreenHeight - ui::kStatusBarHeight + 60;
    const auto shownY = [](ui::View* panel) {
        return ui::kScreenHeight - ui::kStatusBarHeight - panel->frame().height() + 34;
    };
    EXPECT_EQ(share->frame().y(), hiddenY);
    EXPECT_EQ(comment->frame().y(), hiddenY);
    // The share panel lives in the window, not in the screen's view, which is why its removal on
    // back is checked through QPointer.
    EXPECT_EQ(share->superview(), window.get());

    tapView(screen->shareBarButton());
    EXPECT_EQ(share->frame().y(), shownY(share));
    EXPECT_TRUE(screen->isShowingPanel());
    EXPECT_EQ(share->strRaider(), QStringLiteral("攻略"));
    EXPECT_EQ(share->strAppName(), QStringLiteral("神庙逃亡"));
    EXPECT_EQ(nav->navigationBar()->alpha(), 0);

    // The comment panel takes the share panel's place; the flag stays up.
    screen->showCommentView(screen->commentTitleButton());
    settle();
    EXPECT_EQ(comment->frame().y(), shownY(comment));
    EXPECT_EQ(share->frame().y(), hiddenY);
    EXPECT_TRUE(screen->isShowingPanel());

    tapView(comment->cancelButton());
    EXPECT_EQ(comment->frame().y(), hiddenY);
    EXPECT_FALSE(screen->isShowingPanel());
    EXPECT_EQ(nav->navigationBar()->alpha(), 1);

    // "分享" while the comment panel is up hides both.
    screen->showCommentView(screen->commentTitleButton());
    settle();
    // The share action while the comment panel is up hides both panels instead of opening sharing.
    screen->btnShare();
    settle();
    EXPECT_EQ(comment->frame().y(), hiddenY);
    EXPECT_EQ(share->frame().y(), hiddenY);
    EXPECT_FALSE(screen->isShowingPanel());

    tapView(screen->shareBarButton());
    tapView(share->cancelButton());
    EXPECT_EQ(share->frame().y(), hiddenY);
    EXPECT_FALSE(screen->isShowingPanel());

    // The panels leave the window with the screen.
    QPointer<NewsAppInfoShareView> shareRef(share);
    QPointer<NewsAppInfoCommentView> commentRef(comment);
    tapView(screen->backBarButton());
    // Leaving the screen destroys both panels within 3 s, and the bar below gets its earlier
    // background back.
    ASSERT_TRUE(runUntil([&] { return shareRef.isNull() && commentRef.isNull(); }, 3000));
    EXPECT_EQ(nav->navigationBar()->backgroundImage().toImage(), detailBar)
        << "the screen below gets its bar back";
}

TEST_F(ArticleScreenTest, ACommentIsPostedFromThePanelWhichStaysUp) {
    DetailController* screen = open(5001);
    ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页")));
    tapView(screen->commentTitleButton());
    NewsAppInfoCommentView* comment = screen->viewComment();
    // The comment button focuses the text field. After a successful post the panel stays at the
    // same height, and ending the editing then drops it below the screen.
    EXPECT_TRUE(comment->textViewComment()->isFirstResponder());
    const qreal shownY = comment->frame().y();
    EXPECT_LT(shownY, ui::kScreenHeight);
    comment->textViewComment()->setText(QStringLiteral("很有帮助"));
    tapView(comment->sendButton());
    ASSERT_TRUE(waitFor([&] { return toastWith(QStringLiteral("亲，评论成功...")) != nullptr; }));
    const QJsonArray asked = sim->requestsTo(QStringLiteral("AddCommentByJson.ashx"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(testsupport::PortalSim::fieldValue(asked.first().toObject(), QStringLiteral("newsid")),
              QStringLiteral("5001"));
    EXPECT_EQ(comment->frame().y(), shownY);
    EXPECT_TRUE(screen->isShowingPanel());

    // Ending the editing closes the panel.
    comment->textViewComment()->resignFirstResponder();
    settle();
    EXPECT_FALSE(screen->isShowingPanel());
    EXPECT_GT(comment->frame().y(), ui::kScreenHeight);
}

TEST_F(ArticleScreenTest, CopyLinkPutsTheArticlesAddressOnThePasteboard) {
    serveArticle(kArticle, articleReply(1));
    DetailController* screen = open();
    tapView(screen->shareBarButton());
    tapView(screen->viewShare()->copyButton());
    const QString expected =
        QStringLiteral("http://") + platform::build::webHost() + QStringLiteral("/review/view-90001.html");
    EXPECT_EQ(media::Pasteboard::generalPasteboard().url(), QUrl(expected));
    EXPECT_EQ(media::Pasteboard::generalPasteboard().string(), expected);
    auto toast = toastWith(QStringLiteral("复制成功"));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->settings().duration, 2000);
    EXPECT_TRUE(screen->isShowingPanel()) << "the panel stays up";
}

TEST_F(ArticleScreenTest, SharingBeforeTheServiceIsAllowedHidesThePanelsAndAsks) {
    using platform::services::ShareClient;
    connectSharing();

    serveArticle(kArticle, articleReply(1));
    // Opened as a review (raider false), which sets the share text. Tapping service 2 while it is
    // unauthorised hides both panels and opens the consent panel.
    DetailController* screen = open(kArticle, false);
    tapView(screen->shareBarButton());
    EXPECT_EQ(
        screen->viewShare()->shareText(),
        QStringLiteral(
            "@ZidevavAZodid 我在#Yoquel游戏中心#找到一篇《神庙逃亡》的牛X评测，太有用了!地址：http://") +
            platform::build::webHost() + QStringLiteral("/review/view-90001.html"));
    ui::Button* tencent = screen->viewShare()->tencentButton();
    tapView(tencent);
    EXPECT_FALSE(screen->isShowingPanel());
    EXPECT_EQ(screen->viewShare()->frame().y(), ui::kScreenHeight - ui::kStatusBarHeight + 60);
    ASSERT_NE(ShareClient::shared().consentPanel(), nullptr);
    ASSERT_TRUE(answerAlert(QStringLiteral("取消")));
    settle();
    // Cancelling the consent leaves the button unselected and the service unauthorised.
    EXPECT_FALSE(tencent->isSelected()) << "cancelling changes nothing";
    EXPECT_FALSE(ShareClient::shared().hasAuthorized(2));
    ShareClient::shared().reset();
}

// The window as the reader sees it: the scene with the page's own widget drawn where it stands.
QImage screenPicture(ui::Window* window, DetailController* screen) {
    // The scene's snapshot does not contain the web page's own widget. When that widget exists and
    // is visible, its grab is painted over the snapshot at the widget's position, clipped to its
    // mask, or to its whole rectangle when the mask is empty.
    QImage picture = ui::snapshotView(window);
    QWidget* overlay = screen->webView()->overlayWidget();
    if (!overlay || !overlay->isVisible()) return picture;
    const QImage page = overlay->grab().toImage();
    QPainter painter(&picture);
    const QRegion mask = overlay->mask().isEmpty() ? QRegion(overlay->rect()) : overlay->mask();
    painter.setClipRegion(mask.translated(overlay->geometry().topLeft()));
    painter.drawImage(overlay->geometry().topLeft(), page);
    return picture;
}

TEST_F(ArticleScreenTest, AnAllowedServiceGetsTheArticleAsTextAndTheReaderHearsHowItWent) {
    using platform::services::ShareClient;
    connectSharing();
    // Both services are authorised through their consent alerts before the screen opens, so a tap
    // shares at once.
    for (int service : {1, 2}) {
        ShareClient::shared().authorize(service, [](int) {});
        ASSERT_TRUE(answerAlert(QStringLiteral("授权")));
        ASSERT_TRUE(ShareClient::shared().hasAuthorized(service));
    }
    serveArticle(kArticle, articleReply(1));
    DetailController* screen = open();
    tapView(screen->shareBarButton());
    NewsAppInfoShareView* share = screen->viewShare();

    struct Case {
        const char* what;
        bool sina;
        const char* path;
        bool fails;
        const char* toast;
    };
    const Case cases[] = {
        {"Sina Weibo takes it", true, "/share/sina", false, "微博分享成功！"},
        {"Tencent Weibo refuses it", false, "/share/tencent", true, "微博分享失败！"},
    };
    for (const Case& c : cases) {
        clearToasts();
        sim->clearLog();
        sim->clearFaults();
        if (c.fails) {
            // Only the Tencent path fails, with a 500 answer. The Sina case goes through and
            // expects the success toast.
            sim->setFault(QJsonObject{{QStringLiteral("path"), QLatin1String(c.path)},
                                      {QStringLiteral("errorStatus"), 500}});
        }
        ui::Button* button = c.sina ? share->sinaButton() : share->tencentButton();
        tapView(button);
        // Right after the tap the button is selected, unless the answer has already come back and
        // shown its toast.
        EXPECT_TRUE(button->isSelected() || toastWith(QString::fromUtf8(c.toast))) << c.what;
        // The "sharing" toast shows from the tap; a quick answer may follow it before the next look.
        bool sharingShown = toastWith(QStringLiteral("分享中……")) != nullptr;
        ASSERT_TRUE(waitFor([&] {
            sharingShown = sharingShown || toastWith(QStringLiteral("分享中……")) != nullptr;
            return toastWith(QString::fromUtf8(c.toast)) != nullptr;
        })) << c.what;
        EXPECT_FALSE(button->isSelected()) << c.what;
        EXPECT_TRUE(sharingShown) << c.what;
        QJsonObject posted;
        // The last logged request on the service's path is the one checked.
        for (const QJsonValue& entry : sim->requestLog()) {
            if (entry.toObject().value(QStringLiteral("path")).toString() == QLatin1String(c.path))
                posted = entry.toObject();
        }
        ASSERT_FALSE(posted.isEmpty()) << c.what;
        // The posted status is the panel's share text, which for a guide names "攻略"; type is "0",
        // and no picture or address field is sent.
        EXPECT_EQ(testsupport::PortalSim::fieldValue(posted, QStringLiteral("status")), share->shareText())
            << c.what;
        EXPECT_TRUE(share->shareText().contains(QStringLiteral("《神庙逃亡》的牛X攻略"))) << c.what;
        EXPECT_EQ(testsupport::PortalSim::fieldValue(posted, QStringLiteral("type")), QStringLiteral("0"))
            << c.what;
        EXPECT_TRUE(testsupport::PortalSim::fieldValue(posted, QStringLiteral("pic")).isNull()) << c.what;
        EXPECT_TRUE(testsupport::PortalSim::fieldValue(posted, QStringLiteral("url")).isNull()) << c.what;
        EXPECT_TRUE(screen->isShowingPanel()) << c.what << ": the panel stays up";
    }
    ShareClient::shared().reset();
}

TEST_F(ArticleScreenTest, PicturesOfAReviewAGuideAndEachPanel) {
    const QString folder = testsupport::outputDir(QStringLiteral("news"));
    serveArticle(kArticle, articleReply(2), {QStringLiteral("<p>第2页正文</p>")});
    // The review article has a null App, so its picture shows the page without the app's fact box.
    serveArticle(kArticle + 1, articleReply(1, QJsonValue(QJsonValue::Null)));
    struct Shot {
        const char* name;
        qint64 id;
        bool raider;
    };
    // For each article: a legibility check, then the composite picture saved as "<name>_page.png".
    // The guide also gets pictures of the text size menu, the share panel and a filled comment
    // panel, and the panels are hidden before the pop.
    for (const Shot& shot :
         {Shot{"article_guide", kArticle, true}, Shot{"article_review", kArticle + 1, false}}) {
        DetailController* screen = open(shot.id, shot.raider);
        ASSERT_TRUE(pageShown(screen, QStringLiteral("第1页正文")));
        testsupport::spinFor(500);
        EXPECT_TRUE(
            testsupport::screenIsLegible(window.get(), QStringLiteral("news"), QLatin1String(shot.name)));
        // The same screen with the page's own widget, as the reader sees it.
        EXPECT_TRUE(
            screenPicture(window.get(), screen)
                .save(folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral("_page.png")));
        if (shot.raider) {
            tapView(screen->button());
            EXPECT_TRUE(testsupport::screenIsLegible(window.get(), QStringLiteral("news"),
                                                     QStringLiteral("article_text_size_menu")));
            tapView(screen->button());
            tapView(screen->shareBarButton());
            EXPECT_TRUE(testsupport::screenIsLegible(window.get(), QStringLiteral("news"),
                                                     QStringLiteral("article_share_panel")));
            screen->showCommentView(screen->commentTitleButton());
            settle();
            screen->viewComment()->textViewComment()->setText(QStringLiteral("写得很详细，学到了！"));
            EXPECT_TRUE(testsupport::screenIsLegible(window.get(), QStringLiteral("news"),
                                                     QStringLiteral("article_comment_panel")));
            screen->hideCommentAndShareView();
            settle();
        }
        nav->popViewController(false);
        settle();
    }
}

}  // namespace

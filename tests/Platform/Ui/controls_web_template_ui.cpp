// Pages built from templates: the application's own scheme serves the template folder and pages of any
// size and nothing else, such a page loads pictures from the web but cannot read local files, a confined
// view keeps its page and hands links to the browser, the page's policy keeps every other host from
// being asked, and the text size steps change the size the reader sees, from sizes they measured.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/WebSchemes.h"
#include "Platform/Ui/WebView.h"
#include "Platform/Ui/WebViewContent.h"
#include "support/TestSupport.h"

namespace {

using namespace ui;

constexpr int kWebWaitMs = 20000;

struct LoadRecorder : WebViewDelegate {
    int finished = 0;
    void didFinishLoad(WebView*) override { ++finished; }
};

QByteArray pngBytes() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A loopback web server that logs the path of every request: ".html" paths get a small page, anything
// else a small PNG.
class LoggingServer {
public:
    LoggingServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray head = s->peek(s->bytesAvailable());
                    if (!head.contains("\r\n\r\n")) return;
                    s->readAll();
                    const QByteArray path = head.split(' ').value(1);
                    paths_ << QString::fromLatin1(path);
                    const bool page = path.endsWith(".html");
                    const QByteArray body = page ? QByteArray("<html><body><p id='foreign'>foreign</p></body></html>")
                                                 : pngBytes();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: " +
                             QByteArray(page ? "text/html" : "image/png") +
                             "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
                             "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    QString url(const QString& path) const { return QStringLiteral("http://") + host() + path; }
    int requests() const { return int(paths_.size()); }
    const QStringList& paths() const { return paths_; }

private:
    QTcpServer server_;
    QStringList paths_;
};

class TemplatePageTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        folder_ = home() + QStringLiteral("/templates");
        ASSERT_TRUE(QDir().mkpath(folder_ + QStringLiteral("/css")));
        write(folder_ + QStringLiteral("/css/page.css"), "p { color: rgb(1, 2, 3); font-size: 15px; }\n");
        write(folder_ + QStringLiteral("/mark.png"), pngBytes());
        secret_ = home() + QStringLiteral("/secret.txt");
        write(secret_, "the owner's secret");
        setTemplateFolder(folder_);
        web_ = std::make_unique<WebView>();
        web_->setDelegate(&loads_);
    }
    void TearDown() override {
        web_.reset();
        Application::shared().reset();
        setTemplateFolder(QString());
        SandboxTest::TearDown();
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void loadAndWait(const QString& html, int timeoutMs = kWebWaitMs) {
        const int before = loads_.finished;
        web_->loadHTMLString(html, templateBaseUrl());
        ASSERT_TRUE(testsupport::waitUntil([&] { return loads_.finished > before; }, timeoutMs));
    }
    // Runs an asynchronous script that ends by setting window.__result, and gives that result.
    QString resultOf(const QString& script) {
        web_->evaluateJavaScriptAndWait(QStringLiteral("window.__result = undefined;") + script);
        QString result;
        testsupport::waitUntil(
            [&] {
                result =
                    web_->evaluateJavaScriptAndWait(
                            QStringLiteral("window.__result === undefined ? '' : String(window.__result)"))
                        .value_or(QString());
                return !result.isEmpty();
            },
            kWebWaitMs);
        return result;
    }
    QString fetchResult(const QString& address) {
        return resultOf(QStringLiteral("fetch('%1').then(function (r) { return r.text(); })"
                                       ".then(function (t) { window.__result = 'read:' + t; },"
                                       " function () { window.__result = 'refused'; });")
                            .arg(address));
    }
    QString pictureResult(const QString& address) {
        return resultOf(
            QStringLiteral("var i = new Image(); i.onload = function () { window.__result = 'loaded'; };"
                           "i.onerror = function () { window.__result = 'failed'; }; i.src = '%1';")
                .arg(address));
    }

    QString folder_;
    QString secret_;
    LoadRecorder loads_;
    std::unique_ptr<WebView> web_;
};

TEST_F(TemplatePageTest, TheSchemeServesTheTemplateFolderAndNothingOutsideIt) {
    struct Case {
        const char* address;
        bool served;
    };
    const Case cases[] = {
        {"yoquel-template://templates/css/page.css", true},
        {"yoquel-template://templates/mark.png", true},
        {"yoquel-template://templates/../secret.txt", false},
        {"yoquel-template://templates/%2e%2e/secret.txt", false},
        {"yoquel-template://templates/css/..%2f..%2fsecret.txt", false},
        {"yoquel-template://templates/css", false},
        {"yoquel-template://templates/missing.css", false},
        {"yoquel-template://elsewhere/css/page.css", false},
        {"file:///etc/hostname", false},
    };
    // A link inside the folder that leads out of it is judged by where it leads.
    ASSERT_TRUE(QFile::link(secret_, folder_ + QStringLiteral("/link.txt")));
    EXPECT_TRUE(templateFileForUrl(QUrl(QStringLiteral("yoquel-template://templates/link.txt"))).isNull());
    for (const Case& c : cases) {
        const QString file = templateFileForUrl(QUrl(QString::fromLatin1(c.address)));
        EXPECT_EQ(!file.isNull(), c.served) << c.address;
    }
    EXPECT_EQ(templateBaseUrl(), QUrl(QStringLiteral("yoquel-template://templates/")));
}

TEST_F(TemplatePageTest, APageOnTheTemplateBaseFindsItsStyleSheetAndWebPicturesButNoLocalFile) {
    LoggingServer pictures;
    loadAndWait(QStringLiteral("<html><head><link rel='stylesheet' href='css/page.css'></head>"
                               "<body><p id='text'>评测</p><img id='web' src='%1'></body></html>")
                    .arg(pictures.url(QStringLiteral("/img/icon/1.png"))));
    EXPECT_EQ(web_->evaluateJavaScriptAndWait(
                  QStringLiteral("getComputedStyle(document.getElementById('text')).color")),
              QStringLiteral("rgb(1, 2, 3)"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return web_->evaluateJavaScriptAndWait(
                       QStringLiteral("document.getElementById('web').naturalWidth")) == QStringLiteral("8");
        },
        kWebWaitMs));
    EXPECT_GE(pictures.requests(), 1);

    EXPECT_EQ(pictureResult(QStringLiteral("mark.png")), QStringLiteral("loaded"));
    // The same picture beside the folder is out of reach however the address is spelt.
    write(home() + QStringLiteral("/outside.png"), pngBytes());
    EXPECT_EQ(pictureResult(QStringLiteral("../outside.png")), QStringLiteral("failed"));
    EXPECT_EQ(pictureResult(QStringLiteral("%2e%2e/outside.png")), QStringLiteral("failed"));
    EXPECT_EQ(pictureResult(QStringLiteral("css/..%2f..%2foutside.png")), QStringLiteral("failed"));
    const QString secretUrl = QUrl::fromLocalFile(secret_).toString();
    EXPECT_EQ(fetchResult(secretUrl), QStringLiteral("refused"));
    EXPECT_EQ(pictureResult(QUrl::fromLocalFile(folder_ + QStringLiteral("/mark.png")).toString()),
              QStringLiteral("failed"));
    const QString viaXhr =
        resultOf(QStringLiteral("try { var x = new XMLHttpRequest(); x.open('GET', '%1', false); x.send();"
                                " window.__result = x.responseText ? 'read' : 'refused'; } catch (e) { "
                                "window.__result = 'refused'; }")
                     .arg(secretUrl));
    EXPECT_EQ(viaXhr, QStringLiteral("refused"));
}

TEST_F(TemplatePageTest, TextSizeStepsScaleEveryElementFromItsOwnSize) {
    loadAndWait(
        QStringLiteral("<html><head><link rel='stylesheet' href='css/page.css'></head><body>"
                       "<h1 id='h' style='font-size:20px'>标题</h1>"
                       "<p id='p'>正文<span id='s'>内文</span></p></body></html>"));
    const auto sizeOf = [&](const char* id) {
        return web_
            ->evaluateJavaScriptAndWait(
                QStringLiteral("parseFloat(getComputedStyle(document.getElementById('%1')).fontSize)")
                    .arg(QLatin1String(id)))
            .value_or(QString());
    };
    struct Step {
        int percent;
        const char* h1;
        const char* p;
    };
    // Each step is measured from the page's own sizes: 120 then 60 then 100 returns to 20 and 15.
    const Step steps[] = {{120, "24", "18"}, {160, "32", "24"}, {60, "12", "9"}, {100, "20", "15"}};
    for (const Step& step : steps) {
        bool done = false;
        web_->setTextSizeAdjust(step.percent, [&] { done = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, kWebWaitMs));
        EXPECT_EQ(sizeOf("h"), QLatin1String(step.h1)) << step.percent;
        EXPECT_EQ(sizeOf("p"), QLatin1String(step.p)) << step.percent;
        EXPECT_EQ(sizeOf("s"), QLatin1String(step.p)) << step.percent;
        EXPECT_EQ(web_->evaluateJavaScriptAndWait(QStringLiteral("document.body.style.webkitTextSizeAdjust")),
                  QStringLiteral("%1%").arg(step.percent));
    }

    // A page loaded afterwards shows at its own size.
    web_->setTextSizeAdjust(140);
    loadAndWait(
        QStringLiteral("<html><head><link rel='stylesheet' href='css/page.css'></head><body>"
                       "<p id='p'>下一页</p></body></html>"));
    EXPECT_EQ(sizeOf("p"), QStringLiteral("15"));
}

TEST_F(TemplatePageTest, TextSizeStepsTrustNoMeasureThePageBroughtAlong) {
    loadAndWait(QStringLiteral("<html><head><link rel='stylesheet' href='css/page.css'></head>"
                               "<body data-text-size-shown='10'><p id='p' data-text-size-base='500'>正文</p>"
                               "<h1 id='h' style='font-size:20px' data-text-size-base='0'>标题</h1></body></html>"));
    bool done = false;
    web_->setTextSizeAdjust(120, [&] { done = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, kWebWaitMs));
    for (const auto& [id, px] : {std::pair{"p", "18"}, std::pair{"h", "24"}}) {
        EXPECT_EQ(web_->evaluateJavaScriptAndWait(
                      QStringLiteral("parseFloat(getComputedStyle(document.getElementById('%1')).fontSize)")
                          .arg(QLatin1String(id))),
                  QLatin1String(px))
            << id;
    }
}

TEST_F(TemplatePageTest, APageOfThreeMegabytesShowsWhole) {
    // What is tested is the size, past the engine's 2 MB limit for a page given as a string; the bulk is
    // not shown, since laying out 3 MB of text takes the engine 20 s idle and over five minutes on a busy
    // machine.
    QString html = QStringLiteral("<html><body><div id='bulk' hidden>");
    const QString paragraph = QStringLiteral("<p>随着关卡的推进，难度逐渐提升，需要合理搭配道具才能拿到三星评价。</p>");
    int paragraphs = 0;
    for (; html.toUtf8().size() < 3 * 1024 * 1024; paragraphs += 1000) html += paragraph.repeated(1000);
    html += QStringLiteral("</div><p id='last'>全文最后一行</p></body></html>");
    loadAndWait(html, 30 * kWebWaitMs);
    EXPECT_EQ(web_->evaluateJavaScriptAndWait(
                  QStringLiteral("document.getElementById('last') ? document.getElementById('last').textContent : ''")),
              QStringLiteral("全文最后一行"));
    EXPECT_EQ(web_->evaluateJavaScriptAndWait(QStringLiteral("String(document.querySelectorAll('#bulk p').length)")),
              QString::number(paragraphs));
    EXPECT_EQ(web_->url(), templateBaseUrl()) << "the page still reports its base address";
}

TEST_F(TemplatePageTest, AConfinedViewKeepsItsPageAndHandsLinksToTheBrowser) {
    LoggingServer portal;
    LoggingServer foreign;
    QList<QUrl> opened;
    Application::shared().setUrlHandler(QStringLiteral("http"), [&](const QUrl& url) {
        opened << url;
        return true;
    });
    web_->confineToOwnPages([&] { return QStringList{portal.host()}; });
    loadAndWait(QStringLiteral("<html><body><p id='own'>文章</p>"
                               "<a id='foreign' href='%1'>外站</a><a id='portal' href='%2'>门户</a>"
                               "<a id='anchor' href='#own'>上面</a><a id='local' href='file:///etc/hostname'>本地</a>"
                               "</body></html>")
                    .arg(foreign.url(QStringLiteral("/x.html")), portal.url(QStringLiteral("/y.html"))));
    struct Case {
        const char* link;
        QString opened;  // empty: none
    };
    // Every web link leaves for the browser, the portal's own too; other schemes go nowhere.
    const Case cases[] = {{"foreign", foreign.url(QStringLiteral("/x.html"))},
                          {"portal", portal.url(QStringLiteral("/y.html"))},
                          {"anchor", QString()},
                          {"local", QString()}};
    for (const Case& c : cases) {
        opened.clear();
        web_->evaluateJavaScriptAndWait(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(c.link)));
        if (!c.opened.isEmpty()) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.isEmpty(); }, kWebWaitMs)) << c.link;
        }
        testsupport::spinFor(400);
        EXPECT_EQ(opened, c.opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(c.opened)}) << c.link;
        EXPECT_EQ(web_->evaluateJavaScriptAndWait(QStringLiteral("document.getElementById('own') ? 'here' : 'gone'")),
                  QStringLiteral("here"))
            << c.link;
        EXPECT_EQ(web_->url().adjusted(QUrl::RemoveFragment), templateBaseUrl()) << c.link;
    }
    // A navigation the page starts by itself leaves it in place too. (The engine reports a scripted
    // navigation as a link clicked, so it may reach the browser; the article pages run no script.)
    web_->evaluateJavaScriptAndWait(
        QStringLiteral("location.href = '%1'").arg(foreign.url(QStringLiteral("/script.html"))));
    testsupport::spinFor(400);
    EXPECT_EQ(web_->evaluateJavaScriptAndWait(QStringLiteral("document.getElementById('own') ? 'here' : 'gone'")),
              QStringLiteral("here"));
    EXPECT_TRUE(foreign.paths().isEmpty()) << foreign.paths().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(portal.paths().isEmpty()) << portal.paths().join(QLatin1Char(' ')).toStdString();

    // The view's own page reloads.
    loadAndWait(QStringLiteral("<p id='second'>第二页</p>"));
    const int before = loads_.finished;
    web_->reload();
    ASSERT_TRUE(testsupport::waitUntil([&] { return loads_.finished > before; }, kWebWaitMs));
    EXPECT_EQ(web_->evaluateJavaScriptAndWait(QStringLiteral("document.getElementById('second').textContent")),
              QStringLiteral("第二页"));
}

TEST_F(TemplatePageTest, AConfinedViewLoadsFramesOnlyFromItsHosts) {
    LoggingServer portal;
    LoggingServer foreign;
    web_->confineToOwnPages([&] { return QStringList{portal.host()}; });
    loadAndWait(QStringLiteral("<html><body><iframe src='%1'></iframe><iframe src='%2'></iframe>"
                               "<embed type='text/html' src='%3'></body></html>")
                    .arg(portal.url(QStringLiteral("/frame.html")), foreign.url(QStringLiteral("/frame.html")),
                         foreign.url(QStringLiteral("/embed.html"))));
    ASSERT_TRUE(testsupport::waitUntil([&] { return portal.paths().contains(QStringLiteral("/frame.html")); },
                                       kWebWaitMs));
    testsupport::spinFor(500);
    EXPECT_TRUE(foreign.paths().isEmpty()) << foreign.paths().join(QLatin1Char(' ')).toStdString();
}

TEST_F(TemplatePageTest, ThePagesPolicyLetsOnlyItsHostsAnswer) {
    LoggingServer portal;
    LoggingServer foreign;
    const auto away = [&](const char* path) { return foreign.url(QLatin1String(path)); };
    // Waits for the portal's picture rather than for the whole load: a refused embed may keep it open.
    web_->loadHTMLString(
        QStringLiteral("<html><head>") + contentSecurityPolicyMeta({portal.host()}) +
        QStringLiteral("<link rel='stylesheet' href='css/page.css'></head><body><p id='text'>评测</p>"
                       "<img id='own' src='%1'><img src='%2'><img srcset='%3 2x'>"
                       "<video autoplay poster='%4' src='%5'></video>"
                       "<div style=\"background-image:url('%6');width:10px;height:10px\"></div>"
                       "<embed src='%7'><a id='ping' ping='%8' href='#text'>x</a>"
                       "<script>window.__ran = 1; fetch('%9');</script></body></html>")
            .arg(portal.url(QStringLiteral("/own.png")), away("/b.png"), away("/c.png"), away("/d.png"),
                 away("/e.mp4"), away("/f.png"), away("/g.html"), away("/h"), away("/i")),
        templateBaseUrl());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return web_->evaluateJavaScriptAndWait(QStringLiteral("document.getElementById('own').naturalWidth")) ==
                   QStringLiteral("8");
        },
        kWebWaitMs));
    web_->evaluateJavaScriptAndWait(QStringLiteral("document.getElementById('ping').click()"));
    testsupport::spinFor(500);
    EXPECT_TRUE(foreign.paths().isEmpty()) << foreign.paths().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(web_->evaluateJavaScriptAndWait(QStringLiteral("String(window.__ran)")), QStringLiteral("undefined"));
    // The page's own style sheet still applies.
    EXPECT_EQ(web_->evaluateJavaScriptAndWait(
                  QStringLiteral("getComputedStyle(document.getElementById('text')).color")),
              QStringLiteral("rgb(1, 2, 3)"));
}

}  // namespace

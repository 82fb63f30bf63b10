// The finger on a web page: the window's mouse, entering as the window system gives it, drags the page
// along (down, up and across where the page is wider) and selects no text, a tap still follows a link and
// reaches the page's click handlers, a drag that starts on a link follows nothing, a page shorter than
// the view stays put, a page hidden under the finger takes no tap, the wheel still scrolls, and a page
// whose render process started again still takes the finger.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <memory>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/WebView.h"
#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"
#include "support/WindowMouse.h"

namespace {

using namespace ui;
using testsupport::waitUntil;

constexpr int kWebWaitMs = 20000;
// Where the page stands in the window (points; one CSS pixel is one point).
const QRectF kFrame(0, 64, 320, 300);
const QUrl kAway(QStringLiteral("http://127.0.0.1:9/away"));

struct LoadCounter : WebViewDelegate {
    int finished = 0;
    void didFinishLoad(WebView*) override { ++finished; }
};

// A page of 1200 x 3300 CSS pixels: a link and a box that counts its clicks in the view's middle, text
// below.
QString longPage() {
    QString html = QStringLiteral(
                       "<html><body style='margin:0;width:1200px'><div style='height:150px'>标题</div>"
                       "<a id='link' href='%1' "
                       "style='display:block;width:200px;height:80px;background:#ccf'>活动详情</a>"
                       "<div id='box' onclick='this.dataset.clicks = Number(this.dataset.clicks || 0) + 1'"
                       " style='width:200px;height:80px;background:#fcc'>框</div>")
                       .arg(kAway.toString());
    for (int i = 0; i < 100; ++i)
        html +=
            QStringLiteral("<p style='height:24px;margin:4px 0'>第%1段：手指滑过这里的文字不会被选中。</p>")
                .arg(i);
    return html + QStringLiteral("</body></html>");
}

class WebDragTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        Application::shared().setUrlHandler(QStringLiteral("http"), [this](const QUrl& url) {
            opened_ << url;
            return true;
        });
        window_ = std::make_unique<Window>();
        window_->makeKeyAndVisible();
        web_ = new WebView(kFrame);
        web_->setDelegate(&loads_);
        // As the screens showing portal pages have it: links go to the browser.
        web_->confineToOwnPages([] { return QStringList(); });
        window_->addSubview(web_);
    }
    void TearDown() override {
        window_.reset();
        Application::shared().reset();
        SandboxTest::TearDown();
    }

    // Loads the page and waits until its widget shows it: the engine drops input that comes before the
    // page's first picture has reached the window, as it would a real mouse's.
    ::testing::AssertionResult show(const QString& html) {
        const int before = loads_.finished;
        web_->loadHTMLString(html, QUrl(QStringLiteral("http://127.0.0.1:9/page/")));
        if (!waitUntil([&] { return loads_.finished > before && web_->isOverlayShown() && renderWidget(); },
                       kWebWaitMs))
            return ::testing::AssertionFailure() << "the page does not load";
        if (!waitUntil([&] { return boxDrawn(); }, kWebWaitMs))
            return ::testing::AssertionFailure() << "the page does not show";
        return ::testing::AssertionSuccess();
    }
    // Whether the page's widget shows the box in its colour.
    bool boxDrawn() const {
        const QPoint box =
            ((centreOf(QStringLiteral("box")) - kFrame.topLeft()) * window_->screenScale()).toPoint();
        return web_->isOverlayShown() &&
               web_->overlayWidget()->grab().toImage().pixelColor(box) == QColor(0xff, 0xcc, 0xcc);
    }
    // The engine's widget that draws the page and takes the mouse.
    QWidget* renderWidget() const {
        QWidget* overlay = web_->overlayWidget();
        return overlay ? overlay->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    QString script(const QString& text) const {
        return web_->evaluateJavaScriptAndWait(text).value_or(QStringLiteral("<no answer>"));
    }
    QPointF scrolled() const {
        const QStringList xy =
            script(QStringLiteral("window.scrollX + ',' + window.scrollY")).split(QLatin1Char(','));
        return xy.size() == 2 ? QPointF(xy[0].toDouble(), xy[1].toDouble()) : QPointF(-1, -1);
    }
    QString selection() const { return script(QStringLiteral("window.getSelection().toString()")); }
    int clicks() const {
        return script(QStringLiteral("String(document.getElementById('box').dataset.clicks || 0)")).toInt();
    }
    // The centre of an element of the page, in window points.
    QPointF centreOf(const QString& id) const {
        const QStringList xy =
            script(QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                  "return (r.left+r.width/2)+','+(r.top+r.height/2);})()")
                       .arg(id))
                .split(QLatin1Char(','));
        return kFrame.topLeft() + QPointF(xy.value(0).toDouble(), xy.value(1).toDouble());
    }
    QPointF at(qreal x, qreal y) const { return kFrame.topLeft() + QPointF(x, y); }
    QGraphicsView* view() const { return window_->graphicsView(); }

    LoadCounter loads_;
    QList<QUrl> opened_;
    std::unique_ptr<Window> window_;
    WebView* web_ = nullptr;  // the window's
};

TEST_F(WebDragTest, ThePageFollowsTheFingerEachWayAndNoTextIsSelected) {
    ASSERT_TRUE(show(longPage()));
    struct Case {
        const char* name;
        QPointF from, to;  // in the view
    };
    // The finger moves 200 points; the page under it moves the other way on the screen, so its scroll
    // position moves the way the finger's start lies from its end.
    const Case cases[] = {{"up", {160, 260}, {160, 60}},
                          {"down", {160, 40}, {160, 240}},
                          {"left", {300, 150}, {100, 150}},
                          {"right", {20, 150}, {220, 150}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(QStringLiteral("window.scrollTo(300, 600); window.getSelection().removeAllRanges();"));
        ASSERT_TRUE(waitUntil([&] { return scrolled() == QPointF(300, 600); }, kWebWaitMs));
        const QPointF way = c.from - c.to;  // where the scroll position goes
        const auto movedBy = [&] {
            const QPointF d = scrolled() - QPointF(300, 600);
            return QPointF::dotProduct(d, way) / std::hypot(way.x(), way.y());
        };
        testsupport::mousePress(view(), at(c.from.x(), c.from.y()));
        for (int i = 1; i <= 12; ++i) {
            testsupport::spinFor(16);
            testsupport::mouseMoveTo(view(), at(c.from.x(), c.from.y()) + (c.to - c.from) * (i / 12.0));
        }
        // Still pressed: the page has come along.
        EXPECT_TRUE(waitUntil([&] { return movedBy() >= 100; }, kWebWaitMs)) << movedBy();
        // The finger rests before it lifts, so the page does not fling on into the next case.
        testsupport::spinFor(100);
        testsupport::mouseRelease(view(), at(c.to.x(), c.to.y()));
        EXPECT_GE(movedBy(), 100);
        EXPECT_EQ(selection(), QString());
    }
    EXPECT_EQ(clicks(), 0);
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(WebDragTest, ATapFollowsALinkAndReachesTheClickHandlersButADragFromALinkFollowsNothing) {
    ASSERT_TRUE(show(longPage()));
    const auto tap = [&](const QPointF& point, const QPointF& wobble) {
        testsupport::mousePress(view(), point);
        testsupport::mouseMoveTo(view(), point + wobble);
        testsupport::mouseRelease(view(), point + wobble);
    };
    // A finger that wobbles a little still taps.
    for (const QPointF wobble : {QPointF(0, 0), QPointF(3, 2)}) {
        opened_.clear();
        tap(centreOf(QStringLiteral("link")), wobble);
        ASSERT_TRUE(waitUntil([&] { return !opened_.isEmpty(); }, kWebWaitMs)) << wobble.x();
        EXPECT_EQ(opened_, QList<QUrl>{kAway});
        const int before = clicks();
        tap(centreOf(QStringLiteral("box")), wobble);
        EXPECT_TRUE(waitUntil([&] { return clicks() == before + 1; }, kWebWaitMs)) << wobble.x();
    }
    EXPECT_EQ(selection(), QString());
    EXPECT_EQ(scrolled(), QPointF(0, 0));

    opened_.clear();
    const int clicksBefore = clicks();
    const QPointF link = centreOf(QStringLiteral("link"));
    testsupport::mouseDrag(view(), link, link - QPointF(0, 150));
    ASSERT_TRUE(waitUntil([&] { return scrolled().y() >= 100; }, kWebWaitMs)) << scrolled().y();
    testsupport::spinFor(400);
    EXPECT_TRUE(opened_.isEmpty()) << opened_.value(0).toString().toStdString();
    EXPECT_EQ(clicks(), clicksBefore);
    EXPECT_EQ(web_->url(), QUrl(QStringLiteral("http://127.0.0.1:9/page/")));
}

TEST_F(WebDragTest, APageShorterThanTheViewStaysAndADragOnItIsNoTap) {
    ASSERT_TRUE(
        show(QStringLiteral("<html><body style='margin:0'><div id='box' style='height:120px;background:#fcc'"
                            " onclick='this.dataset.clicks = Number(this.dataset.clicks || 0) + 1'>短</div>"
                            "</body></html>")));
    testsupport::mouseDrag(view(), at(160, 100), at(160, 20));
    testsupport::mouseDrag(view(), at(100, 60), at(250, 60));
    testsupport::spinFor(400);
    EXPECT_EQ(scrolled(), QPointF(0, 0));
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(selection(), QString());
    testsupport::mouseTap(view(), at(160, 60));
    EXPECT_TRUE(waitUntil([&] { return clicks() == 1; }, kWebWaitMs));
}

TEST_F(WebDragTest, APageHiddenUnderAPressedFingerTakesNoTapAndTakesTheNextOne) {
    ASSERT_TRUE(show(longPage()));
    const QPointF box = centreOf(QStringLiteral("box"));
    testsupport::mousePress(view(), box);
    web_->setHidden(true);
    ASSERT_TRUE(waitUntil([&] { return !web_->isOverlayShown(); }, kWebWaitMs));
    testsupport::mouseRelease(view(), box);
    web_->setHidden(false);
    ASSERT_TRUE(waitUntil([&] { return boxDrawn(); }, kWebWaitMs));
    testsupport::spinFor(400);
    EXPECT_EQ(clicks(), 0);
    testsupport::mouseTap(view(), box);
    EXPECT_TRUE(waitUntil([&] { return clicks() == 1; }, kWebWaitMs));
    testsupport::mouseDrag(view(), at(160, 260), at(160, 60));
    EXPECT_TRUE(waitUntil([&] { return scrolled().y() >= 100; }, kWebWaitMs)) << scrolled().y();
}

TEST_F(WebDragTest, TheWheelStillScrolls) {
    ASSERT_TRUE(show(longPage()));
    testsupport::mouseWheel(view(), at(160, 150), -3);
    EXPECT_TRUE(waitUntil([&] { return scrolled().y() > 0; }, kWebWaitMs));
    EXPECT_EQ(scrolled().x(), 0);
}

TEST_F(WebDragTest, AfterTheRenderProcessEndsAndThePageLoadsAgainADragStillScrolls) {
    ASSERT_TRUE(show(longPage()));
    const QPointer<QWidget> before = renderWidget();
    web_->loadRequest(QUrl(QStringLiteral("chrome://kill")));
    ASSERT_TRUE(waitUntil([&] { return !before; }, kWebWaitMs)) << "the render process still runs";
    ASSERT_TRUE(show(longPage()));
    testsupport::mouseDrag(view(), at(160, 260), at(160, 60));
    EXPECT_TRUE(waitUntil([&] { return scrolled().y() >= 100; }, kWebWaitMs)) << scrolled().y();
    EXPECT_EQ(selection(), QString());
}

}  // namespace

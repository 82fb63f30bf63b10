// An article in a real window. The other screen tests run offscreen with the GPU off, where a web page's
// own pixels never pass through the window's composition; this program runs on a virtual X display with
// the GL the user gets, and judges what the display shows (a grab of the X screen), on the first open of
// an article and on every later one.
//
// The stand-in catalogue's 疯狂麻将OL (the home screen's second app) has two reviews on its related tab.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGraphicsView>
#include <QOpenGLContext>
#include <QScreen>

#include "Platform/Ui/WebView.h"
#include "UI/News/DetailController.h"
#include "UI/Widgets/HUDView.h"
#include "support/JourneyFixture.h"

namespace {

using testsupport::waitUntil;

const QString kApp = QStringLiteral("疯狂麻将OL");
const QString kReviewTitle = QStringLiteral("《疯狂麻将OL》评测");

// How much of an area is page (near white, the article's own background) and how much is text on it.
struct Look {
    double light = 0;
    double dark = 0;
};

Look lookOf(const QImage& image) {
    if (image.isNull()) return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 light = 0;
    qint64 dark = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int luma = qGray(line[x]);
            if (luma >= 235) ++light;
            if (luma <= 110) ++dark;
        }
    }
    const double all = double(rgb.width()) * rgb.height();
    return {light / all, dark / all};
}

// A page drawn: mostly its white background, with lines of text on it. The screen under a blank page is
// the dark striped background, which has no white at all.
bool showsPage(const Look& look) { return look.light >= 0.5 && look.dark >= 0.005; }

class ArticleWindow : public journey::JourneyTest {
protected:
    DetailController* articleScreen() const {
        auto* web = findVisible<ui::WebView>();
        return web ? qobject_cast<DetailController*>(web->viewController()) : nullptr;
    }

    // What the display shows where the web view stands: the X server's pixels, not the widgets' own drawing.
    QImage displayed(ui::WebView* web) const {
        QGraphicsView* view = window()->graphicsView();
        const QRect inViewport = window()->viewportRect(web);
        const QPoint global = view->viewport()->mapToGlobal(inViewport.topLeft());
        QScreen* screen = view->screen();
        if (!screen) return {};
        return screen->grabWindow(0, global.x(), global.y(), inViewport.width(), inViewport.height()).toImage();
    }

    // Opens the review with the title shown at `index` among the related tab's reviews and waits until the
    // display shows its page; saves what the display showed.
    void openReviewAndSeeIt(int index, const QString& step) {
        QList<journey::SeenText> reviews;
        for (const journey::SeenText& seen : visibleTexts()) {
            if (seen.text.startsWith(kReviewTitle)) reviews.append(seen);
        }
        ASSERT_GT(reviews.size(), index) << describeScreen().toStdString();
        tapAt(reviews[index].rect.center());
        DetailController* screen = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (screen = articleScreen()) != nullptr; }, 10000));
        ui::WebView* web = screen->webView();
        ASSERT_TRUE(waitUntil(
            [&] {
                if (screen->isRequestRunning() || web->isLoading()) return false;
                return web->evaluateJavaScriptAndWait(QStringLiteral("document.body ? document.body.innerText : ''"))
                    .value_or(QString())
                    .contains(QStringLiteral("评测第1页"));
            },
            30000));
        // The page is in the engine; now it has to reach the display.
        Look look;
        QImage shown;
        const bool drawn = waitUntil(
            [&] {
                shown = displayed(web);
                look = lookOf(shown);
                return showsPage(look);
            },
            30000);
        const QString picture = QStringLiteral(YOQUEL_TEST_OUTPUT_DIR "/real-window/%1.png").arg(step);
        QDir().mkpath(QFileInfo(picture).absolutePath());
        shown.save(picture);
        EXPECT_TRUE(drawn) << "the display shows no page where the web view stands (white " << look.light
                           << ", text " << look.dark << "); the display's picture: " << picture.toStdString();
        EXPECT_TRUE(seeStep(step));
    }

    void backToTheRelatedTab() {
        ASSERT_TRUE(tapText(QStringLiteral("详情")));
        ASSERT_TRUE(waitUntil([&] { return articleScreen() == nullptr; }, 10000));
        ASSERT_TRUE(waitForText(QStringLiteral("开发商相关应用"))) << describeScreen().toStdString();
        settle();
    }
};

TEST_F(ArticleWindow, ReviewPagesShowOnTheDisplayOnEveryOpen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test runs in a real X window";
    ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr) << "the display offers no GL";

    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(dragUntilWhollyShownAndTap(kApp));
    ASSERT_TRUE(waitForRequests(QStringLiteral("AppInfoByJson.ashx")));
    HUDView* guide = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (guide = findVisible<HUDView>()) != nullptr; }, 10000));
    ASSERT_TRUE(tapView(guide));
    ASSERT_TRUE(waitUntil([&] { return findVisible<HUDView>() == nullptr; }, 10000));
    ASSERT_TRUE(waitForRequests(QStringLiteral("NewsListByJson.ashx")));
    ASSERT_TRUE(tapText(QStringLiteral("相关")));
    ASSERT_TRUE(waitForText(kReviewTitle, journey::Match::Contains)) << describeScreen().toStdString();
    settle();

    openReviewAndSeeIt(0, QStringLiteral("first-review"));
    backToTheRelatedTab();
    openReviewAndSeeIt(1, QStringLiteral("second-review"));
    backToTheRelatedTab();
    openReviewAndSeeIt(0, QStringLiteral("first-review-again"));
}

}  // namespace

// Web pages in a real window. The other screen tests run offscreen with the GPU off, where a web page's
// own pixels never pass through the window's composition; here the display's own pixels are judged: a
// page in a bare web view, and the client's articles on the first open and every later one.
//
// The stand-in catalogue's 疯狂麻将OL (the home screen's second app) has two reviews on its related tab.
#include <QDir>
#include <QFileInfo>

#include "Platform/Ui/WebSchemes.h"
#include "Platform/Ui/WebView.h"
#include "Platform/Ui/Window.h"
#include "UI/News/DetailController.h"
#include "RealWindow/support/RealWindowTest.h"
#include "RealWindow/support/ReviewSteps.h"

namespace {

using testsupport::waitUntil;

using realwindow::kReviewTitle;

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
bool showsPage(const Look& look) {
    return look.light >= 0.5 && look.dark >= 0.005;
}

// The text the page in the web view shows, by a script run in it.
QString pageText(ui::WebView* web) {
    return web->evaluateJavaScriptAndWait(QStringLiteral("document.body ? document.body.innerText : ''"))
        .value_or(QString());
}

// Waits until the display shows a page where the web view stands; saves what it showed as `name`.
::testing::AssertionResult pageReachesTheDisplay(ui::Window* window, ui::WebView* web, const QString& name) {
    Look look;
    QImage shown;
    const bool drawn = waitUntil(
        [&] {
            shown = realwindow::grabDisplay(window, web->convertRectToView(web->bounds(), nullptr));
            look = lookOf(shown);
            return showsPage(look);
        },
        journey::kLongWaitMs);
    const QString picture = QStringLiteral(YOQUEL_TEST_OUTPUT_DIR "/real-window/%1.png").arg(name);
    QDir().mkpath(QFileInfo(picture).absolutePath());
    shown.save(picture);
    if (drawn) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the display shows no page where the web view stands (white " << look.light << ", text "
           << look.dark << "); the display's picture: " << picture.toStdString();
}

// A web view with a clear background over a dark screen: the page still reaches the display, on white.
TEST(WebPageWindow, APageInAClearWebViewShowsOnTheDisplay) {
    ASSERT_TRUE(realwindow::onARealDisplay());
    ui::Window window;
    auto* screen = new ui::View(window.bounds());
    screen->setBackgroundColor(QColor(0x20, 0x24, 0x28));
    window.addSubview(screen);
    window.makeKeyAndVisible();
    auto* web = new ui::WebView(QRectF(0, 40, window.bounds().width(), 300));
    web->setBackgroundColor(Qt::transparent);
    screen->addSubview(web);
    QString lines;
    for (int i = 0; i < 12; ++i)
        lines += QStringLiteral("<p>第%1行：页面里的文字 text on the page</p>").arg(i + 1);
    web->loadHTMLString(
        QStringLiteral("<html><body style='margin:8px;font-size:16px;color:#222'>%1</body></html>")
            .arg(lines),
        ui::templateBaseUrl());
    ASSERT_TRUE(waitUntil([&] { return pageText(web).contains(QStringLiteral("第12行")); }, journey::kLongWaitMs));
    EXPECT_TRUE(pageReachesTheDisplay(&window, web, QStringLiteral("clear-web-view")));
}

class ArticleWindow : public realwindow::ReviewSteps<realwindow::RealWindowTest> {
protected:
    // Opens the review with the title shown at `index` among the related tab's reviews and waits until the
    // display shows its page; saves what the display showed.
    void openReviewAndSeeIt(int index, const QString& step) {
        QList<journey::SeenText> reviews;
        ASSERT_TRUE(waitUntil(
            [&] {
                reviews.clear();
                for (const journey::SeenText& seen : visibleTexts()) {
                    if (seen.text.startsWith(kReviewTitle)) reviews.append(seen);
                }
                return reviews.size() > index;
            },
            journey::kLongWaitMs))
            << describeScreen().toStdString();
        tapAt(reviews[index].rect.center());
        DetailController* screen = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (screen = articleScreen()) != nullptr; }, journey::kLongWaitMs));
        ui::WebView* web = screen->webView();
        ASSERT_TRUE(waitUntil(
            [&] {
                return !screen->isRequestRunning() && !web->isLoading() &&
                       pageText(web).contains(QStringLiteral("评测第1页"));
            },
            journey::kLongWaitMs));
        // The page is in the engine; now it has to reach the display.
        EXPECT_TRUE(pageReachesTheDisplay(window(), web, step));
        EXPECT_TRUE(seeStep(step));
    }

    void backToTheRelatedTab() {
        waitForStill();
        ASSERT_TRUE(tapText(QStringLiteral("详情"))) << describeScreen().toStdString();
        ASSERT_TRUE(waitUntil([&] { return articleScreen() == nullptr; }, journey::kLongWaitMs));
        ASSERT_TRUE(waitForText(QStringLiteral("开发商相关应用"))) << describeScreen().toStdString();
        ASSERT_TRUE(waitForText(kReviewTitle, journey::Match::Contains)) << describeScreen().toStdString();
        waitForStill();
    }
};

TEST_F(ArticleWindow, ReviewPagesShowOnTheDisplayOnEveryOpen) {
    startAtTheRelatedReviews();
    if (HasFatalFailure()) return;

    openReviewAndSeeIt(0, QStringLiteral("first-review"));
    backToTheRelatedTab();
    openReviewAndSeeIt(1, QStringLiteral("second-review"));
    backToTheRelatedTab();
    openReviewAndSeeIt(0, QStringLiteral("first-review-again"));
}

}  // namespace

// The first article of a run, in a real window: from the tap that opens it until its page shows, a band
// across the display's window is recorded grab after grab (from a thread of its own, so a main thread that
// stops does not stop the recording). No grab may be black.
//
// The stand-in catalogue's 疯狂麻将OL (the home screen's second app) has two reviews on its related tab.
#include <QGraphicsView>
#include <QImage>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Ui/WebView.h"
#include "Platform/Ui/Window.h"
#include "RealWindow/support/RealWindowTest.h"
#include "RealWindow/support/ReviewSteps.h"
#include "UI/News/DetailController.h"

// Last: Xlib's macros would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using testsupport::waitUntil;

using realwindow::kReviewTitle;

// Grabs an area of the X screen over and over on its own connection, at half size, in grey.
class DisplayRecorder {
public:
    explicit DisplayRecorder(const QRect& onScreen) : area_(onScreen) {
        thread_ = std::thread([this] { record(); });
    }
    ~DisplayRecorder() { stop(); }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<QImage> frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    void record() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return;
        const Window root = DefaultRootWindow(display);
        while (!stopping_) {
            XImage* image = XGetImage(display, root, area_.x(), area_.y(), unsigned(area_.width()),
                                      unsigned(area_.height()), AllPlanes, ZPixmap);
            if (!image) break;
            if (image->bits_per_pixel != 32) {
                XDestroyImage(image);
                break;
            }
            QImage frame(area_.width() / 2, area_.height() / 2, QImage::Format_Grayscale8);
            for (int y = 0; y < frame.height(); ++y) {
                const auto* pixels =
                    reinterpret_cast<const QRgb*>(image->data + qsizetype(y) * 2 * image->bytes_per_line);
                uchar* line = frame.scanLine(y);
                for (int x = 0; x < frame.width(); ++x) line[x] = uchar(qGray(pixels[x * 2]));
            }
            XDestroyImage(image);
            std::lock_guard lock(mutex_);
            if (frames_.size() < 2000) frames_.push_back(frame);
        }
        XCloseDisplay(display);
    }

    const QRect area_;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::vector<QImage> frames_;
    std::thread thread_;
};

double blackShare(const QImage& frame) {
    qint64 black = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const uchar* line = frame.constScanLine(y);
        for (int x = 0; x < frame.width(); ++x) black += line[x] < 16;
    }
    return double(black) / (double(frame.width()) * frame.height());
}

double meanDifference(const QImage& a, const QImage& b) {
    qint64 diff = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* la = a.constScanLine(y);
        const uchar* lb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) diff += qAbs(int(la[x]) - int(lb[x]));
    }
    return double(diff) / (double(a.width()) * a.height());
}

class FirstArticleWindow : public realwindow::ReviewSteps<realwindow::RealWindowTest> {
protected:
    // A band across the middle of the window, where both screens of the slide show their content: small
    // enough to grab many times during the slide.
    QRect bandOnScreen() const {
        QGraphicsView* view = window()->graphicsView();
        const QSize size = view->viewport()->size();
        return QRect(view->viewport()->mapToGlobal(QPoint(0, size.height() * 3 / 8)),
                     QSize(size.width(), size.height() / 4));
    }
};

TEST_F(FirstArticleWindow, NoGrabIsBlackFromTheTapUntilThePageShows) {
    startAtTheRelatedReviews();
    if (HasFatalFailure()) return;
    ASSERT_EQ(articleScreen(), nullptr) << "a web page was shown before the first article";
    // As a user who reads the detail for a moment: the client starts the engine once its launch is over.
    ASSERT_TRUE(waitUntil([] { return ui::WebView::isEngineStarted(); }, 30000));
    waitForStill();

    QRectF review;
    for (const journey::SeenText& seen : visibleTexts()) {
        if (seen.text.startsWith(kReviewTitle)) {
            review = seen.rect;
            break;
        }
    }
    ASSERT_FALSE(review.isEmpty()) << describeScreen().toStdString();
    DisplayRecorder recorder(bandOnScreen());
    ASSERT_TRUE(waitUntil([&] { return !recorder.frames().empty(); }, 10000))
        << "the display cannot be grabbed";
    tapAt(review.center());
    DetailController* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = articleScreen()) != nullptr; }, 30000));
    ui::WebView* web = screen->webView();
    ASSERT_TRUE(waitUntil(
        [&] {
            return !screen->isRequestRunning() && !web->isLoading() &&
                   web->evaluateJavaScriptAndWait(
                          QStringLiteral("document.body ? document.body.innerText : ''"))
                       .value_or(QString())
                       .contains(QStringLiteral("评测第1页"));
        },
        60000));
    waitForStill();
    recorder.stop();

    const std::vector<QImage> frames = recorder.frames();
    ASSERT_GE(frames.size(), 2u);
    const QImage& before = frames.front();
    const QImage& after = frames.back();
    ASSERT_GT(meanDifference(before, after), 20.0) << "the article screen never showed";
    for (size_t i = 0; i < frames.size(); ++i) {
        const double black = blackShare(frames[i]);
        if (black > 0.5) {
            const QString picture = saveGrab(frames[i], QStringLiteral("black-frame"));
            FAIL() << "grab " << i << " of " << frames.size() << " is " << int(black * 100)
                   << "% black: " << picture.toStdString();
        }
    }
    saveGrab(after, QStringLiteral("article"));
    EXPECT_TRUE(seeStep(QStringLiteral("first-article")));
    // How long the tap waits for the article is measured in bench/web_first_open, not judged here: it
    // depends on the machine's load.
}

}  // namespace

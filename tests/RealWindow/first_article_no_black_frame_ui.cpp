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

// Grabs an area of the X screen over and over on its own connection, at half size, in grey, and judges
// each grab as it comes: it keeps the first, the latest and the first one more than half black, however
// long the recording runs.
class DisplayRecorder {
public:
    struct Record {
        int count = 0;
        QImage first;
        QImage latest;
        QImage firstBlack;
        int firstBlackIndex = -1;
        double firstBlackShare = 0;
    };

    explicit DisplayRecorder(const QRect& onScreen) : area_(onScreen) {
        thread_ = std::thread([this] { record(); });
    }
    ~DisplayRecorder() { stop(); }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    Record recorded() {
        std::lock_guard lock(mutex_);
        return record_;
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
            const double black = blackShare(frame);
            std::lock_guard lock(mutex_);
            if (record_.count == 0) record_.first = frame;
            if (black > 0.5 && record_.firstBlackIndex < 0) {
                record_.firstBlack = frame;
                record_.firstBlackIndex = record_.count;
                record_.firstBlackShare = black;
            }
            record_.latest = frame;
            ++record_.count;
        }
        XCloseDisplay(display);
    }

    const QRect area_;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    Record record_;
    std::thread thread_;
};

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
    ASSERT_TRUE(waitUntil([] { return ui::WebView::isEngineStarted(); }, journey::kLongWaitMs));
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
    ASSERT_TRUE(waitUntil([&] { return recorder.recorded().count > 0; }, journey::kLongWaitMs))
        << "the display cannot be grabbed";
    tapAt(review.center());
    DetailController* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = articleScreen()) != nullptr; }, journey::kLongWaitMs));
    ui::WebView* web = screen->webView();
    ASSERT_TRUE(waitUntil(
        [&] {
            return !screen->isRequestRunning() && !web->isLoading() &&
                   web->evaluateJavaScriptAndWait(
                          QStringLiteral("document.body ? document.body.innerText : ''"))
                       .value_or(QString())
                       .contains(QStringLiteral("评测第1页"));
        },
        2 * journey::kLongWaitMs));
    waitForStill();
    // The display shows the article a frame or more after the screen stands.
    ASSERT_TRUE(waitUntil(
        [&] {
            const DisplayRecorder::Record seen = recorder.recorded();
            return meanDifference(seen.first, seen.latest) > 20.0;
        },
        journey::kLongWaitMs))
        << "the article screen never showed";
    recorder.stop();

    const DisplayRecorder::Record seen = recorder.recorded();
    const QImage& after = seen.latest;
    if (seen.firstBlackIndex >= 0) {
        const QString picture = saveGrab(seen.firstBlack, QStringLiteral("black-frame"));
        FAIL() << "grab " << seen.firstBlackIndex << " of " << seen.count << " is "
               << int(seen.firstBlackShare * 100) << "% black: " << picture.toStdString();
    }
    saveGrab(after, QStringLiteral("article"));
    EXPECT_TRUE(seeStep(QStringLiteral("first-article")));
    // How long the tap waits for the article is measured in bench/web_first_open, not judged here: it
    // depends on the machine's load.
}

}  // namespace

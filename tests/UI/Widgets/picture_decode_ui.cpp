// Picture views decode what they fetch off the main thread: the window answers while a decode runs, a
// view reused or gone meanwhile gets nothing stale, and a picture bomb from a server leaves the placeholder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHash>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "Platform/Ui/Button.h"
#include "Service/KVDataCacheManager.h"
#include "Service/KVWebDataManager.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "WidgetsFixture.h"
#include "support/HostileCorpus.h"
#include "support/ProgressiveJpeg.h"
#include "support/StreamingReplyServer.h"

namespace {

using widgetstest::WidgetsTest;

// Holds each decode on its worker, by address, until the test lets it go or the decode is asked to stop.
// Everything open when it goes.
class DecodeGate {
public:
    DecodeGate() {
        UIImageViewKVWebCache::setDecodeGateForTesting(
            [s = state_](const QString& address, std::stop_token stop) {
                std::unique_lock lock(s->mutex);
                s->started.append(address);
                s->held.append(address);
                // Runs on the thread that asks the decode to stop, as that thread asks.
                std::function<void()> onStop = s->onStop.value(address);
                std::optional<std::stop_callback<std::function<void()>>> callback;
                if (onStop) callback.emplace(stop, std::move(onStop));
                s->changed.wait(lock, stop, [&] { return s->open || s->released.contains(address); });
                s->held.removeOne(address);
                if (stop.stop_requested()) s->stopped.append(address);
            });
    }
    ~DecodeGate() {
        UIImageViewKVWebCache::setDecodeGateForTesting({});
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    bool isHeld(const QUrl& url) const { return held().contains(url.toString()); }
    QStringList held() const {
        std::lock_guard lock(state_->mutex);
        return state_->held;
    }
    // The addresses whose decodes started, in order; and those asked to stop while held.
    QStringList started() const {
        std::lock_guard lock(state_->mutex);
        return state_->started;
    }
    bool wasStopped(const QUrl& url) const {
        std::lock_guard lock(state_->mutex);
        return state_->stopped.contains(url.toString());
    }
    // Registers, on the decode of url when the gate holds it, a stop callback that does `what`.
    void onStop(const QUrl& url, std::function<void()> what) {
        std::lock_guard lock(state_->mutex);
        state_->onStop.insert(url.toString(), std::move(what));
    }
    void release(const QUrl& url) {
        std::lock_guard lock(state_->mutex);
        state_->released.append(url.toString());
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        QStringList started;
        QStringList held;
        QStringList released;
        QStringList stopped;
        QHash<QString, std::function<void()>> onStop;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class PictureDecodeTest : public WidgetsTest {
protected:
    static QByteArray jpeg(const QColor& color) { return encoded(color, QSize(400, 300), "JPG"); }
    static testsupport::StreamingReplyServer::Reply picture(const QByteArray& bytes) {
        return {0, true, "image/jpeg", bytes};
    }
    static bool shows(const ui::ImageView* view, const QColor& color) {
        if (view->image().isNull())
            return false;
        const QColor c = view->image().toImage().pixelColor(2, 2);
        return qAbs(c.red() - color.red()) < 8 && qAbs(c.green() - color.green()) < 8 && qAbs(c.blue() - color.blue()) < 8;
    }
    ui::ImageView* addView(const QRectF& frame) {
        auto* view = new ui::ImageView(frame);
        view->setContentMode(ui::ContentMode::ScaleAspectFill);
        window->addSubview(view);
        return view;
    }
    // A press and a release on the window's viewport, through the event loop as the window system sends them.
    void postTap(const QPointF& point) {
        QGraphicsView* graphics = window->graphicsView();
        const QPointF at = graphics->mapFromScene(point);
        const QPointF global = graphics->viewport()->mapToGlobal(at);
        QCoreApplication::postEvent(graphics->viewport(), new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                                          Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(graphics->viewport(), new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    // Picture bombs served by a server: the view keeps its placeholder, the decode is refused (the bytes
    // leave the data cache) and the next view asks for the address nothing.
    void expectRefused(const QString& name, const QByteArray& bomb) {
        ASSERT_FALSE(bomb.isEmpty());
        testsupport::StreamingReplyServer server(picture(bomb));
        const QUrl url = server.url(QStringLiteral("/img/icon/") + name);
        const QString key = KVWebDataManager::cacheKeyForURL(url);
        KVWebDataManager& manager = KVWebDataManager::sharedManager();
        KVDataCacheManager& cache = KVDataCacheManager::sharedManager();
        ui::ImageView* view = addView(QRectF(0, 0, 57, 57));

        UIImageViewKVWebCache::setImageWithURL(view, url, placeholder);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return server.requests() == 1 && manager.requestCount() == 0 &&
                       cache.dataFromKey(key).isNull();
            },
            20000))
            << "requests " << server.requests() << ", waiting " << manager.requestCount();
        EXPECT_EQ(view->image(), placeholder);

        ui::ImageView* next = addView(QRectF(0, 60, 57, 57));
        UIImageViewKVWebCache::setImageWithURL(next, url, placeholder);
        EXPECT_EQ(next->image(), placeholder);
        EXPECT_EQ(manager.requestCount(), 0) << "fetched again";
        EXPECT_EQ(server.requests(), 1);
    }

    ui::Image placeholder = [] {
        QImage grey(8, 8, QImage::Format_RGB32);
        grey.fill(Qt::gray);
        return ui::Image(grey);
    }();
};

TEST_F(PictureDecodeTest, TheWindowAnswersWhileAPictureDecodesAndThePictureComesAfter) {
    testsupport::StreamingReplyServer server(picture(jpeg(Qt::red)));
    ASSERT_TRUE(server.isListening());
    DecodeGate gate;
    const QUrl url = server.url(QStringLiteral("/img/shot/red.jpg"));
    ui::ImageView* view = addView(QRectF(0, 0, 200, 150));
    int taps = 0;
    auto* button = new ui::Button(QRectF(0, 300, 320, 100));
    button->addTarget(ui::ControlEventTouchUpInside, [&taps](ui::Control*) { ++taps; });
    window->addSubview(button);

    UIImageViewKVWebCache::setImageWithURL(view, url, placeholder);
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.isHeld(url); }, 20000)) << "the decode never started";
    // The decode is under way on its worker: the event loop runs timers and takes a tap meanwhile.
    bool ticked = false;
    QTimer::singleShot(1, [&ticked] { ticked = true; });
    postTap(QPointF(160, 350));
    ASSERT_TRUE(testsupport::waitUntil([&] { return ticked && taps == 1; })) << "taps " << taps;
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_TRUE(gate.isHeld(url));

    gate.release(url);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shows(view, Qt::red); }, 20000));
    EXPECT_EQ(view->image().size(), QSizeF(400, 300));
    EXPECT_EQ(server.requests(), 1);
}

// A row reused for another address while the first picture decodes shows only the second; the first still
// reaches a view that asks for it, and never one that went.
TEST_F(PictureDecodeTest, AViewReusedOrGoneWhileItsPictureDecodesGetsNothingStale) {
    testsupport::StreamingReplyServer redServer(picture(jpeg(Qt::red)));
    testsupport::StreamingReplyServer blueServer(picture(jpeg(Qt::blue)));
    DecodeGate gate;
    const QUrl red = redServer.url(QStringLiteral("/img/icon/red.jpg"));
    const QUrl blue = blueServer.url(QStringLiteral("/img/icon/blue.jpg"));
    ui::ImageView* row = addView(QRectF(0, 0, 57, 57));
    ui::ImageView* goes = addView(QRectF(0, 60, 57, 57));

    UIImageViewKVWebCache::setImageWithURL(row, red, placeholder);
    UIImageViewKVWebCache::setImageWithURL(goes, red, placeholder);
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.isHeld(red); }, 20000));
    UIImageViewKVWebCache::setImageWithURL(row, blue, placeholder);   // the row is reused
    EXPECT_EQ(row->image(), placeholder);
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.isHeld(blue); }, 20000));
    gate.release(blue);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shows(row, Qt::blue); }, 20000));

    // Another row asks for the first picture while it still decodes: it shares that decode.
    ui::ImageView* later = addView(QRectF(0, 120, 57, 57));
    UIImageViewKVWebCache::setImageWithURL(later, red, placeholder);
    delete goes;   // an answer applied to it would be a use after free (the sanitizer build stops there)
    gate.release(red);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shows(later, Qt::red); }, 20000));
    EXPECT_TRUE(shows(row, Qt::blue));
    EXPECT_EQ(redServer.requests(), 1);
}

// Rows fill in with the decodes they wait for; both decode threads are held, so the rest queue.
TEST_F(PictureDecodeTest, QueuedDecodesRunNewestFirstAndOnesNobodyWaitsForAreDropped) {
    testsupport::StreamingReplyServer server(picture(jpeg(Qt::red)));
    DecodeGate gate;
    KVWebDataManager& manager = KVWebDataManager::sharedManager();
    QList<QUrl> urls;
    QList<ui::ImageView*> rows;
    for (int i = 0; i < 5; ++i) {
        urls.append(server.url(QStringLiteral("/img/shot/%1.jpg").arg(i)));
        rows.append(addView(QRectF(0, 60 * i, 57, 57)));
    }
    UIImageViewKVWebCache::setImageWithURL(rows[0], urls[0], placeholder);
    UIImageViewKVWebCache::setImageWithURL(rows[1], urls[1], placeholder);
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.isHeld(urls[0]) && gate.isHeld(urls[1]); }, 20000));
    // One after another, so the decodes queue in the order the rows asked.
    for (int i = 2; i < 5; ++i) {
        UIImageViewKVWebCache::setImageWithURL(rows[i], urls[i], placeholder);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return server.requests() == i + 1 && manager.requestCount() == 0; }, 20000));
    }
    UIImageViewKVWebCache::cancelCurrentImageLoad(rows[3]);  // flung past before its decode began

    gate.release(urls[0]);
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.started().size() == 3; }, 20000));
    EXPECT_EQ(gate.started().last().toStdString(), urls[4].toString().toStdString()) << "the newest first";
    gate.release(urls[1]);
    gate.release(urls[4]);
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.isHeld(urls[2]); }, 20000))
        << gate.started().join(u' ').toStdString();
    gate.release(urls[2]);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return shows(rows[2], Qt::red) && shows(rows[4], Qt::red); }, 20000));
    EXPECT_EQ(gate.started().size(), 4)
        << "a decode nobody waits for ran: " << gate.started().join(u' ').toStdString();
    EXPECT_FALSE(gate.started().contains(urls[3].toString()));
    EXPECT_EQ(rows[3]->image(), placeholder);
}

// A decode under way that no view waits for any more is stopped, and stopped is not refused: the bytes stay
// in the data cache and the next view to ask shows the picture without fetching it again.
TEST_F(PictureDecodeTest, ADecodeNobodyWaitsForIsStoppedAndItsPictureStillShowsLater) {
    testsupport::StreamingReplyServer server(picture(jpeg(Qt::red)));
    testsupport::StreamingReplyServer otherServer(picture(jpeg(Qt::blue)));
    DecodeGate gate;
    KVDataCacheManager& cache = KVDataCacheManager::sharedManager();
    const QUrl other = otherServer.url(QStringLiteral("/img/shot/other.jpg"));
    gate.release(other);
    const struct {
        const char* what;
        std::function<void(ui::ImageView*&)> leave;
    } cases[] = {
        {"the row reused for another address",
         [&](ui::ImageView*& view) { UIImageViewKVWebCache::setImageWithURL(view, other, placeholder); }},
        {"the load cancelled",
         [](ui::ImageView*& view) { UIImageViewKVWebCache::cancelCurrentImageLoad(view); }},
        {"the view gone with its screen",
         [](ui::ImageView*& view) {
             delete view;
             view = nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QUrl url = server.url(QStringLiteral("/img/shot/%1.jpg").arg(server.requests()));
        ui::ImageView* view = addView(QRectF(0, 0, 200, 150));
        UIImageViewKVWebCache::setImageWithURL(view, url, placeholder);
        ASSERT_TRUE(testsupport::waitUntil([&] { return gate.isHeld(url); }, 20000));
        c.leave(view);
        ASSERT_TRUE(testsupport::waitUntil([&] { return gate.wasStopped(url); }, 20000))
            << "the decode runs on";
        // Once both threads hold other decodes, the stopped one has ended and what it told has arrived.
        QList<ui::ImageView*> busy;
        for (const char* name : {"a", "b"}) {
            busy.append(addView(QRectF(0, 320, 57, 57)));
            UIImageViewKVWebCache::setImageWithURL(
                busy.last(),
                server.url(QStringLiteral("/img/busy/%1-%2.jpg").arg(server.requests()).arg(name)),
                placeholder);
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return gate.held().size() == 2; }, 20000));
        QCoreApplication::processEvents();
        EXPECT_FALSE(cache.dataFromKey(KVWebDataManager::cacheKeyForURL(url)).isNull())
            << "the bytes were dropped";
        qDeleteAll(busy);

        gate.release(url);
        ui::ImageView* next = addView(QRectF(0, 160, 200, 150));
        UIImageViewKVWebCache::setImageWithURL(next, url, placeholder);
        const int fetched = server.requests();
        ASSERT_TRUE(testsupport::waitUntil([&] { return shows(next, Qt::red); }, 20000));
        EXPECT_EQ(server.requests(), fetched) << "fetched again";
        delete next;
        delete view;
    }
}

// Stopping a decode runs its token's callbacks on the stopping thread; one that comes back to the queue
// (here: it lets go of another view's picture) finds the queue free. Were it still locked, the main thread
// would wait for itself: the watchdog ends the program instead of leaving it hung.
TEST_F(PictureDecodeTest, AStopCallbackThatComesBackToTheQueueDoesNotHangIt) {
    testsupport::StreamingReplyServer server(picture(jpeg(Qt::red)));
    DecodeGate gate;
    const QUrl first = server.url(QStringLiteral("/img/shot/first.jpg"));
    const QUrl second = server.url(QStringLiteral("/img/shot/second.jpg"));
    ui::ImageView* firstView = addView(QRectF(0, 0, 200, 150));
    ui::ImageView* secondView = addView(QRectF(0, 160, 200, 150));
    gate.onStop(first, [secondView] { UIImageViewKVWebCache::cancelCurrentImageLoad(secondView); });
    UIImageViewKVWebCache::setImageWithURL(firstView, first, placeholder);
    UIImageViewKVWebCache::setImageWithURL(secondView, second, placeholder);
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.isHeld(first) && gate.isHeld(second); }, 20000));

    std::atomic<bool> returned = false;
    std::jthread watchdog([&returned](std::stop_token stop) {
        for (int i = 0; i < 300 && !stop.stop_requested(); ++i) {
            if (returned) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (returned || stop.stop_requested()) return;
        std::fprintf(stderr, "stopping a decode hung: its stop callback waits for the queue's lock\n");
        std::_Exit(1);
    });
    UIImageViewKVWebCache::cancelCurrentImageLoad(firstView);
    returned = true;
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.wasStopped(first) && gate.wasStopped(second); }, 20000));
    EXPECT_EQ(firstView->image(), placeholder);
    EXPECT_EQ(secondView->image(), placeholder);
}

// A table reloaded asks its rows again for the addresses they wait for: their decodes carry on.
TEST_F(PictureDecodeTest, AViewAskedAgainForItsAddressKeepsItsDecode) {
    testsupport::StreamingReplyServer server(picture(jpeg(Qt::red)));
    DecodeGate gate;
    const QUrl url = server.url(QStringLiteral("/img/shot/red.jpg"));
    ui::ImageView* view = addView(QRectF(0, 0, 200, 150));
    UIImageViewKVWebCache::setImageWithURL(view, url, placeholder);
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.isHeld(url); }, 20000));
    UIImageViewKVWebCache::setImageWithURL(view, url, placeholder);
    gate.release(url);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shows(view, Qt::red); }, 20000));
    EXPECT_FALSE(gate.wasStopped(url));
    EXPECT_EQ(gate.started().count(url.toString()), 1);
}

// A view that draws its picture at the picture's own size (or is not laid out yet) asks for no size: the
// budget decides, whether a smaller decode of the same bytes was made before or runs as it asks. That decode
// then serves every later size.
TEST_F(PictureDecodeTest, AViewAskingForNoSizeGetsTheBudgetsDecodeNotAnEarlierSmallerOne) {
    testsupport::StreamingReplyServer server(picture(jpeg(Qt::red)));
    DecodeGate gate;
    for (const bool whileItRuns : {false, true}) {
        SCOPED_TRACE(whileItRuns ? "while the smaller decode runs" : "after the smaller decode");
        const QUrl url =
            server.url(whileItRuns ? QStringLiteral("/img/a.jpg") : QStringLiteral("/img/b.jpg"));
        ui::ImageView* icon = addView(QRectF(0, 0, 57, 57));  // 114 x 114 pixels, filled
        UIImageViewKVWebCache::setImageWithURL(icon, url, placeholder);
        ASSERT_TRUE(testsupport::waitUntil([&] { return gate.isHeld(url); }, 20000));
        if (!whileItRuns) {
            gate.release(url);
            ASSERT_TRUE(testsupport::waitUntil([&] { return shows(icon, Qt::red); }, 20000));
        }
        ui::ImageView* whole = addView(QRectF(0, 60, 200, 150));
        whole->setContentMode(ui::ContentMode::Center);
        UIImageViewKVWebCache::setImageWithURL(whole, url, placeholder);
        gate.release(url);
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return shows(whole, Qt::red) && shows(icon, Qt::red); }, 20000));
        EXPECT_EQ(icon->image().toImage().size(), QSize(152, 114));
        EXPECT_EQ(whole->image().toImage().size(), QSize(400, 300));

        const qsizetype decodes = gate.started().size();
        ui::ImageView* large = addView(QRectF(0, 220, 320, 240));
        UIImageViewKVWebCache::setImageWithURL(large, url, placeholder);
        ASSERT_TRUE(testsupport::waitUntil([&] { return shows(large, Qt::red); }, 20000));
        EXPECT_EQ(large->image(), whole->image());
        EXPECT_EQ(gate.started().size(), decodes);
        delete icon;
        delete whole;
        delete large;
    }
}

class PictureBombTest : public PictureDecodeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PictureBombTest, KeepsThePlaceholderAndIsNotAskedForAgain) {
    const QString name = QString::fromLatin1(GetParam());
    expectRefused(name, testsupport::hostile::read(name));
}

// A progressive file of thousands of near-empty scans, each a walk over every block.
TEST_F(PictureDecodeTest, AJpegOfThousandsOfScansKeepsThePlaceholderAndIsNotAskedForAgain) {
    expectRefused(QStringLiteral("scans.jpg"), testsupport::progressiveJpegWithScans(QSize(256, 256), 3000));
}

INSTANTIATE_TEST_SUITE_P(Corpus, PictureBombTest,
                         ::testing::Values("picture-jpeg-multiscan-32000x32000.jpg",
                                           "picture-jpeg-multiscan-444-32000x32000.jpg",
                                           "picture-jpeg-multiscan-sof1-32000x32000.jpg",
                                           "picture-jpeg-multiscan-arithmetic-32000x32000.jpg",
                                           "picture-gif-16x16-frame-65535x65535.gif"));

}  // namespace

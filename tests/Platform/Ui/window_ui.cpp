// The window and the application: every touch through sendEvent first, the mouse as one finger, the
// status strip and the state it draws, the life cycle from Qt and the quit signals, snapshots of the window,
// gesture recognizers, and image lookup.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTest>

#include <csignal>
#include <optional>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/ViewController.h"
#include "UiCoreFixture.h"
#include "support/ScreenCheck.h"

namespace {

using namespace ui;

class Pad : public View {
public:
    using View::View;
    QStringList* log = nullptr;
    void touchesBegan(const TouchSet& t, Event*) override { log->append(QStringLiteral("began %1").arg(t.first()->tapCount())); }
    void touchesMoved(const TouchSet&, Event*) override { log->append(QStringLiteral("moved")); }
    void touchesEnded(const TouchSet& t, Event*) override {
        const QPointF p = t.first()->locationInView(this);
        log->append(QStringLiteral("ended %1,%2").arg(p.x()).arg(p.y()));
    }
    void touchesCancelled(const TouchSet&, Event*) override { log->append(QStringLiteral("cancelled")); }
};

// The key window of the client: sees each event before dispatch.
class SeeingWindow : public Window {
public:
    QStringList* log = nullptr;
    void sendEvent(Event* e) override {
        log->append(QStringLiteral("window"));
        Window::sendEvent(e);
    }
};

class WindowTest : public uitest::UiCoreTest {};

TEST_F(WindowTest, EveryTouchPassesSendEventFirstAndTheMouseIsOneFinger) {
    QStringList log;
    SeeingWindow w;
    w.log = &log;
    w.makeKeyAndVisible();
    auto* pad = new Pad(QRectF(100, 100, 100, 100));
    pad->log = &log;
    w.addSubview(pad);

    QWidget* vp = w.graphicsView()->viewport();
    // Points are two pixels each.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(240, 240));
    QTest::mouseMove(vp, QPoint(260, 250));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(260, 250));
    EXPECT_EQ(log, QStringList({"window", "began 1", "window", "moved", "window", "ended 30,25"}));

    log.clear();
    w.tap({150, 150});
    w.tap({150, 150});   // quickly again: a second tap
    EXPECT_EQ(log.filter(QStringLiteral("began")), QStringList({"began 1", "began 2"}));
    log.clear();
    w.tap({10, 10});   // nothing there: the window still sees it
    EXPECT_EQ(log, QStringList({"window", "window"}));
}

TEST_F(WindowTest, StatusStripShowsAndHidesWithTheApplicationState) {
    Application& app = Application::shared();
    auto* root = new ViewController;
    window->setRootViewController(root);
    EXPECT_EQ(window->applicationFrame(), QRectF(0, 20, 320, 460));
    EXPECT_EQ(root->view()->frame(), QRectF(0, 20, 320, 460));
    const QImage shown = window->snapshot();
    app.setStatusBarHidden(true);
    EXPECT_EQ(window->applicationFrame(), QRectF(0, 0, 320, 480));
    EXPECT_EQ(root->view()->frame(), QRectF(0, 0, 320, 480));   // screens follow the application frame
    EXPECT_TRUE(app.statusBarFrame().isEmpty());
    const QImage hidden = window->snapshot();
    // The strip's area is drawn only while it shows (the window itself is black behind it).
    EXPECT_NE(QColor(shown.pixel(10, 10)), QColor(Qt::black));
    EXPECT_EQ(QColor(hidden.pixel(10, 10)), QColor(Qt::black));

    app.setStatusBarHidden(false);
    EXPECT_EQ(root->view()->frame(), QRectF(0, 20, 320, 460));
    root->view()->setBackgroundColor(Qt::white);
    app.setNetworkActivityIndicatorVisible(true);
    app.setApplicationIconBadgeNumber(3);
    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
    EXPECT_EQ(app.applicationIconBadgeNumber(), 3);
    EXPECT_TRUE(app.isIdleTimerDisabled());
    app.setApplicationIconBadgeNumber(-4);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    const QString path = testsupport::outputDir(QStringLiteral("ui")) + QStringLiteral("/window_status.png");
    ASSERT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("ui"), QStringLiteral("window_status")));
    EXPECT_EQ(QImage(path).size(), QSize(640, 960));
}

class LifeLog : public ApplicationDelegate {
public:
    QStringList calls;
    bool didFinishLaunching(const QVariantMap&) override {
        calls << QStringLiteral("launch");
        return true;
    }
    void willResignActive() override { calls << QStringLiteral("resign"); }
    void didEnterBackground() override { calls << QStringLiteral("background"); }
    void willEnterForeground() override { calls << QStringLiteral("foreground"); }
    void didBecomeActive() override { calls << QStringLiteral("active"); }
    void willTerminate() override { calls << QStringLiteral("terminate"); }
    void didReceiveMemoryWarning() override { calls << QStringLiteral("memory"); }
};

TEST_F(WindowTest, LifeCycleCallsComeInOrderOnceEachAndPostNotifications) {
    LifeLog life;
    Application& app = Application::shared();
    app.setDelegate(&life);
    QStringList posted;
    auto obs = platform::NotificationCenter::defaultCenter().addObserver(
        QString(), [&](const platform::Notification& n) {
            if (n.name.startsWith(QLatin1String("UIApplication")))
                posted << n.name;
        });
    app.launch();
    app.launch();
    app.enterBackground();
    app.enterBackground();
    app.becomeActive();
    app.receiveMemoryWarning();
    app.terminate();
    app.terminate();
    app.becomeActive();   // nothing after termination
    EXPECT_EQ(life.calls, QStringList({"launch", "active", "resign", "background", "foreground", "active", "memory",
                                       "terminate"}));
    EXPECT_EQ(posted.size(), life.calls.size());
    EXPECT_EQ(posted.first(), QStringLiteral("UIApplicationDidFinishLaunchingNotification"));
    EXPECT_EQ(posted.last(), QStringLiteral("UIApplicationWillTerminateNotification"));
    EXPECT_TRUE(app.hasTerminated());
}

TEST_F(WindowTest, QtStateReachesTheDelegate) {
    LifeLog life;
    Application& app = Application::shared();
    app.setDelegate(&life);
    app.launch();
    app.attachToSystem();
    life.calls.clear();
    emit qApp->applicationStateChanged(Qt::ApplicationHidden);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(life.calls, QStringList({"resign", "background", "foreground", "active"}));
}

// A kill, Ctrl+C in the terminal and the terminal closed each end the client as quitting does: through
// terminate, so the delegate saves, instead of the process ending where it stands.
TEST_F(WindowTest, QuitSignalsReachTheDelegateAsTerminate) {
    const struct {
        int number;
        const char* name;
    } quitSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    QStringList ignoredAtStart;
    for (const auto& s : quitSignals) {
        SCOPED_TRACE(s.name);
        LifeLog life;
        Application& app = Application::shared();
        app.reset();
        app.setQuitOnTerminate(false);
        app.setDelegate(&life);
        app.launch();
        app.attachToSystem();
        struct sigaction current = {};
        ASSERT_EQ(::sigaction(s.number, nullptr, &current), 0);
        if (current.sa_handler == SIG_IGN) {
            // This process started with it ignored (nohup, a script's background job): the client leaves it so.
            ignoredAtStart << QLatin1String(s.name);
            continue;
        }
        life.calls.clear();
        ::raise(s.number);
        EXPECT_TRUE(testsupport::waitUntil([&] { return app.hasTerminated(); }, 2000));
        EXPECT_EQ(life.calls, QStringList({"terminate"}));
        app.setDelegate(nullptr);
    }
    if (!ignoredAtStart.isEmpty())
        GTEST_SKIP() << "started with " << ignoredAtStart.join(QLatin1Char(' ')).toStdString() << " ignored";
}

TEST_F(WindowTest, OpenUrlGoesToTheHandlerOfItsScheme) {
    QList<QUrl> seen;
    Application::shared().setUrlHandler(QStringLiteral("itms-services"), [&](const QUrl& u) {
        seen.append(u);
        return true;
    });
    const QUrl install(QStringLiteral("itms-services://?action=download-manifest&url=http://127.0.0.1/m.plist"));
    EXPECT_TRUE(Application::shared().canOpenURL(install));
    EXPECT_TRUE(Application::shared().openURL(install));
    EXPECT_EQ(seen, QList<QUrl>({install}));
    EXPECT_FALSE(Application::shared().openURL(QUrl(QStringLiteral("unknown://x"))));
    EXPECT_FALSE(Application::shared().openURL(QUrl()));
}

TEST_F(WindowTest, GestureRecognizersTakeTheirGesturesFromTheView) {
    QStringList log;
    auto* pad = new Pad(QRectF(0, 100, 320, 200));
    pad->log = &log;
    window->addSubview(pad);
    int taps = 0, doubleTaps = 0, presses = 0, pressEnds = 0;
    QList<int> swipes;
    auto* tap = new TapGestureRecognizer([&](GestureRecognizer*) { ++taps; });
    auto* dbl = new TapGestureRecognizer([&](GestureRecognizer*) { ++doubleTaps; });
    dbl->numberOfTapsRequired = 2;
    dbl->setCancelsTouchesInView(false);
    auto* swipe = new SwipeGestureRecognizer([&](GestureRecognizer*) { swipes.append(1); });
    swipe->direction = SwipeGestureRecognizer::Left;
    auto* lp = new LongPressGestureRecognizer([&](GestureRecognizer* g) {
        if (g->state() == GestureRecognizer::State::Began)
            ++presses;
        if (g->state() == GestureRecognizer::State::Ended)
            ++pressEnds;
    });
    for (GestureRecognizer* g : QList<GestureRecognizer*>({tap, dbl, swipe, lp})) {
        g->shouldRecognizeSimultaneously = [](GestureRecognizer*, GestureRecognizer*) { return true; };
        pad->addGestureRecognizer(g);
    }

    window->tap({50, 150});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(log, QStringList({"began 1", "cancelled"}));   // the tap took the touch
    advance(100);
    window->tap({50, 150});
    EXPECT_EQ(doubleTaps, 1);
    EXPECT_EQ(taps, 2);   // recognizing together was allowed

    log.clear();
    drag({300, 200}, {100, 205}, 6, 16);
    EXPECT_EQ(swipes.size(), 1);
    drag({100, 200}, {300, 205}, 6, 16);   // the other way: not this swipe
    EXPECT_EQ(swipes.size(), 1);

    window->touchDown({160, 200});
    advance(400);
    EXPECT_EQ(presses, 0);
    advance(200);
    EXPECT_EQ(presses, 1);
    window->touchUp({160, 200});
    EXPECT_EQ(pressEnds, 1);
}

TEST_F(WindowTest, ImagesAreFoundByNamePreferringTheDoubleSizeAndCached) {
    QDir root(home());
    ASSERT_TRUE(root.mkpath(QStringLiteral("res/images/sub")));
    auto write = [&](const QString& name, int w, int h) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(root.filePath(QStringLiteral("res/images/") + name)));
    };
    write(QStringLiteral("icon.png"), 10, 10);
    write(QStringLiteral("icon@2x.png"), 20, 20);
    write(QStringLiteral("plain.png"), 30, 16);
    write(QStringLiteral("sub/deep@2x.png"), 8, 8);
    Image::setResourceRoot(root.filePath(QStringLiteral("res")));

    struct Case {
        QString name;
        QSizeF points;
        qreal scale;
    };
    for (const Case& c : {Case{QStringLiteral("icon"), {10, 10}, 2}, Case{QStringLiteral("icon.png"), {10, 10}, 2},
                          Case{QStringLiteral("plain"), {30, 16}, 1}, Case{QStringLiteral("sub/deep"), {4, 4}, 2}}) {
        const Image img = Image::named(c.name);
        ASSERT_FALSE(img.isNull()) << c.name.toStdString();
        EXPECT_EQ(img.size(), c.points) << c.name.toStdString();
        EXPECT_EQ(img.scale(), c.scale) << c.name.toStdString();
    }
    EXPECT_TRUE(Image::named(QStringLiteral("missing")).isNull());
    EXPECT_TRUE(Image::named(QString()).isNull());
    // Cached: the same picture even after the file went away.
    const Image first = Image::named(QStringLiteral("icon"));
    QFile::remove(root.filePath(QStringLiteral("res/images/icon@2x.png")));
    EXPECT_TRUE(Image::named(QStringLiteral("icon")) == first);
    Image::clearCache();
    EXPECT_EQ(Image::named(QStringLiteral("icon")).scale(), 1.0);
    Image::setResourceRoot(QString());
}

TEST_F(WindowTest, NamedPicturesAreSharedWhileHeldAndOnlyRecentSmallOnesStayCached) {
    QDir root(home());
    ASSERT_TRUE(root.mkpath(QStringLiteral("res/images")));
    QImage page(640, 960, QImage::Format_ARGB32);
    page.fill(Qt::blue);
    const QString path = root.filePath(QStringLiteral("res/images/page@2x.png"));
    ASSERT_TRUE(page.save(path));
    Image::setResourceRoot(root.filePath(QStringLiteral("res")));

    std::optional<Image> held = Image::named(QStringLiteral("page"));
    ASSERT_FALSE(held->isNull());
    QFile::remove(path);
    EXPECT_TRUE(Image::named(QStringLiteral("page")) == *held) << "one copy while something shows it";
    held.reset();
    EXPECT_TRUE(Image::named(QStringLiteral("page")).isNull()) << "read again once nothing holds it";

    // Small pictures nobody holds stay cached up to a budget: the most recently asked are kept.
    const int count = 40;   // 40 KB each, more than the budget holds
    for (int i = 0; i < count; ++i) {
        QImage icon(100, 100, QImage::Format_ARGB32);
        icon.fill(Qt::green);
        ASSERT_TRUE(icon.save(root.filePath(QStringLiteral("res/images/small%1.png").arg(i))));
    }
    for (int i = 0; i < count; ++i) EXPECT_FALSE(Image::named(QStringLiteral("small%1").arg(i)).isNull());
    for (int i = 0; i < count; ++i) QFile::remove(root.filePath(QStringLiteral("res/images/small%1.png").arg(i)));
    EXPECT_FALSE(Image::named(QStringLiteral("small%1").arg(count - 1)).isNull()) << "recent: still cached";
    EXPECT_TRUE(Image::named(QStringLiteral("small0")).isNull()) << "oldest: let go";
    Image::setResourceRoot(QString());
}

// Pictures from downloaded bytes take their size from the header and their scale from the caller.
TEST_F(WindowTest, PicturesFromBytesAreMeasuredFromTheirHeader) {
    QImage source(30, 20, QImage::Format_ARGB32);
    source.fill(QColor(20, 120, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    const Image img = Image::fromData(png, 2);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSizeF(15, 10));
    EXPECT_EQ(img.byteCount(), 30 * 20 * 4);
    EXPECT_EQ(img.toImage().size(), QSize(30, 20));
    EXPECT_EQ(img.pixmap().size(), QSize(30, 20));
    EXPECT_EQ(Image::fromData(png).toImage().pixelColor(5, 5), QColor(20, 120, 220));
}

// A decoded picture and the pixmap it is drawn from share one copy of the pixels, and the colours are
// those of the file.
TEST_F(WindowTest, DecodedPicturesShareTheirPixelsWithTheirPixmap) {
    const struct {
        const char* what;
        QColor colour;
        const char* format;
        bool fromData;
    } cases[] = {
        {"opaque png", QColor(200, 40, 10), "PNG", false},
        {"translucent png", QColor(200, 40, 10, 128), "PNG", false},
        {"jpeg", QColor(0, 0, 255), "JPG", false},
        {"opaque png data", QColor(10, 200, 40), "PNG", true},
        {"translucent png data", QColor(10, 200, 40, 64), "PNG", true},
    };
    QDir root(home());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage source(8, 6, QImage::Format_ARGB32);
        source.fill(c.colour);
        const QString path = root.filePath(QStringLiteral("picture%1.%2").arg(n++).arg(QString::fromLatin1(c.format).toLower()));
        ASSERT_TRUE(source.save(path, c.format, 100));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const Image img = c.fromData ? Image::fromData(file.readAll()) : Image::fromFile(path);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.pixmap().toImage().constBits(), img.toImage().constBits());
        const QColor seen = img.toImage().pixelColor(3, 3);
        EXPECT_NEAR(seen.red(), c.colour.red(), 3);
        EXPECT_NEAR(seen.green(), c.colour.green(), 3);
        EXPECT_NEAR(seen.blue(), c.colour.blue(), 3);
        EXPECT_EQ(seen.alpha(), c.colour.alpha());
    }
}

TEST_F(WindowTest, StretchableImagesKeepTheirCaps) {
    QImage px(QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
    px.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 4; ++x)
            px.setPixel(x, y, qRgb(255, 0, 0));   // a 2-point red left cap at scale 2
    const Image img = Image(px, 2.0).stretchableImage(2, 0);
    EXPECT_TRUE(img.isStretchable());
    EXPECT_EQ(img.capInsets(), EdgeInsets(0, 2, 0, 7));
    QImage out(QSize(200, 20), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter p(&out);
    p.scale(2, 2);
    img.drawInRect(&p, QRectF(0, 0, 100, 10));
    p.end();
    EXPECT_EQ(QColor(out.pixel(1, 10)), QColor(Qt::red));     // the cap keeps its width
    EXPECT_EQ(QColor(out.pixel(6, 10)), QColor(Qt::blue));
    EXPECT_EQ(QColor(out.pixel(150, 10)), QColor(Qt::blue));  // the middle stretched
}

}  // namespace

// Probe of the client's two hostile-input paths, each through the real code and a loopback server, one
// case per process so the peak memory is the case's own:
//
//   input_bombs picture FILE [WxH]
//       FILE served as an app icon to an image view of WxH points (default 57x57) through the picture
//       cache (KVWebDataManager, KVWebCacheCategory), then the window drawn at scale 2. Prints what the view
//       shows, the wall time from the request to the drawn frame, the main thread's longest stall meanwhile
//       (the largest gap between the ticks of a 1 ms timer on it) and the peak resident memory.
//   input_bombs genuine DIR
//       Writes genuine large pictures into DIR to serve the same way: 4000 x 3000 pixels as baseline JPEG,
//       progressive JPEG and PNG.
//   input_bombs scans DIR
//       Writes progressive grey JPEGs of 4096 x 4096 (the source budget) into DIR whose scans are a few dozen
//       bytes each but walk every block: 20,001 scans (800 KB), and 256.
//   input_bombs quit FILE
//       FILE served under two addresses to two full-screen views, so both decode threads take it; once both
//       decodes have run for 100 ms the application object goes, as when the client quits. Prints how long
//       that took.
//   input_bombs reply BYTES [--no-length]
//       One catalogue list page (AppResource, as the list screens ask for it) answered with a JSON list of
//       BYTES bytes, announced by Content-Length unless --no-length. Prints whether the list got rows or
//       an error, the wall time until it was told, the bytes the server got to send, and the peak
//       resident memory.
//
// Peak memory is VmHWM of /proc/self/status, also given above the process's resident size before the case.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Window.h"
#include "Service/AppResource.h"
#include "Service/KVDataCacheManager.h"
#include "Service/KVWebDataManager.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "support/ProgressiveJpeg.h"
#include "support/StreamingReplyServer.h"

namespace {

// VmHWM or VmRSS in MiB.
double statusMiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(int(std::strlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

bool spinUntil(const std::function<bool()>& done, qint64 limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int picture(const QString& file, const QSize& points) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "input_bombs: cannot read %s\n", qPrintable(file));
        return 2;
    }
    testsupport::StreamingReplyServer server({0, true, "image/png", in.readAll()});
    ui::Window window(false, 2.0);
    window.makeKeyAndVisible();
    QImage grey(8, 8, QImage::Format_ARGB32);
    grey.fill(Qt::gray);
    const ui::Image placeholder(grey);
    auto* view = new ui::ImageView(QRectF(QPointF(10, 30), QSizeF(points)));
    window.addSubview(view);
    QImage frame(QSize(640, 960), QImage::Format_ARGB32_Premultiplied);
    auto render = [&] {
        QPainter p(&frame);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        window.graphicsScene()->render(&p, QRectF(0, 0, 640, 960), window.bounds());
    };
    render();
    QCoreApplication::processEvents();
    const double before = statusMiB("VmRSS:");

    const QUrl url = server.url(QStringLiteral("/img/icon/") + QFileInfo(file).fileName());
    // The main thread's longest stall: the largest gap between two ticks of a 1 ms timer.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start(1);
    QElapsedTimer t;
    t.start();
    UIImageViewKVWebCache::setImageWithURL(view, url, placeholder);
    KVWebDataManager& manager = KVWebDataManager::sharedManager();
    const QString key = KVWebDataManager::cacheKeyForURL(url);
    // Settled: fetched, and then shown, or refused (a refused picture's bytes leave the data cache).
    const bool answered = spinUntil(
        [&] {
            return server.requests() > 0 && !manager.isDownloading(url) && manager.requestCount() == 0 &&
                   (!(view->image() == placeholder) || KVDataCacheManager::sharedManager().dataFromKey(key, false).isNull());
        },
        180000);
    QCoreApplication::processEvents();
    render();
    const qint64 ms = t.elapsed();
    longestStall = std::max(longestStall, clock.elapsed() - lastTick);
    ticker.stop();
    const ui::Image shown = view->image();
    const QString what = !answered                  ? QStringLiteral("no answer within 180 s")
                         : shown == placeholder     ? QStringLiteral("the placeholder")
                         : shown.isNull()           ? QStringLiteral("nothing")
                                                    : QStringLiteral("a picture of %1x%2 points held at %3x%4 pixels")
                                                          .arg(shown.size().width())
                                                          .arg(shown.size().height())
                                                          .arg(shown.toImage().width())
                                                          .arg(shown.toImage().height());
    std::printf("picture %s (%lld bytes) in a %dx%d view: shows %s; request to drawn frame %lld ms; "
                "longest main-thread stall %lld ms; peak RSS %.1f MiB (%.1f MiB before the request)\n",
                qPrintable(QFileInfo(file).fileName()), static_cast<long long>(server.bodySize()), points.width(),
                points.height(), qPrintable(what), static_cast<long long>(ms), static_cast<long long>(longestStall),
                statusMiB("VmHWM:"), before);
    return 0;
}

// 4000 x 3000 pixels of soft gradients, with grain for the JPEGs (photo-like, a few MB) and without for
// the PNG (a drawing; with grain it would pass the picture limit).
QImage gradients(int grain) {
    QImage picture(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int g = grain ? int(noise.bounded(grain)) : 0;
            line[x] = qRgb((x * 255 / picture.width() + g) & 0xff, (y * 255 / picture.height() + g) & 0xff,
                           ((x + y) * 128 / picture.width() + g) & 0xff);
        }
    }
    return picture;
}

int genuine(const QString& dir) {
    const QImage photo = gradients(24);
    const QImage drawing = gradients(0);
    const struct {
        const char* name;
        const char* format;
        bool progressive;
    } files[] = {
        {"genuine-jpeg-4000x3000.jpg", "jpeg", false},
        {"genuine-jpeg-progressive-4000x3000.jpg", "jpeg", true},
        {"genuine-png-4000x3000.png", "png", false},
    };
    for (const auto& f : files) {
        QImageWriter writer(QDir(dir).filePath(QString::fromLatin1(f.name)), f.format);
        writer.setQuality(85);
        writer.setProgressiveScanWrite(f.progressive);
        if (!writer.write(qstrcmp(f.format, "png") == 0 ? drawing : photo)) {
            std::fprintf(stderr, "input_bombs: cannot write %s: %s\n", f.name, qPrintable(writer.errorString()));
            return 2;
        }
    }
    return 0;
}

int scans(const QString& dir) {
    for (const int acScans : {20000, 255}) {
        const QString name =
            QStringLiteral("picture-jpeg-progressive-%1-scans-4096x4096.jpg").arg(acScans + 1);
        QFile out(QDir(dir).filePath(name));
        if (!out.open(QIODevice::WriteOnly) ||
            !out.write(testsupport::progressiveJpegWithScans(QSize(4096, 4096), acScans))) {
            std::fprintf(stderr, "input_bombs: cannot write %s\n", qPrintable(name));
            return 2;
        }
    }
    return 0;
}

int quit(std::unique_ptr<QApplication>& app, const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "input_bombs: cannot read %s\n", qPrintable(file));
        return 2;
    }
    testsupport::StreamingReplyServer server({0, true, "image/jpeg", in.readAll()});
    auto started = std::make_shared<std::atomic<int>>(0);
    UIImageViewKVWebCache::setDecodeGateForTesting(
        [started](const QString&, std::stop_token) { ++*started; });
    auto window = std::make_unique<ui::Window>(false, 2.0);
    window->makeKeyAndVisible();
    for (const char* path : {"/img/shot/a.jpg", "/img/shot/b.jpg"}) {
        auto* view = new ui::ImageView(QRectF(0, 0, 320, 480));
        view->setContentMode(ui::ContentMode::ScaleAspectFit);
        window->addSubview(view);
        UIImageViewKVWebCache::setImageWithURL(view, server.url(QString::fromLatin1(path)));
    }
    if (!spinUntil([&] { return *started == 2; }, 60000)) {
        std::printf("quit: the two decodes of %s did not start within 60 s\n",
                    qPrintable(QFileInfo(file).fileName()));
        return 1;
    }
    spinUntil([] { return false; }, 100);
    QElapsedTimer t;
    t.start();
    window.reset();
    app.reset();
    std::printf("quit while two decodes of %s (%lld bytes) run: the application object went in %lld ms\n",
                qPrintable(QFileInfo(file).fileName()), static_cast<long long>(server.bodySize()),
                static_cast<long long>(t.elapsed()));
    return 0;
}

class ListDelegate : public AppResourceDelegate {
public:
    void asyncGetDataComplete(AppResource&) override { outcome = QStringLiteral("rows"); }
    bool respondsToAsyncGetDataError() const override { return true; }
    void asyncGetDataError(AppResource&) override { outcome = QStringLiteral("an error"); }
    QString outcome;
};

int reply(qint64 bytes, bool announce) {
    testsupport::StreamingReplyServer server({bytes, announce});
    qputenv("YOQUEL_API_HOST", server.hostAndPort().toLatin1());
    const double before = statusMiB("VmRSS:");
    ListDelegate delegate;
    auto resource = std::make_unique<AppResource>();
    resource->setDelegate(&delegate);
    QElapsedTimer t;
    t.start();
    resource->asyncGetDataForAppList(1);
    const bool told = spinUntil([&] { return !delegate.outcome.isEmpty(); }, 600000);
    const qint64 ms = t.elapsed();
    const qsizetype rows = resource->appList().size();
    const qint64 sentWhenTold = server.bodyBytesSent();
    resource.reset();
    // Then until the server's reply ends: at once when the client closed the connection, or once it has
    // sent the whole body to a client that went on reading.
    const bool ended = spinUntil([&] { return server.repliesEnded() > 0; }, 120000);
    std::printf("reply of %lld bytes (%s): the list got %s (%lld rows) after %lld ms; the server had sent %lld "
                "body bytes then, %lld when its reply ended (%s); peak RSS %.1f MiB (%.1f MiB before the "
                "request), %.1f MiB resident after the list let go\n",
                static_cast<long long>(bytes), announce ? "Content-Length" : "no length",
                told ? qPrintable(delegate.outcome) : "nothing within 600 s", static_cast<long long>(rows),
                static_cast<long long>(ms), static_cast<long long>(sentWhenTold),
                static_cast<long long>(server.bodyBytesSent()), ended ? "ended" : "still open after 120 s",
                statusMiB("VmHWM:"), before, statusMiB("VmRSS:"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    QTemporaryDir home;
    platform::sandbox::setHomePath(home.path());
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    const QStringList args = app->arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("picture")) {
        QSize points(57, 57);
        if (args.size() >= 4) {
            const QStringList wh = args[3].split(QLatin1Char('x'));
            if (wh.size() == 2) points = QSize(wh[0].toInt(), wh[1].toInt());
        }
        return picture(args[2], points);
    }
    if (args.size() >= 3 && args[1] == QLatin1String("genuine"))
        return genuine(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("scans"))
        return scans(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("quit"))
        return quit(app, args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("reply"))
        return reply(args[2].toLongLong(), !args.contains(QLatin1String("--no-length")));
    std::fprintf(stderr,
                 "usage: input_bombs picture FILE [WxH] | input_bombs genuine DIR | "
                 "input_bombs scans DIR | input_bombs quit FILE | input_bombs reply BYTES [--no-length]\n");
    return 2;
}

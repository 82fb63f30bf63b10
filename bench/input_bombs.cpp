// Probe of the client's two hostile-input paths, each through the real code and a loopback server, one
// case per process so the peak memory is the case's own:
//
//   input_bombs picture FILE [WxH]
//       FILE served as an app icon to an image view of WxH points (default 57x57) through the picture
//       cache (KVWebDataManager, KVWebCacheCategory), then the window drawn at scale 2. Prints what the view
//       shows, the wall time from the request to the drawn frame, and the peak resident memory.
//   input_bombs reply BYTES [--no-length]
//       One catalogue list page (AppResource, as the list screens ask for it) answered with a JSON list of
//       BYTES bytes, announced by Content-Length unless --no-length. Prints whether the list got rows or
//       an error, the wall time until it was told, the bytes the server got to send, and the peak
//       resident memory.
//
// Peak memory is VmHWM of /proc/self/status, also given above the process's resident size before the case.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Window.h"
#include "Service/AppResource.h"
#include "Service/KVWebDataManager.h"
#include "UI/Widgets/KVWebCacheCategory.h"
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
    QElapsedTimer t;
    t.start();
    UIImageViewKVWebCache::setImageWithURL(view, url, placeholder);
    KVWebDataManager& manager = KVWebDataManager::sharedManager();
    const bool answered = spinUntil([&] { return server.requests() > 0 && !manager.isDownloading(url) && manager.requestCount() == 0; }, 60000);
    QCoreApplication::processEvents();
    render();
    const qint64 ms = t.elapsed();
    const ui::Image shown = view->image();
    const QString what = !answered                  ? QStringLiteral("no answer within 60 s")
                         : shown == placeholder     ? QStringLiteral("the placeholder")
                         : shown.isNull()           ? QStringLiteral("nothing")
                                                    : QStringLiteral("a picture of %1x%2 points held at %3x%4 pixels")
                                                          .arg(shown.size().width())
                                                          .arg(shown.size().height())
                                                          .arg(shown.toImage().width())
                                                          .arg(shown.toImage().height());
    std::printf("picture %s (%lld bytes) in a %dx%d view: shows %s; request to drawn frame %lld ms; "
                "peak RSS %.1f MiB (%.1f MiB before the request)\n",
                qPrintable(QFileInfo(file).fileName()), static_cast<long long>(server.bodySize()), points.width(),
                points.height(), qPrintable(what), static_cast<long long>(ms), statusMiB("VmHWM:"), before);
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
    resource.reset();
    std::printf("reply of %lld bytes (%s): the list got %s (%lld rows) after %lld ms; the server sent %lld body "
                "bytes; peak RSS %.1f MiB (%.1f MiB before the request), %.1f MiB resident after the list let go\n",
                static_cast<long long>(bytes), announce ? "Content-Length" : "no length",
                told ? qPrintable(delegate.outcome) : "nothing within 600 s", static_cast<long long>(rows),
                static_cast<long long>(ms), static_cast<long long>(server.bodyBytesSent()), statusMiB("VmHWM:"),
                before, statusMiB("VmRSS:"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    platform::sandbox::setHomePath(home.path());
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("picture")) {
        QSize points(57, 57);
        if (args.size() >= 4) {
            const QStringList wh = args[3].split(QLatin1Char('x'));
            if (wh.size() == 2) points = QSize(wh[0].toInt(), wh[1].toInt());
        }
        return picture(args[2], points);
    }
    if (args.size() >= 3 && args[1] == QLatin1String("reply"))
        return reply(args[2].toLongLong(), !args.contains(QLatin1String("--no-length")));
    std::fprintf(stderr, "usage: input_bombs picture FILE [WxH] | input_bombs reply BYTES [--no-length]\n");
    return 2;
}

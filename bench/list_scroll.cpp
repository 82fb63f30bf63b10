// Frame time of scrolling a full catalogue list (UIAppListView with app rows) of 1,000 apps, drawn
// offscreen at scale 2, with every icon answered by the picture cache.
//
// The rows come from the list's cached copy (1,000 app records), the icons from the response cache under
// their addresses (48 distinct pictures), so nothing waits on the network. Each frame moves the content
// about as a brisk flick would (25 points), lets the table tile its rows and fill them (fillAppListCell,
// the icon lookup included), runs the event loop once (cache answers land there) and renders the window
// into a 640 x 960 image. Memory is read after the first screenful and again after all passes.
//
//   list_scroll [passes]     (default 4 passes of down-and-up)
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/Window.h"
#include "Service/KVDataCacheManager.h"
#include "UI/List/UIAppListView.h"

namespace {

constexpr int kApps = 1000;
constexpr int kIcons = 48;

long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

QString iconUrl(int i) { return QStringLiteral("http://127.0.0.1:9/img/icon/%1.png").arg(i % kIcons); }

QByteArray iconPng(int i) {
    QImage px(QSize(120, 120), QImage::Format_ARGB32_Premultiplied);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 120);
    g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 240));
    g.setColorAt(1, QColor::fromHsv((i * 37) % 360, 220, 150));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, 120, 120), 20, 20);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    px.save(&buffer, "PNG");
    return bytes;
}

QByteArray catalogue() {
    QJsonArray apps;
    for (int i = 0; i < kApps; ++i) {
        apps.append(QJsonObject{{QStringLiteral("ID"), 1000 + i},
                                {QStringLiteral("Name"), QStringLiteral("游戏 %1 · 第%2名").arg(i * 7919 % 10007).arg(i + 1)},
                                {QStringLiteral("EnglishName"), QStringLiteral("Game %1").arg(i)},
                                {QStringLiteral("IconUrl"), iconUrl(i)},
                                {QStringLiteral("BundleID"), QStringLiteral("com.example.game%1").arg(i)},
                                {QStringLiteral("Version"), QStringLiteral("1.%1").arg(i % 10)},
                                {QStringLiteral("Size"), i % 900 + 3},
                                {QStringLiteral("DownloadCount"), i * 317 + 100},
                                {QStringLiteral("AppStar"), (i % 11) / 2.0}});
    }
    return QJsonDocument(apps).toJson(QJsonDocument::Compact);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    QTemporaryDir home;
    platform::sandbox::setHomePath(home.path());
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);

    KVDataCacheManager& cache = KVDataCacheManager::sharedManager();
    for (int i = 0; i < kIcons; ++i) cache.storeData(iconPng(i), iconUrl(i));
    const QString key = QStringLiteral("bench-list");
    cache.storeData(catalogue(), key);

    ui::Window window(false, 2.0);
    auto* list = new UIAppListView(QRectF(0, 20, 320, 460), QString::fromLatin1(UIAppListView::kAppListUrl));
    list->setCacheKey(key);
    window.addSubview(list);
    // The cached copy alone: no request goes out.
    list->checkLocalCache();
    list->listTable()->dataSourceDidFinishedRequesting(list->listTable());
    UIExtendedTableView* table = list->listTable();
    if (list->listSource().size() != kApps) {
        std::fprintf(stderr, "list_scroll: the list holds %lld rows, not %d\n", static_cast<long long>(list->listSource().size()), kApps);
        return 1;
    }

    QImage frame(QSize(640, 960), QImage::Format_ARGB32_Premultiplied);
    QGraphicsScene* scene = window.graphicsScene();
    auto render = [&] {
        QPainter p(&frame);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        scene->render(&p, QRectF(0, 0, 640, 960), window.bounds());
    };

    const qreal step = 25;
    const qreal end = table->maximumContentOffset().y();
    qreal y = 0;
    qreal dir = 1;
    auto nextFrame = [&] {
        y += dir * step;
        if (y >= end) {
            y = end;
            dir = -1;
        } else if (y <= 0) {
            y = 0;
            dir = 1;
        }
        table->setContentOffset({0, y});
        QCoreApplication::processEvents();
        render();
    };

    // The first screenful with its icons, then a warm-up pass (fonts, glyphs, pixmaps, the cell pool).
    render();
    QCoreApplication::processEvents();
    for (int i = 0; i < 120; ++i) nextFrame();
    y = 0;
    dir = 1;
    table->setContentOffset({0, 0});
    const int framesPerPass = int(2 * end / step);
    const size_t frames = size_t(passes * framesPerPass);
    std::vector<double> ms(frames, 0.0);
    QCoreApplication::processEvents();
    const long rssBefore = residentKb();

    int mostCells = 0;
    QElapsedTimer timer;
    for (size_t n = 0; n < frames; ++n) {
        timer.start();
        nextFrame();
        ms[n] = double(timer.nsecsElapsed()) / 1e6;
        mostCells = std::max(mostCells, table->cellCount());
    }
    QCoreApplication::processEvents();
    const long rssAfter = residentKb();

    const double p99 = percentile(ms, 0.99);
    std::printf("list_scroll: %zu frames (%d passes down and up, %d app rows, %.0f pt per frame, 640x960 px)\n",
                ms.size(), passes, kApps, step);
    std::printf("  frame ms: p50 %.3f  p90 %.3f  p99 %.3f  worst %.3f\n", percentile(ms, 0.5), percentile(ms, 0.9), p99,
                *std::max_element(ms.begin(), ms.end()));
    std::printf("  cells held at most: %d\n", mostCells);
    std::printf("  RSS kB after the first screenful %ld, after scrolling %ld (growth %+ld)\n", rssBefore, rssAfter,
                rssAfter - rssBefore);
    std::printf("  target p99 <= 8 ms: %s\n", p99 <= 8.0 ? "met" : "NOT met");
    return 0;
}

// Frame time of scrolling a 1,000-row table of text and image cells, drawn offscreen at scale 2.
//
// Each frame moves the content as a brisk flick would (about 1,500 points a second at 60 frames a second),
// lets the table tile its rows, and renders the whole window into a 640 x 960 image. The list goes down
// to its end and back up several times. Prints frame time percentiles and the resident memory before
// and after, so a growing cache or leaking cells show.
//
//   ui_table_scroll [passes]     (default 4 passes of down-and-up)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Platform/Core/Sandbox.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/Window.h"

namespace {

using namespace ui;

long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

Image makeIcon(int i) {
    QImage px(QSize(114, 114), QImage::Format_ARGB32_Premultiplied);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 114);
    g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 240));
    g.setColorAt(1, QColor::fromHsv((i * 37) % 360, 220, 150));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, 114, 114), 20, 20);
    return Image(px, 2.0);
}

// An app row: icon, name, a line of detail and a rating picture.
class AppCell : public TableViewCell {
public:
    explicit AppCell(const QString& id) : TableViewCell(TableViewCellStyle::Default, id) {
        icon = new ImageView(QRectF(10, 8, 57, 57));
        name = new Label(QRectF(77, 10, 230, 20));
        name->setFont(platform::text::boldSystemFont(15));
        name->setBackgroundColor(Qt::transparent);
        detail = new Label(QRectF(77, 32, 230, 16));
        detail->setFont(platform::text::systemFont(12));
        detail->setTextColor(QColor(0x80, 0x80, 0x80));
        detail->setBackgroundColor(Qt::transparent);
        stars = new ImageView(QRectF(77, 52, 60, 12));
        for (View* v : {static_cast<View*>(icon), static_cast<View*>(name), static_cast<View*>(detail),
                        static_cast<View*>(stars)})
            contentView()->addSubview(v);
    }
    ImageView* icon;
    Label* name;
    Label* detail;
    ImageView* stars;
};

class Source : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<Image> icons;
    Image star;
    Source() {
        for (int i = 0; i < 24; ++i)
            icons.push_back(makeIcon(i));
        QImage s(QSize(120, 24), QImage::Format_ARGB32_Premultiplied);
        s.fill(QColor(0xff, 0xb4, 0x00));
        star = Image(s, 2.0);
    }
    int numberOfRowsInSection(TableView*, int) override { return 1000; }
    qreal heightForRowAtIndexPath(TableView*, const IndexPath& ip) override { return ip.row % 7 == 0 ? 88 : 73; }
    TableViewCell* cellForRowAtIndexPath(TableView* tv, const IndexPath& ip) override {
        auto* cell = static_cast<AppCell*>(tv->dequeueReusableCell(QStringLiteral("app")));
        if (!cell)
            cell = new AppCell(QStringLiteral("app"));
        cell->icon->setImage(icons[size_t(ip.row) % icons.size()]);
        cell->name->setText(QStringLiteral("游戏 %1 · 第%2名").arg(ip.row * 7919 % 10007).arg(ip.row + 1));
        cell->detail->setText(QStringLiteral("动作 | %1 MB | 下载 %2 次").arg(ip.row % 90 + 3).arg(ip.row * 31 + 100));
        cell->stars->setImage(star);
        return cell;
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    QTemporaryDir home;
    platform::sandbox::setHomePath(home.path());

    // Not shown: each frame is drawn here, once, into our own image; the event loop still runs between
    // frames as it would on screen.
    Window window(false, 2.0);
    Source source;
    auto* table = new TableView(QRectF(0, 20, 320, 460));
    table->setDataSource(&source);
    table->setDelegate(&source);
    window.addSubview(table);
    table->reloadData();

    QImage frame(QSize(640, 960), QImage::Format_ARGB32_Premultiplied);
    QGraphicsScene* scene = window.graphicsScene();
    auto render = [&] {
        QPainter p(&frame);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        scene->render(&p, QRectF(0, 0, 640, 960), window.bounds());
    };

    const qreal step = 25;   // points per frame
    const qreal end = table->maximumContentOffset().y();
    qreal y = 0;
    qreal dir = 1;
    // Filled by index; sized and touched before the first memory reading, so they do not count as growth.
    std::vector<double> ms;
    std::vector<double> tileMs;
    size_t frameNo = 0;
    bool measuring = false;
    QElapsedTimer part;
    auto nextFrame = [&] {
        part.start();
        y += dir * step;
        if (y >= end) {
            y = end;
            dir = -1;
        } else if (y <= 0) {
            y = 0;
            dir = 1;
        }
        table->setContentOffset({0, y});
        if (measuring)
            tileMs[frameNo] = double(part.nsecsElapsed()) / 1e6;
        render();
    };

    // Warm up: fonts, glyph caches, pixmaps, a full pass of cells.
    for (int i = 0; i < 200; ++i) {
        nextFrame();
        QCoreApplication::processEvents();
    }
    y = 0;
    dir = 1;
    table->setContentOffset({0, 0});
    const int framesPerPass = int(2 * end / step);
    const size_t frames = size_t(passes * framesPerPass);
    ms.assign(frames, 0.0);
    tileMs.assign(frames, 0.0);
    QCoreApplication::processEvents();
    const long rssBefore = residentKb();

    measuring = true;
    int mostCells = 0;
    QElapsedTimer timer;
    for (frameNo = 0; frameNo < frames; ++frameNo) {
        timer.start();
        nextFrame();
        ms[frameNo] = double(timer.nsecsElapsed()) / 1e6;
        mostCells = std::max(mostCells, table->cellCount());
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const long rssAfter = residentKb();

    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("ui_table_scroll: %zu frames (%d passes down and up, 1000 rows, %.0f pt per frame, 640x960 px)\n",
                ms.size(), passes, step);
    std::printf("  frame ms: p50 %.3f  p90 %.3f  p99 %.3f  max %.3f  mean %.3f\n", percentile(ms, 0.5),
                percentile(ms, 0.9), percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()), sum / double(ms.size()));
    std::printf("  of which scrolling and tiling: p50 %.3f  p99 %.3f\n", percentile(tileMs, 0.5), percentile(tileMs, 0.99));
    std::printf("  cells held at most: %d\n", mostCells);
    std::printf("  RSS kB: before %ld  after %ld  (change %+ld)\n", rssBefore, rssAfter, rssAfter - rssBefore);
    std::printf("  target p99 < 8 ms: %s\n", percentile(ms, 0.99) < 8.0 ? "met" : "NOT met");
    return 0;
}

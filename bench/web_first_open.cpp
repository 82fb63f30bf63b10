// The first web page of a run: how long the main thread stops when the first web view comes, with the
// engine started at its first use (cold) and with it started beforehand, as the client does once its launch
// is over (warm). Each run is a process of its own, a window on the display (a GL one where there is one):
//   - start: the engine's start alone, when it is started beforehand (the client does it while idle);
//   - stall: the longest turn of the event loop from the web view's creation until its page shows;
//   - to page: from the web view's creation until the page shows in the window;
//   - memory: resident memory before the engine and once the page shows.
// Target: the warm stall within a frame or two (the slide that opens an article starts within 0.15 s).
//
//   web_first_open [runs]            (default 5 of each)
//   web_first_open child cold|warm   (one run: prints its figures)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Platform/Ui/GlComposition.h"
#include "Platform/Ui/WebSchemes.h"
#include "Platform/Ui/WebView.h"
#include "Platform/Ui/Window.h"

namespace {

double residentMiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Runs the event loop for ms, turn by turn.
void idle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

int child(int argc, char** argv, bool warm) {
    ui::glcomposition::decideBeforeAnyThread(argc, argv);
    ui::prepareWebEngine();
    QApplication app(argc, argv);
    ui::Window window;
    window.makeKeyAndVisible();
    idle(1500);
    const double before = residentMiB();
    double startMs = 0;
    if (warm) {
        QElapsedTimer t;
        t.start();
        ui::WebView::startEngine();
        startMs = t.nsecsElapsed() / 1e6;
        idle(1500);
    }

    QElapsedTimer all;
    all.start();
    QElapsedTimer turn;
    turn.start();
    auto* web = new ui::WebView(QRectF(0, 64, window.bounds().width(), 300));
    window.addSubview(web);
    web->loadHTMLString(QStringLiteral("<html><body><p>第一页 the first page</p></body></html>"),
                        ui::templateBaseUrl());
    double stall = turn.nsecsElapsed() / 1e6;
    while (all.elapsed() < 60000 && !(web->isOverlayShown() && !web->isLoading())) {
        turn.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        stall = std::max(stall, turn.nsecsElapsed() / 1e6);
    }
    const double toPage = all.nsecsElapsed() / 1e6;
    std::printf("start %.1f stall %.1f page %.1f before %.1f after %.1f\n", startMs, stall, toPage, before,
                residentMiB());
    std::fflush(stdout);
    delete web;
    return 0;
}

struct Figures {
    std::vector<double> start, stall, page, before, after;
};

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && QByteArray(argv[1]) == "child") return child(argc, argv, QByteArray(argv[2]) == "warm");
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    static const QRegularExpression line(QStringLiteral(
        "start ([\\d.]+) stall ([\\d.]+) page ([\\d.]+) before ([\\d.]+) after ([\\d.]+)"));
    Figures cold, warm;
    for (int run = 0; run < runs; ++run) {
        for (const bool isWarm : {false, true}) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("child"), isWarm ? QStringLiteral("warm") : QStringLiteral("cold")});
            p.waitForFinished(120000);
            const QRegularExpressionMatch m = line.match(QString::fromLatin1(p.readAllStandardOutput()));
            if (!m.hasMatch()) {
                std::fprintf(stderr, "run %d (%s) printed nothing\n", run + 1, isWarm ? "warm" : "cold");
                continue;
            }
            Figures& f = isWarm ? warm : cold;
            f.start.push_back(m.captured(1).toDouble());
            f.stall.push_back(m.captured(2).toDouble());
            f.page.push_back(m.captured(3).toDouble());
            f.before.push_back(m.captured(4).toDouble());
            f.after.push_back(m.captured(5).toDouble());
            std::printf("run %d %s: engine start %s ms, longest stall %s ms, page shown after %s ms, memory %s -> %s MiB\n",
                        run + 1, isWarm ? "warm" : "cold", qPrintable(m.captured(1)), qPrintable(m.captured(2)),
                        qPrintable(m.captured(3)), qPrintable(m.captured(4)), qPrintable(m.captured(5)));
            std::fflush(stdout);
        }
    }
    std::printf("first web view, median of %d runs (%s):\n", runs,
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"))));
    std::printf("  cold (engine starts with it): longest stall %.1f ms, page after %.1f ms\n", median(cold.stall),
                median(cold.page));
    std::printf("  warm (engine started before, %.1f ms while idle): longest stall %.1f ms, page after %.1f ms\n",
                median(warm.start), median(warm.stall), median(warm.page));
    std::printf("  memory: %.1f MiB before the engine, %.1f MiB with it and one page\n", median(cold.before),
                median(cold.after));
    return 0;
}

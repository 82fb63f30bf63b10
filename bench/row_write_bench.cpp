// What a download's or a package's row write costs the main thread, with the database as the client keeps it
// (a rollback journal, SQLite's default full sync, opened and closed around each write): the pause tap (the
// whole TDownloadQueue::pause of a queued download, its row queued for the rows' thread), the same row written
// on the main thread (what the tap would cost without that thread), the end of an installation (the package's
// DownloadedCache row queued) and how soon a queued row is on the disk. The database holds 20 downloads and 50
// packages besides.
//
// Prints the median, the 90th and 99th percentile and the longest time of each, and how many took longer
// than one frame at 60 Hz (16.7 ms).
//
//   row_write_bench [writes]   (default 300; build with -DCMAKE_BUILD_TYPE=Release -DYOQUEL_SANITIZE=OFF)
//   BENCH_HOME=<folder>        where the sandbox goes (default: a new folder under $HOME, the disk the real
//                              sandbox lives on)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "Download/LocalAppInfo.h"
#include "Download/TDownloadQueue.h"
#include "Platform/Core/Sandbox.h"
#include "Service/AppGlobal.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

std::shared_ptr<LocalAppInfo> record(int id, LocalAppInfo::Status status) {
    auto app = LocalAppInfo::init();
    app->ID = id;
    app->name = QStringLiteral("游戏 %1").arg(id);
    app->englishName = QStringLiteral("Game %1").arg(id);
    app->bundleID = QStringLiteral("com.example.game%1").arg(id);
    app->version = QStringLiteral("1.%1").arg(id % 10);
    app->size = 20 * 1024 * 1024;
    // An address that no request follows: the queued downloads never start here.
    app->ipaUrl = QStringLiteral("http://127.0.0.1:9/packages/%1.ipa").arg(id);
    app->status = status;
    return app;
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    const auto slow = std::count_if(ms.begin(), ms.end(), [](double t) { return t > kFrameMs; });
    std::printf("%-34s median %6.2f ms  p90 %6.2f ms  p99 %6.2f ms  max %6.2f ms  over a frame %ld of %zu\n", what,
                at(0.5), at(0.9), at(0.99), ms.back(), long(slow), ms.size());
}

std::vector<double> timed(int runs, const std::function<void(int)>& step) {
    std::vector<double> out;
    out.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        step(i);
        out.push_back(double(clock.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int writes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const QString base = qEnvironmentVariable("BENCH_HOME", QDir::homePath());
    QTemporaryDir home(base + QStringLiteral("/row-write-bench-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot make a folder under %s\n", qPrintable(base));
        return 1;
    }
    platform::sandbox::setHomePath(home.path());
    AppGlobal::initAppEnvironment();
    std::printf("sandbox %s, %d writes each\n", qPrintable(home.path()), writes);

    for (int i = 0; i < 20; ++i) record(1000 + i, LocalAppInfo::Status::WaitingDownload)->saveDownloadingState();
    for (int i = 0; i < 50; ++i) record(2000 + i, LocalAppInfo::Status::Installed)->saveDownloadedState();

    // The pause tap: one queued download, paused and put back to waiting, over and over. No delegate: the
    // queue's rule lets it run, but its address leads nowhere and nothing ticks while it is timed.
    TDownloadQueue queue;
    const auto download = record(1, LocalAppInfo::Status::WaitingDownload);
    queue.addItem(download, false, false);
    const auto transfer = queue.queryDownloadingItem(download);
    report("pause tap (TDownloadQueue::pause)", timed(writes, [&](int) {
               transfer->setWait();
               queue.pause(download);
           }));
    LocalAppInfo::waitForRowWrites();
    // What the tap would wait for if it wrote the row itself.
    report("row written on the main thread", timed(writes, [&](int) { download->saveDownloadingState(); }));

    // The end of an installation: the package's row with its new status, as the store queues it.
    const auto package = record(3, LocalAppInfo::Status::NotInstalled);
    package->saveDownloadedState();
    const auto flip = [&](int i) {
        package->status = i % 2 ? LocalAppInfo::Status::Installed : LocalAppInfo::Status::NotInstalled;
    };
    report("installation's end (row queued)", timed(writes, [&](int i) {
               flip(i);
               package->storeDownloadedState();
           }));
    LocalAppInfo::waitForRowWrites();
    // How soon a queued row is on the disk (what a crash right after the step could lose).
    report("queued row on the disk after", timed(writes, [&](int i) {
               flip(i);
               package->storeDownloadedState();
               LocalAppInfo::waitForRowWrites();
           }));
    return 0;
}

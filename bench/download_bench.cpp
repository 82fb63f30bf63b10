// Download engine benchmarks against a Release portal-sim on loopback.
//
//   download_bench throughput [--size BYTES] [--runs N]
//       One package, fetched alternately by `curl -o` and by the engine (TDownloadQueue in a process of its
//       own, so its memory is its own); prints wall times, their ratio (target <= 1.10), the engine's idle
//       and peak resident memory (target: peak <= idle + 64 MiB) and whether the files are identical.
//   download_bench soak [--kills N] [--size BYTES] [--seed S]
//       Two concurrent downloads in a child process, SIGKILLed N times at random moments and restarted;
//       then run to the end. Prints whether both packages are byte-identical and whether any row was
//       duplicated or lost, and the resume offsets seen.
//
//   download_bench resume [--size BYTES] [--runs N] [--seed S]
//       One package at full speed, the engine SIGKILLed at a random point and started again. Prints the
//       bytes fetched twice (target <= max(8 MiB, 2% of the package)), the time the restarted engine takes
//       for the rest against `curl -r <offset>-` for the same rest (target <= 1.10), whether the package is
//       byte-identical and whether the status file ever claimed bytes the partial file did not hold.
//   download_bench stall [--size BYTES] [--runs N] [--trace]
//       One package paused at half, then resumed against a server that ignores Range, so the engine starts
//       again from byte 0 over the half it holds. Prints the longest stall of the main thread in each run
//       (target <= 16 ms in every run); with --trace also each gap of 5 ms or more and the main thread's
//       call stacks sampled during it.
//   download_bench durable [--size BYTES] [--runs N]
//       The same download with durable progress and with syncing switched off, alternately. Prints the
//       median wall times and their ratio (target <= 1.10).
//
// The engine side runs in child modes of this same program ("engine-once", "soak-child", "kill-child",
// "stall-child").
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include <cxxabi.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Download/LocalAppInfo.h"
#include "Download/PartialFile.h"
#include "Download/TDownloadQueue.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Service/AppDatabase.h"
#include "Service/SharedFunctions.h"

namespace {

constexpr qint64 kMiB = 1024 * 1024;

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// VmRSS or VmHWM of this process in KiB.
qint64 memoryKiB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key)) + 1)
                .trimmed()
                .split(' ')
                .value(0)
                .toLongLong();
    }
    return -1;
}

// Runs the event loop until done() holds, sleeping in it between events as the application does: a
// loop that polls would take a core from the engine's own threads on a busy machine.
bool spinUntil(const std::function<bool()>& done, qint64 timeoutMs) {
    QElapsedTimer t;
    t.start();
    QTimer wake;  // so the time-out is seen while nothing else happens
    wake.start(50);
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    spinUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

// The 1-minute load average: the figures only mean something beside it on a shared machine.
QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').value(0))
                                       : QStringLiteral("?");
}

QByteArray md5OfFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&f);
    return hash.result().toHex();
}

// Stores rows as the application delegate does: on queueing and on completion.
class BenchDelegate : public TDownloadQueueDelegate {
public:
    std::shared_ptr<TDownloadItem> parseDownloadItem(TDownloadQueue&, SQLite::Statement& row) override {
        return LocalAppInfo::initWithRow(row);
    }
    bool isItemDownloaded(TDownloadQueue&, const std::shared_ptr<TDownloadItem>&) override { return false; }
    void downloadItemComplete(TDownloadQueue&, const std::shared_ptr<TDownloadItem>& item) override {
        if (clock && completedAtMs < 0) completedAtMs = clock->elapsed();
        if (auto app = std::dynamic_pointer_cast<LocalAppInfo>(item)) {
            app->status = LocalAppInfo::Status::NotInstalled;
            app->moveToDownloadedState();
        } else {
            item->downloadComplete();
        }
        ++completed;
    }
    void addDownloadItemSucceed(TDownloadQueue&, const std::shared_ptr<TDownloadItem>& item) override {
        item->saveDownloadingState();
    }
    void addDownloadItemFailed(TDownloadQueue&, const std::shared_ptr<TDownloadItem>&, int) override {}
    void removeDownloadedItem(TDownloadQueue&, const std::shared_ptr<TDownloadItem>&) override {}
    bool willAddItemDownload(TDownloadQueue&, const std::shared_ptr<TDownloadItem>&) override { return true; }
    bool canStartNewDownlaod(TDownloadQueue&, const std::shared_ptr<TDownloadItem>&) override { return true; }
    int completed = 0;
    // When the first package was whole, before the rows are written.
    const QElapsedTimer* clock = nullptr;
    qint64 completedAtMs = -1;
};

std::shared_ptr<LocalAppInfo> benchRecord(int n, const QString& url) {
    auto app = LocalAppInfo::init();
    app->ID = 9000 + n;
    app->bundleID = QStringLiteral("com.bench.package%1").arg(n);
    app->version = QStringLiteral("1.0");
    app->name = app->englishName = QStringLiteral("Bench %1").arg(n);
    app->ipaUrl = url;
    return app;
}

void prepareHome(const QString& home) {
    platform::sandbox::setHomePath(home);
    if (!QFileInfo::exists(appDatabasePath())) {
        if (auto db = AppDatabase::open()) AppDatabase::rebuildSchema(*db);
    }
}

// ---- portal-sim

class Sim {
public:
    bool start() {
        process_.setProgram(QStringLiteral(YOQUEL_PORTAL_SIM_PATH));
        process_.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000)) return false;
        static const QRegularExpression ready(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && process_.state() == QProcess::Running) {
            if (!process_.canReadLine()) {
                process_.waitForReadyRead(200);
                continue;
            }
            const QRegularExpressionMatch m = ready.match(QString::fromUtf8(process_.readLine()));
            if (m.hasMatch()) {
                port_ = m.captured(1).toInt();
                return true;
            }
        }
        return false;
    }
    ~Sim() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) process_.kill();
        }
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }
    QByteArray call(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                    const QByteArray& extraHeaders = {}) const {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
        if (!socket.waitForConnected(5000)) return {};
        socket.write(method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                     extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray reply;
        while (socket.waitForReadyRead(30000)) reply += socket.readAll();
        return reply.mid(reply.indexOf("\r\n\r\n") + 4);
    }
    void setFault(const QJsonObject& fault) const {
        call("POST", "/__sim/fault", QJsonDocument(fault).toJson(QJsonDocument::Compact));
    }
    void clearFaults() const { call("POST", "/__sim/faults/clear"); }
    QJsonArray log() const { return QJsonDocument::fromJson(call("GET", "/__sim/log")).array(); }
    void clearLog() const { call("POST", "/__sim/log/clear"); }
    // A package catalogue ID for the n-th package.
    int appId(int n) const {
        const QJsonArray apps = QJsonDocument::fromJson(call("GET", "/api/applistbyjson.ashx?pagesize=10"))
                                    .object()
                                    .value(QLatin1String("AppItems"))
                                    .toArray();
        return apps.at(n).toObject().value(QLatin1String("ID")).toInt();
    }

private:
    QProcess process_;
    int port_ = 0;
};

// ---- child modes

int engineOnce(const QString& home, const QString& url, bool durable = true) {
    download::StatusFileWriter::setDurable(durable);
    prepareHome(home);
    BenchDelegate delegate;
    TDownloadQueue& queue = TDownloadQueue::sharedQueue();
    queue.setDelegate(&delegate);
    spin(200);
    const qint64 idle = memoryKiB("VmRSS:");
    QElapsedTimer t;
    t.start();
    auto app = benchRecord(1, url);
    queue.tryAddDownloadItem(app);
    const bool done = spinUntil([&] { return delegate.completed == 1; }, 30 * 60 * 1000);
    const qint64 ms = t.elapsed();
    say(QStringLiteral("engine-result %1 %2 %3 %4 %5")
            .arg(done ? 1 : 0)
            .arg(ms)
            .arg(idle)
            .arg(memoryKiB("VmHWM:"))
            .arg(app->getLocalFilePath()));
    return done ? 0 : 1;
}

int soakChild(const QString& home, const QStringList& urls) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    prepareHome(home);
    BenchDelegate delegate;
    delegate.clock = &sinceStart;
    TDownloadQueue& queue = TDownloadQueue::sharedQueue();
    queue.setDelegate(&delegate);
    queue.loadDownloadingState();
    for (int i = 0; i < urls.size(); ++i) {
        auto app = benchRecord(i + 1, urls[i]);
        // Not again once it is queued (restored) or downloaded (its package file is there).
        if (queue.queryDownloadingItem(app) || !app->getLocalFilePath().isNull()) continue;
        queue.tryAddDownloadItem(app);
    }
    spinUntil([&] { return queue.downloadingItems().empty(); }, 60 * 60 * 1000);
    // What a user waits for: the package is whole. Its rows (the delegate's) and leaving the process are
    // not part of the transfer.
    say(QStringLiteral("soak-done %1").arg(delegate.completedAtMs >= 0 ? delegate.completedAtMs : sinceStart.elapsed()));
    TDownloadQueueItem::waitForStatusFiles();
    return 0;
}

// Downloads one package and kills itself (SIGKILL) once the engine has received killAt bytes, saying
// first how many it had received: a crash at a known point.
int killChild(const QString& home, const QString& url, qint64 killAt) {
    prepareHome(home);
    BenchDelegate delegate;
    TDownloadQueue& queue = TDownloadQueue::sharedQueue();
    queue.setDelegate(&delegate);
    auto app = benchRecord(1, url);
    queue.tryAddDownloadItem(app);
    spinUntil(
        [&] {
            const auto item = queue.queryDownloadingItem(app);
            const qint64 received = item ? item->completedSizeInEachDownloadTime() : 0;
            if (received < killAt) return delegate.completed == 1;
            say(QStringLiteral("killed-at %1").arg(received));
            ::kill(::getpid(), SIGKILL);
            return true;
        },
        30 * 60 * 1000);
    return 1;
}

// ---- parent modes

std::optional<qint64> option(const QStringList& args, const QString& name) {
    const qsizetype i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size()) return std::nullopt;
    return args.at(i + 1).toLongLong();
}

struct Timed {
    bool ok = false;
    qint64 ms = 0;
    QByteArray out;
};

Timed runProcess(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    const bool finished = p.waitForStarted(10000) && p.waitForFinished(60 * 60 * 1000);
    Timed r;
    r.ms = t.elapsed();
    r.ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.out = p.readAllStandardOutput();
    return r;
}

qint64 median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int throughput(const QStringList& args) {
    const qint64 size = option(args, QStringLiteral("--size")).value_or(512 * kMiB);
    const int runs = std::max(1, static_cast<int>(option(args, QStringLiteral("--runs")).value_or(3)));
    Sim sim;
    if (!sim.start()) {
        say(QStringLiteral("cannot start portal-sim"));
        return 1;
    }
    const QString url = sim.url(QStringLiteral("/packages/%1.ipa?size=%2").arg(sim.appId(0)).arg(size));
    // The package's checksum is made on its first request; neither side should pay for it.
    sim.call("GET", QUrl(url).path().toUtf8() + "?size=" + QByteArray::number(size), {},
             "Range: bytes=0-0\r\n");

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/download_bench-XXXXXX"));
    const QString curlFile = dir.filePath(QStringLiteral("curl.ipa"));
    std::vector<qint64> curlMs, engineMs, idleKiB, peakKiB;
    std::vector<double> ratios;
    bool identical = true;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(curlFile);
        const Timed curl =
            runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), curlFile, url});
        if (!curl.ok) {
            say(QStringLiteral("curl failed"));
            return 1;
        }
        curlMs.push_back(curl.ms);

        const QString home = dir.filePath(QStringLiteral("home%1").arg(run));
        const Timed engine =
            runProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("engine-once"), home, url});
        const QList<QByteArray> fields =
            engine.out.mid(engine.out.indexOf("engine-result")).trimmed().split(' ');
        if (!engine.ok || fields.size() < 6 || fields[1] != "1") {
            say(QStringLiteral("engine run failed: %1").arg(QString::fromUtf8(engine.out)));
            return 1;
        }
        engineMs.push_back(fields[2].toLongLong());
        idleKiB.push_back(fields[3].toLongLong());
        peakKiB.push_back(fields[4].toLongLong());
        const QString engineFile = QString::fromUtf8(fields[5]);
        identical =
            identical && md5OfFile(engineFile) == md5OfFile(curlFile) && QFileInfo(engineFile).size() == size;
        QDir(home).removeRecursively();
        ratios.push_back(curl.ms > 0 ? static_cast<double>(engineMs.back()) / static_cast<double>(curl.ms)
                                     : 0);
        say(QStringLiteral(
                "run %1: curl %2 ms, engine %3 ms (ratio %4), engine idle RSS %5 MiB, peak RSS %6 MiB, "
                "load %7")
                .arg(run + 1)
                .arg(curl.ms)
                .arg(engineMs.back())
                .arg(ratios.back(), 0, 'f', 2)
                .arg(idleKiB.back() / 1024.0, 0, 'f', 1)
                .arg(peakKiB.back() / 1024.0, 0, 'f', 1)
                .arg(loadAverage()));
    }
    const qint64 c = median(curlMs);
    const qint64 e = median(engineMs);
    qint64 worstGrowth = 0;
    for (size_t i = 0; i < peakKiB.size(); ++i) worstGrowth = std::max(worstGrowth, peakKiB[i] - idleKiB[i]);
    const double ratio = c > 0 ? static_cast<double>(e) / static_cast<double>(c) : 0;
    say(QStringLiteral("throughput: %1 MiB package, median of %2 runs").arg(size / kMiB).arg(runs));
    say(QStringLiteral("  curl -o        %1 ms (%2 MiB/s)")
            .arg(c)
            .arg(c ? size / kMiB * 1000.0 / c : 0, 0, 'f', 0));
    say(QStringLiteral("  engine         %1 ms (%2 MiB/s)")
            .arg(e)
            .arg(e ? size / kMiB * 1000.0 / e : 0, 0, 'f', 0));
    say(QStringLiteral("  wall time ratio engine/curl %1 (target <= 1.10): %2")
            .arg(ratio, 0, 'f', 3)
            .arg(ratio <= 1.10 ? QStringLiteral("met") : QStringLiteral("NOT met")));
    say(QStringLiteral("  per-run ratios from %1 to %2")
            .arg(*std::min_element(ratios.begin(), ratios.end()), 0, 'f', 2)
            .arg(*std::max_element(ratios.begin(), ratios.end()), 0, 'f', 2));
    say(QStringLiteral("  peak RSS above idle, worst run %1 MiB (target <= 64): %2")
            .arg(worstGrowth / 1024.0, 0, 'f', 1)
            .arg(worstGrowth <= 64 * 1024 ? QStringLiteral("met") : QStringLiteral("NOT met")));
    say(QStringLiteral("  files byte-identical: %1")
            .arg(identical ? QStringLiteral("yes") : QStringLiteral("NO")));
    return identical ? 0 : 1;
}

// Rows of a download table as "bundleID|version".
QStringList tableRows(const char* table) {
    QStringList out;
    try {
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, std::string("select bundleID, version from ") + table);
        while (q.executeStep())
            out << QString::fromUtf8(q.getColumn(0).getText()) + '|' +
                       QString::fromUtf8(q.getColumn(1).getText());
    } catch (const std::exception&) {
    }
    return out;
}

int soak(const QStringList& args) {
    const int kills = static_cast<int>(option(args, QStringLiteral("--kills")).value_or(20));
    const qint64 size = option(args, QStringLiteral("--size")).value_or(96 * kMiB);
    const quint32 seed = static_cast<quint32>(option(args, QStringLiteral("--seed")).value_or(20131201));
    Sim sim;
    if (!sim.start()) {
        say(QStringLiteral("cannot start portal-sim"));
        return 1;
    }
    QStringList urls;
    for (int n = 0; n < 2; ++n)
        urls << sim.url(QStringLiteral("/packages/%1.ipa?size=%2").arg(sim.appId(n)).arg(size));

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/download_soak-XXXXXX"));
    const QString home = dir.filePath(QStringLiteral("home"));
    prepareHome(home);
    // The expected bytes, fetched plainly.
    QStringList expected;
    for (const QString& url : urls) {
        const QString file = dir.filePath(QStringLiteral("expected%1.ipa").arg(expected.size()));
        if (!runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), file, url}).ok)
            return 1;
        expected << md5OfFile(file);
    }
    // Slow enough that the kills land mid-transfer (two downloads share the loopback at a few MB/s each).
    sim.setFault({{"path", ".ipa"}, {"trickleBytesPerSec", 4 * 1000 * 1000}});
    sim.clearLog();

    QRandomGenerator rng(seed);
    int overclaims = 0;
    int duplicates = 0;
    QElapsedTimer total;
    total.start();
    for (int k = 0; k < kills; ++k) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("soak-child"), home} + urls);
        child.waitForStarted(10000);
        const int delay = 300 + static_cast<int>(rng.bounded(1700));
        child.waitForFinished(delay);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(5000);
        }
        // What a crash leaves must hold: no status claims more than its partial file, no row twice.
        for (int n = 1; n <= 2; ++n) {
            const QString name = benchRecord(n, QString())->getSaveFileName();
            const QString status =
                QDir(platform::sandbox::cachesPath()).filePath(QStringLiteral("statusCache/") + name);
            const QString partial =
                QDir(platform::sandbox::cachesPath()).filePath(QStringLiteral("tempData/") + name);
            if (const std::optional<QVariant> v = platform::plist::readFile(status)) {
                if (download::resumableBytes(v->toMap()) > QFileInfo(partial).size()) ++overclaims;
            }
        }
        const QStringList rows = tableRows("DownloadingCache") + tableRows("DownloadedCache");
        if (rows.size() != QSet<QString>(rows.begin(), rows.end()).size()) ++duplicates;
        say(QStringLiteral("kill %1 after %2 ms").arg(k + 1).arg(delay));
    }
    sim.clearFaults();
    const Timed last = runProcess(QCoreApplication::applicationFilePath(),
                                  QStringList{QStringLiteral("soak-child"), home} + urls);

    QStringList resumes;
    for (const QJsonValue& v : sim.log()) {
        const QJsonObject e = v.toObject();
        if (!e.value(QLatin1String("path")).toString().startsWith(QLatin1String("/packages/"))) continue;
        const QString range =
            e.value(QLatin1String("headers")).toObject().value(QLatin1String("Range")).toString();
        if (!range.isEmpty() && range != QLatin1String("bytes=0-")) resumes << range;
    }
    bool identical = true;
    for (int n = 1; n <= 2; ++n) {
        identical = identical && md5OfFile(benchRecord(n, QString())->getLocalFilePath()) == expected[n - 1];
    }
    const QStringList downloading = tableRows("DownloadingCache");
    const QStringList downloaded = tableRows("DownloadedCache");
    const bool rowsRight = downloading.isEmpty() && downloaded.size() == 2 &&
                           QSet<QString>(downloaded.begin(), downloaded.end()).size() == 2;
    say(QStringLiteral("crash soak: %1 SIGKILLs during two concurrent %2 MiB downloads, seed %3, %4 s in all")
            .arg(kills)
            .arg(size / kMiB)
            .arg(seed)
            .arg(total.elapsed() / 1000.0, 0, 'f', 1));
    say(QStringLiteral("  resumed requests: %1 (%2)")
            .arg(resumes.size())
            .arg(resumes.mid(0, 6).join(QStringLiteral(", "))));
    say(QStringLiteral("  final run finished: %1")
            .arg(last.ok ? QStringLiteral("yes") : QStringLiteral("NO")));
    say(QStringLiteral("  both packages byte-identical: %1")
            .arg(identical ? QStringLiteral("yes") : QStringLiteral("NO")));
    say(QStringLiteral("  status files claiming more than their partial file after a kill: %1")
            .arg(overclaims));
    say(QStringLiteral("  kills after which a row was duplicated: %1").arg(duplicates));
    say(QStringLiteral("  rows at the end: DownloadingCache %1, DownloadedCache %2 (%3)")
            .arg(downloading.size())
            .arg(downloaded.size())
            .arg(rowsRight ? QStringLiteral("none duplicated or lost") : QStringLiteral("WRONG")));
    return identical && rowsRight && overclaims == 0 && duplicates == 0 && last.ok ? 0 : 1;
}

struct PackageFiles {
    QString partial;
    QString status;
};

// The partial and status files of bench package n in the current sandbox.
PackageFiles packageFiles(int n) {
    const QString name = benchRecord(n, QString())->getSaveFileName();
    const QDir caches(platform::sandbox::cachesPath());
    return {caches.filePath(QStringLiteral("tempData/") + name), caches.filePath(QStringLiteral("statusCache/") + name)};
}

qint64 claimedBytes(const QString& statusPath) {
    const std::optional<QVariant> v = platform::plist::readFile(statusPath);
    return v ? download::resumableBytes(v->toMap()) : 0;
}

// ---- where the main thread stalls (stall --trace)
//
// A watchdog thread sees the main thread's heartbeat stop; while it stays stopped, it asks the main thread
// (a signal) for its call stack every few milliseconds. After the run every gap over the threshold is
// printed with the distinct stacks sampled in it, so each gap names the call that held the thread.
namespace stalltrace {

constexpr int kFrames = 40;
constexpr int kSlots = 2048;
constexpr qint64 kSampleAfterNs = 3'000'000;  // stuck this long: sample
constexpr qint64 kSampleEveryNs = 2'000'000;
constexpr int kSamplesPerGap = 12;

struct Sample {
    std::atomic<bool> ready{false};
    qint64 gapStartNs = 0;  // the last beat before the gap
    int depth = 0;
    void* frames[kFrames];
};

Sample samples[kSlots];
std::atomic<int> used{0};
std::atomic<int> requested{-1};
std::atomic<qint64> lastBeatNs{0};
std::atomic<bool> stop{false};
pthread_t mainThread;

qint64 nowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void onSignal(int) {
    const int slot = requested.exchange(-1);
    if (slot < 0) return;
    samples[slot].depth = ::backtrace(samples[slot].frames, kFrames);
    samples[slot].ready = true;
}

void watch() {
    qint64 sampledGap = -1;
    qint64 lastSampleNs = 0;
    int inGap = 0;
    while (!stop) {
        const timespec pause{0, 500'000};
        ::nanosleep(&pause, nullptr);
        const qint64 beat = lastBeatNs;
        const qint64 now = nowNs();
        if (beat == 0 || now - beat < kSampleAfterNs) continue;
        if (beat != sampledGap) {
            sampledGap = beat;
            inGap = 0;
            lastSampleNs = 0;
        }
        if (inGap >= kSamplesPerGap || now - lastSampleNs < kSampleEveryNs) continue;
        const int slot = used.fetch_add(1);
        if (slot >= kSlots) return;
        samples[slot].gapStartNs = beat;
        requested = slot;
        lastSampleNs = now;
        ++inGap;
        ::pthread_kill(mainThread, SIGUSR2);
    }
}

void install() {
    mainThread = ::pthread_self();
    void* warm[4];
    ::backtrace(warm, 4);  // loads the unwinder now, not inside the handler
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sa.sa_flags = SA_RESTART;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGUSR2, &sa, nullptr);
}

// "function (library)" for each frame; the program's own frames through addr2line, which reads its full
// symbol table (local functions and lambdas included).
QStringList symbolize(void* const* frames, int depth) {
    QStringList out;
    for (int i = 0; i < depth; ++i) {
        const auto address = reinterpret_cast<quintptr>(frames[i]) - 1;  // inside the call, not after it
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fname) {
            out << QStringLiteral("?");
            continue;
        }
        const QString file = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        const quintptr offset = address - reinterpret_cast<quintptr>(info.dli_fbase);
        QString name;
        if (info.dli_sname) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            name = QString::fromLocal8Bit(status == 0 && demangled ? demangled : info.dli_sname);
            std::free(demangled);
        } else {
            QProcess a2l;
            a2l.start(QStringLiteral("addr2line"),
                      {QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"),
                       QString::fromLocal8Bit(info.dli_fname), QStringLiteral("0x") + QString::number(offset, 16)});
            a2l.waitForFinished(5000);
            name = QString::fromLocal8Bit(a2l.readAllStandardOutput().split('\n').value(0));
        }
        if (name.size() > 160) name = name.left(157) + QStringLiteral("...");
        out << QStringLiteral("%1 (%2)").arg(name, file);
    }
    return out;
}

struct Gap {
    qint64 startNs;
    qint64 ms;
    bool afterResume;
    double cpuMs;    // the main thread ran
    double queueMs;  // it was ready but waited for a processor (the rest it slept or waited for the disk)
};

// The main thread's run time and time waiting for a processor, in ns (/proc's schedstat of the thread).
struct SchedStat {
    qint64 runNs = 0;
    qint64 queueNs = 0;
};

SchedStat schedStat(int fd) {
    char text[128];
    const ssize_t n = fd < 0 ? -1 : ::pread(fd, text, sizeof text - 1, 0);
    SchedStat s;
    if (n <= 0) return s;
    text[n] = 0;
    long long run = 0, queue = 0;
    if (std::sscanf(text, "%lld %lld", &run, &queue) == 2) s = {run, queue};
    return s;
}

// Every gap of at least minMs with the distinct stacks sampled during it, innermost frames first.
void report(const std::vector<Gap>& gaps, qint64 minMs) {
    const int count = std::min(used.load(), kSlots);
    for (const Gap& gap : gaps) {
        if (gap.ms < minMs) continue;
        std::fprintf(stderr, "trace gap %lld ms (%s): ran %.1f ms, waited for a processor %.1f ms, blocked %.1f ms\n",
                     static_cast<long long>(gap.ms), gap.afterResume ? "after the resume" : "before the resume",
                     gap.cpuMs, gap.queueMs, std::max(0.0, static_cast<double>(gap.ms) - gap.cpuMs - gap.queueMs));
        QSet<QString> seen;
        for (int i = 0; i < count; ++i) {
            if (!samples[i].ready || samples[i].gapStartNs != gap.startNs) continue;
            // Frames 0-1 are the handler and the signal return.
            const QStringList stack = symbolize(samples[i].frames + 2, std::max(0, samples[i].depth - 2));
            const QString key = stack.join(QLatin1Char('|'));
            if (seen.contains(key)) continue;
            seen.insert(key);
            std::fprintf(stderr, "  stack:\n");
            for (const QString& frame : stack.mid(0, 24))
                std::fprintf(stderr, "    %s\n", frame.toLocal8Bit().constData());
        }
        if (seen.isEmpty()) std::fprintf(stderr, "  (no sample: the thread was not stuck for %lld ms in one piece)\n",
                                         static_cast<long long>(kSampleAfterNs / 1'000'000));
    }
}

}  // namespace stalltrace

// Downloads one package while a 1 ms timer measures how long the main thread goes without turning; at
// half the package it pauses, says "half" and waits for a line on stdin before resuming. With trace, prints
// on stderr each gap of 5 ms or more and where the main thread was during it.
int stallChild(const QString& home, const QString& url, qint64 size, bool trace) {
    prepareHome(home);
    BenchDelegate delegate;
    TDownloadQueue& queue = TDownloadQueue::sharedQueue();
    queue.setDelegate(&delegate);
    spin(200);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer beat;
    bool resumed = false;
    std::vector<stalltrace::Gap> gaps;
    gaps.reserve(100000);
    qint64 lastNs = stalltrace::nowNs();
    const int schedFd = trace ? ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC) : -1;
    stalltrace::SchedStat lastSched = stalltrace::schedStat(schedFd);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
        if (!trace) return;
        const qint64 ns = stalltrace::nowNs();
        const stalltrace::SchedStat sched = stalltrace::schedStat(schedFd);
        if (ns - lastNs >= 5'000'000 && gaps.size() < gaps.capacity())
            gaps.push_back({lastNs, (ns - lastNs) / 1'000'000, resumed, (sched.runNs - lastSched.runNs) / 1e6,
                            (sched.queueNs - lastSched.queueNs) / 1e6});
        lastNs = ns;
        lastSched = sched;
        stalltrace::lastBeatNs = ns;
    });
    std::thread watchdog;
    if (trace) {
        stalltrace::install();
        watchdog = std::thread(stalltrace::watch);
    }
    beat.start(1);
    auto app = benchRecord(1, url);
    const PackageFiles files = packageFiles(1);
    queue.tryAddDownloadItem(app);
    bool paused = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0 || !paused || resumed) return;
        resumed = true;
        last = clock.elapsed();
        lastNs = stalltrace::nowNs();
        lastSched = stalltrace::schedStat(schedFd);
        stalltrace::lastBeatNs = lastNs;
        worst = 0;  // from the resume on: the restart from byte 0 is what is measured
        queue.resume(app);
    });
    const bool done = spinUntil(
        [&] {
            if (!paused && QFileInfo(files.partial).size() >= size / 2) {
                paused = true;
                queue.pause(app);
                say(QStringLiteral("half %1").arg(QFileInfo(files.partial).size()));
            }
            return delegate.completed == 1;
        },
        30 * 60 * 1000);
    beat.stop();
    if (trace) {
        stalltrace::stop = true;
        watchdog.join();
        stalltrace::report(gaps, 5);
    }
    say(QStringLiteral("stall-result %1 %2 %3").arg(done ? 1 : 0).arg(worst).arg(app->getLocalFilePath()));
    return done ? 0 : 1;
}

QString fetchExpected(const QString& url, const QString& file) {
    return runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), file, url}).ok
               ? QString::fromLatin1(md5OfFile(file))
               : QString();
}

int resume(const QStringList& args) {
    const qint64 size = option(args, QStringLiteral("--size")).value_or(512 * kMiB);
    const int runs = std::max(1, static_cast<int>(option(args, QStringLiteral("--runs")).value_or(5)));
    QRandomGenerator rng(static_cast<quint32>(option(args, QStringLiteral("--seed")).value_or(20131202)));
    Sim sim;
    if (!sim.start()) {
        say(QStringLiteral("cannot start portal-sim"));
        return 1;
    }
    const QString url = sim.url(QStringLiteral("/packages/%1.ipa?size=%2").arg(sim.appId(0)).arg(size));
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/download_resume-XXXXXX"));
    const QString expected = fetchExpected(url, dir.filePath(QStringLiteral("expected.ipa")));
    const qint64 allowance = std::max<qint64>(8 * kMiB, size / 50);
    qint64 worstRefetch = 0;
    int overclaims = 0;
    bool identical = !expected.isEmpty();
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
        const QString home = dir.filePath(QStringLiteral("home%1").arg(run));
        prepareHome(home);
        const PackageFiles files = packageFiles(1);
        const qint64 killAt = size / 10 + static_cast<qint64>(rng.bounded(static_cast<quint32>(size * 8 / 10 / 1024))) * 1024;
        const Timed first = runProcess(QCoreApplication::applicationFilePath(),
                                       {QStringLiteral("kill-child"), home, url, QString::number(killAt)});
        const qsizetype at = first.out.indexOf("killed-at ");
        const qint64 received = at < 0 ? -1 : first.out.mid(at + 10).trimmed().split('\n').value(0).toLongLong();
        if (received < 0) {
            say(QStringLiteral("run %1: the engine finished before the kill; skipped").arg(run + 1));
            continue;
        }
        const qint64 onDisk = QFileInfo(files.partial).size();
        const qint64 claimed = claimedBytes(files.status);
        if (claimed > onDisk) ++overclaims;
        const qint64 offset = std::min(claimed, onDisk);
        const qint64 refetch = std::max<qint64>(0, received - offset);
        worstRefetch = std::max(worstRefetch, refetch);

        const QString rest = dir.filePath(QStringLiteral("rest.bin"));
        QFile::remove(rest);
        auto runCurl = [&] {
            return runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-r"),
                                                       QString::number(offset) + QLatin1Char('-'),
                                                       QStringLiteral("-o"), rest, url});
        };
        auto runEngine = [&] {
            return runProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("soak-child"), home, url});
        };
        // Whichever goes first meets the disk still writing what the killed run left: take turns.
        Timed engine, curl;
        if (run % 2 == 0) {
            engine = runEngine();
            curl = runCurl();
        } else {
            curl = runCurl();
            engine = runEngine();
        }
        identical = identical && engine.ok && md5OfFile(benchRecord(1, QString())->getLocalFilePath()) == expected.toLatin1();
        // From the engine's start to its package, against curl's whole run: neither waits for the disk.
        const qsizetype done = engine.out.indexOf("soak-done ");
        const qint64 engineMs = done < 0 ? engine.ms : engine.out.mid(done + 10).trimmed().split('\n').value(0).toLongLong();
        ratios.push_back(curl.ms > 0 ? static_cast<double>(engineMs) / static_cast<double>(curl.ms) : 0);
        say(QStringLiteral("run %1: killed at %2 MiB received, resumed from %3 MiB: fetched again %4 MiB "
                           "(allowed %5); rest: engine %6 ms, curl -r %7 ms (ratio %8), load %9")
                .arg(run + 1)
                .arg(received / double(kMiB), 0, 'f', 1)
                .arg(offset / double(kMiB), 0, 'f', 1)
                .arg(refetch / double(kMiB), 0, 'f', 2)
                .arg(allowance / double(kMiB), 0, 'f', 1)
                .arg(engineMs)
                .arg(curl.ms)
                .arg(ratios.back(), 0, 'f', 2)
                .arg(loadAverage()));
        QDir(home).removeRecursively();
    }
    std::sort(ratios.begin(), ratios.end());
    const double medianRatio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    say(QStringLiteral("resume after a kill: %1 MiB package, %2 runs").arg(size / kMiB).arg(runs));
    say(QStringLiteral("  most fetched again %1 MiB (target <= %2 MiB): %3")
            .arg(worstRefetch / double(kMiB), 0, 'f', 2)
            .arg(allowance / double(kMiB), 0, 'f', 1)
            .arg(worstRefetch <= allowance ? QStringLiteral("met") : QStringLiteral("NOT met")));
    say(QStringLiteral("  rest, engine against curl -r: median ratio %1 (target <= 1.10): %2")
            .arg(medianRatio, 0, 'f', 2)
            .arg(medianRatio <= 1.10 ? QStringLiteral("met") : QStringLiteral("NOT met")));
    say(QStringLiteral("  status files claiming more than their partial file after a kill: %1").arg(overclaims));
    say(QStringLiteral("  packages byte-identical: %1").arg(identical ? QStringLiteral("yes") : QStringLiteral("NO")));
    return identical && overclaims == 0 ? 0 : 1;
}

int stall(const QStringList& args) {
    const qint64 size = option(args, QStringLiteral("--size")).value_or(2048 * kMiB);
    const int runs = std::max(1, static_cast<int>(option(args, QStringLiteral("--runs")).value_or(1)));
    const bool trace = args.contains(QStringLiteral("--trace"));
    Sim sim;
    if (!sim.start()) {
        say(QStringLiteral("cannot start portal-sim"));
        return 1;
    }
    const QString url = sim.url(QStringLiteral("/packages/%1.ipa?size=%2").arg(sim.appId(0)).arg(size));
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/download_stall-XXXXXX"));
    say(QStringLiteral("main thread during a restart from byte 0 over %1 MiB of a %2 MiB package:")
            .arg(size / 2 / kMiB)
            .arg(size / kMiB));
    std::vector<qint64> worsts;
    for (int run = 0; run < runs; ++run) {
        sim.clearFaults();
        const QString home = dir.filePath(QStringLiteral("home%1").arg(run));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList childArgs{QStringLiteral("stall-child"), home, url, QString::number(size)};
        if (trace) childArgs << QStringLiteral("--trace");
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        child.waitForStarted(10000);
        QByteArray out;
        while (!out.contains("half") && child.waitForReadyRead(600000)) out += child.readAllStandardOutput();
        // The rest comes whole from byte 0: the engine must drop the half it holds.
        sim.setFault({{"path", ".ipa"}, {"ignoreRange", true}});
        child.write("go\n");
        child.waitForFinished(30 * 60 * 1000);
        out += child.readAllStandardOutput();
        const QList<QByteArray> fields = out.mid(out.indexOf("stall-result")).trimmed().split(' ');
        if (fields.size() < 4 || fields[1] != "1") {
            say(QStringLiteral("stall run failed: %1").arg(QString::fromUtf8(out)));
            return 1;
        }
        worsts.push_back(fields[2].toLongLong());
        say(QStringLiteral("  run %1: longest stall %2 ms (target <= 16): %3, load %4")
                .arg(run + 1)
                .arg(worsts.back())
                .arg(worsts.back() <= 16 ? QStringLiteral("met") : QStringLiteral("NOT met"))
                .arg(loadAverage()));
        QDir(home).removeRecursively();
    }
    const qint64 worst = *std::max_element(worsts.begin(), worsts.end());
    say(QStringLiteral("  longest stall over %1 runs %2 ms, median %3 ms (target <= 16 in every run): %4")
            .arg(runs)
            .arg(worst)
            .arg(median(worsts))
            .arg(worst <= 16 ? QStringLiteral("met") : QStringLiteral("NOT met")));
    return 0;
}

int durable(const QStringList& args) {
    const qint64 size = option(args, QStringLiteral("--size")).value_or(512 * kMiB);
    const int runs = std::max(1, static_cast<int>(option(args, QStringLiteral("--runs")).value_or(5)));
    Sim sim;
    if (!sim.start()) {
        say(QStringLiteral("cannot start portal-sim"));
        return 1;
    }
    const QString url = sim.url(QStringLiteral("/packages/%1.ipa?size=%2").arg(sim.appId(0)).arg(size));
    sim.call("GET", QUrl(url).path().toUtf8() + "?size=" + QByteArray::number(size), {}, "Range: bytes=0-0\r\n");
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/download_durable-XXXXXX"));
    std::vector<qint64> synced, unsynced;
    for (int run = 0; run < runs * 2; ++run) {
        const bool sync = run % 2 == 0;
        const QString home = dir.filePath(QStringLiteral("home%1").arg(run));
        QStringList childArgs{QStringLiteral("engine-once"), home, url};
        if (!sync) childArgs << QStringLiteral("--no-sync");
        const Timed engine = runProcess(QCoreApplication::applicationFilePath(), childArgs);
        const QList<QByteArray> fields = engine.out.mid(engine.out.indexOf("engine-result")).trimmed().split(' ');
        if (!engine.ok || fields.size() < 6 || fields[1] != "1") {
            say(QStringLiteral("engine run failed"));
            return 1;
        }
        (sync ? synced : unsynced).push_back(fields[2].toLongLong());
        QDir(home).removeRecursively();
    }
    const qint64 a = median(synced);
    const qint64 b = median(unsynced);
    const double ratio = b > 0 ? static_cast<double>(a) / static_cast<double>(b) : 0;
    say(QStringLiteral("durable progress: %1 MiB package, median of %2 runs each, load %3").arg(size / kMiB).arg(runs).arg(loadAverage()));
    say(QStringLiteral("  with syncs %1 ms, syncing switched off %2 ms: ratio %3 (target <= 1.10): %4")
            .arg(a)
            .arg(b)
            .arg(ratio, 0, 'f', 3)
            .arg(ratio <= 1.10 ? QStringLiteral("met") : QStringLiteral("NOT met")));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("engine-once") && args.size() >= 3)
        return engineOnce(args[1], args[2], !args.contains(QStringLiteral("--no-sync")));
    if (mode == QLatin1String("kill-child") && args.size() == 4)
        return killChild(args[1], args[2], args[3].toLongLong());
    if (mode == QLatin1String("stall-child") && args.size() >= 4)
        return stallChild(args[1], args[2], args[3].toLongLong(), args.contains(QStringLiteral("--trace")));
    if (mode == QLatin1String("soak-child") && args.size() >= 3) return soakChild(args[1], args.mid(2));
    if (mode == QLatin1String("throughput")) return throughput(args);
    if (mode == QLatin1String("soak")) return soak(args);
    if (mode == QLatin1String("resume")) return resume(args);
    if (mode == QLatin1String("stall")) return stall(args);
    if (mode == QLatin1String("durable")) return durable(args);
    std::fprintf(stderr,
                 "usage: download_bench throughput [--size BYTES] [--runs N] | soak [--kills N] [--size "
                 "BYTES] [--seed S] | resume [--size BYTES] [--runs N] [--seed S] | stall [--size BYTES] [--runs N] [--trace] | "
                 "durable [--size BYTES] [--runs N]\n");
    return 2;
}

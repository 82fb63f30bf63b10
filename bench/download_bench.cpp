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
// The engine side runs in child modes of this same program ("engine-once", "soak-child").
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

#include "Download/LocalAppInfo.h"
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
        item->downloadComplete();
        if (auto app = std::dynamic_pointer_cast<LocalAppInfo>(item)) {
            app->status = LocalAppInfo::StatusNotInstalled;
            app->saveDownloadedState();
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

int engineOnce(const QString& home, const QString& url) {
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
    prepareHome(home);
    BenchDelegate delegate;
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
    TDownloadQueueItem::waitForStatusFiles();
    return 0;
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
                if (v->toMap().value(QStringLiteral("Completed")).toLongLong() > QFileInfo(partial).size())
                    ++overclaims;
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("engine-once") && args.size() == 3) return engineOnce(args[1], args[2]);
    if (mode == QLatin1String("soak-child") && args.size() >= 3) return soakChild(args[1], args.mid(2));
    if (mode == QLatin1String("throughput")) return throughput(args);
    if (mode == QLatin1String("soak")) return soak(args);
    std::fprintf(stderr,
                 "usage: download_bench throughput [--size BYTES] [--runs N] | soak [--kills N] [--size "
                 "BYTES] [--seed S]\n");
    return 2;
}

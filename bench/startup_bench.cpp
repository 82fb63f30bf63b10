// Start-up of the client against a bare Qt window of the same size, both on one platform, in one run:
//   startup_bench <client> <portal-sim> [runs]
// For each run it starts the bare window and the client (against a portal-sim of its own, in a fresh
// sandbox) and prints the time from the start of the process to its first painted frame, and its resident
// memory after 10 s idle (with its split into the process's own memory and mapped files), and that of the
// processes it started (the web engine's). Targets: first frame at most 2 x the bare window's, idle memory
// at most 2 x. The platform is offscreen unless BENCH_PLATFORM names another (xcb: the display's window,
// with its GL).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace {

long long monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The bare window: what Qt alone costs for a phone-sized window.
int bare(int argc, char** argv) {
    QApplication app(argc, argv);
    class Window : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter(this).fillRect(rect(), QColor(0xf0, 0xf0, 0xf0));
            if (reported_) return;
            reported_ = true;
            std::printf("first-frame %lld\n", monotonicNs());
            std::fflush(stdout);
        }

    private:
        bool reported_ = false;
    } window;
    window.resize(640, 1000);
    window.show();
    return app.exec();
}

// A figure of /proc/<pid>/status in KiB ("VmRSS", "RssAnon", "RssFile"), -1 when absent.
qint64 statusKiB(qint64 pid, const QByteArray& key) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key + ':'))) return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The proportional resident memory (shared pages split among their sharers) of a process in KiB, -1 when
// unknown.
qint64 pssKiB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The proportional resident memory of every process below pid (the web engine's helpers), in KiB, and how
// many there are.
std::pair<qint64, int> descendantsKiB(qint64 pid) {
    QMap<qint64, QList<qint64>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 child = entry.toLongLong(&isPid);
        if (!isPid) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid ...: the name may hold spaces, so read after its closing parenthesis.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) children[fields.at(1).toLongLong()].append(child);
    }
    qint64 kib = 0;
    int count = 0;
    QList<qint64> todo = children.value(pid);
    while (!todo.isEmpty()) {
        const qint64 next = todo.takeLast();
        const qint64 pss = pssKiB(next);
        if (pss > 0) kib += pss;
        ++count;
        todo.append(children.value(next));
    }
    return {kib, count};
}

struct Sample {
    double firstFrameMs = -1;
    double idleMiB = -1;
    // The resident memory split: the process's own (heap, stacks) and mapped files (libraries, fonts).
    double anonMiB = -1;
    double fileMiB = -1;
    // The processes it started (proportional resident memory summed) and how many.
    double helpersMiB = 0;
    int helpers = 0;
};

// Starts program, waits for its first-frame line, then 10 s, reads its memory and stops it.
Sample measure(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const long long started = monotonicNs();
    p.start(program, args);
    Sample s;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    static const QRegularExpression line(QStringLiteral("first-frame (\\d+)"));
    while (t.elapsed() < 30000 && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(out));
        if (m.hasMatch()) {
            s.firstFrameMs = (m.captured(1).toLongLong() - started) / 1e6;
            break;
        }
    }
    if (s.firstFrameMs >= 0) {
        QThread::msleep(10000);
        s.idleMiB = statusKiB(p.processId(), "VmRSS") / 1024.0;
        s.anonMiB = statusKiB(p.processId(), "RssAnon") / 1024.0;
        s.fileMiB = statusKiB(p.processId(), "RssFile") / 1024.0;
        const auto [helpersKiB, helpers] = descendantsKiB(p.processId());
        s.helpersMiB = helpersKiB / 1024.0;
        s.helpers = helpers;
    }
    p.terminate();
    if (!p.waitForFinished(5000)) p.kill();
    p.waitForFinished(5000);
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && QByteArray(argv[1]) == "bare") return bare(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench <client> <portal-sim> [runs]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString client = QString::fromLocal8Bit(argv[1]);
    const QString sim = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    QProcess portal;
    portal.start(sim, {QStringLiteral("--port"), QStringLiteral("0")});
    portal.waitForStarted(10000);
    QString port;
    while (port.isEmpty() && portal.waitForReadyRead(10000)) {
        const auto m = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"))
                           .match(QString::fromUtf8(portal.readAll()));
        if (m.hasMatch()) port = m.captured(1);
    }
    if (port.isEmpty()) {
        std::fprintf(stderr, "cannot start portal-sim\n");
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString platform = qEnvironmentVariable("BENCH_PLATFORM", QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    std::vector<double> bareMs, bareMiB, clientMs, clientMiB, helpersMiB;
    for (int run = 0; run < runs; ++run) {
        const Sample b = measure(QCoreApplication::applicationFilePath(), {QStringLiteral("bare")}, env);
        QTemporaryDir home;
        QProcessEnvironment clientEnv = env;
        clientEnv.insert(QStringLiteral("YOQUEL_HOME"), home.path());
        clientEnv.insert(QStringLiteral("YOQUEL_API_HOST"), QStringLiteral("127.0.0.1:") + port);
        clientEnv.insert(QStringLiteral("YOQUEL_WEB_HOST"), QStringLiteral("127.0.0.1:") + port);
        clientEnv.insert(QStringLiteral("YOQUEL_FIRST_FRAME_PROBE"), QStringLiteral("1"));
        const Sample c = measure(client, {}, clientEnv);
        std::printf(
            "run %d: first frame bare %.1f ms, client %.1f ms; idle memory bare %.1f MiB, client %.1f MiB"
            " (own/files: bare %.1f/%.1f, client %.1f/%.1f); the client's %d helper processes %.1f MiB\n",
            run + 1, b.firstFrameMs, c.firstFrameMs, b.idleMiB, c.idleMiB, b.anonMiB, b.fileMiB, c.anonMiB,
            c.fileMiB, c.helpers, c.helpersMiB);
        std::fflush(stdout);
        bareMs.push_back(b.firstFrameMs);
        bareMiB.push_back(b.idleMiB);
        clientMs.push_back(c.firstFrameMs);
        clientMiB.push_back(c.idleMiB);
        helpersMiB.push_back(c.helpersMiB);
    }
    portal.terminate();
    portal.waitForFinished(5000);
    const double frameRatio = median(clientMs) / median(bareMs);
    const double memoryRatio = median(clientMiB) / median(bareMiB);
    std::printf("start-up, median of %d runs (%s):\n", runs, qPrintable(platform));
    std::printf("  first painted frame: bare window %.1f ms, client %.1f ms: ratio %.2f (target <= 2): %s\n",
                median(bareMs), median(clientMs), frameRatio, frameRatio <= 2 ? "met" : "NOT met");
    std::printf("  memory after 10 s idle: bare window %.1f MiB, client %.1f MiB: ratio %.2f (target <= 2): %s\n",
                median(bareMiB), median(clientMiB), memoryRatio, memoryRatio <= 2 ? "met" : "NOT met");
    std::printf("  and the processes the client started (the web engine's): %.1f MiB (proportional)\n",
                median(helpersMiB));
    return 0;
}

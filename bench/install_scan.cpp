// Installed-app scan against the stand-in installation service: the first scan of a device holding 100,
// 1,000 and 5,000 apps, then rescans of the unchanged device. Prints the times, the time per app (the
// scan must grow no faster than linearly) and how many icons each scan asked the home screen for (a
// rescan of an unchanged device must ask for none).
//
// After one rescan that is not counted, each size is rescanned at least `repeats` times and until the
// rescans add up to a second, so the small devices (a few milliseconds a rescan) get enough runs to
// outweigh the machine's noise. The median is quoted and the growth exponent taken from it; the minimum
// is printed beside it.
//
//   install_scan [repeats]      (build with -DCMAKE_BUILD_TYPE=Release -DYOQUEL_SANITIZE=OFF for figures)
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Download/TApplicationManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/InstallationService.h"

namespace {

QByteArray iconPng(int seed) {
    QImage image(57, 57, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 200, 230));
    for (int y = 0; y < 57; y += 3) {
        for (int x = (y + seed) % 5; x < 57; x += 5) image.setPixelColor(x, y, Qt::white);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Apps put on the device by hand, as installed containers with a bundle, an Info.plist and an icon.
bool populate(const QString& deviceRoot, int count) {
    for (int i = 0; i < count; ++i) {
        const QString container =
            deviceRoot + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString app = container + QStringLiteral("/Game.app");
        QDir dir;
        if (!dir.mkpath(app) || !dir.mkpath(container + QStringLiteral("/Documents")) ||
            !dir.mkpath(container + QStringLiteral("/Library")) ||
            !dir.mkpath(container + QStringLiteral("/tmp"))) {
            return false;
        }
        const QVariantMap info{
            {QStringLiteral("CFBundleIdentifier"),
             QStringLiteral("com.bench.app%1").arg(i, 5, 10, QLatin1Char('0'))},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.%1").arg(i % 10)},
            {QStringLiteral("CFBundleVersion"), QStringLiteral("%1").arg(i)},
            {QStringLiteral("CFBundleDisplayName"), QStringLiteral("游戏 %1").arg(i)},
            {QStringLiteral("CFBundleName"), QStringLiteral("Game")},
            {QStringLiteral("CFBundleIconFiles"), QVariantList{QStringLiteral("Icon.png")}},
        };
        QFile plist(app + QStringLiteral("/Info.plist"));
        QFile icon(app + QStringLiteral("/Icon.png"));
        if (!plist.open(QIODevice::WriteOnly) || !icon.open(QIODevice::WriteOnly)) return false;
        plist.write(platform::plist::toBinary(info));
        icon.write(iconPng(i));
    }
    return true;
}

// One scan, from asking to the completion notification; milliseconds, or -1 when it did not finish.
double timedScan(TApplicationManager& manager, bool reScan) {
    QEventLoop loop;
    bool done = false;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(TApplicationManager::kAppRefreshCompletedNotification),
        [&](const platform::Notification&) {
            done = true;
            loop.quit();
        });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    int started = 0;
    manager.installedApplications(reScan, &started);
    if (started && !done) loop.exec();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return done ? ms : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr double kRescanBudgetMs = 1000;
constexpr int kMaxRescans = 1000;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!platform::services::standin_control::available()) {
        std::fprintf(stderr, "install_scan: the stand-in installation service cannot be loaded (%s)\n",
                     qPrintable(platform::services::installationLibraryPath()));
        return 1;
    }

    struct Row {
        int apps;
        double first;
        double rescan;
        double rescanMin;
        int rescans;
        long firstIcons;
        long rescanIcons;
        int listed;
    };
    std::vector<Row> rows;
    for (const int count : {100, 1000, 5000}) {
        QTemporaryDir home;
        platform::sandbox::setHomePath(home.path());
        const QString root = home.path() + QStringLiteral("/device");
        if (!populate(root, count)) {
            std::fprintf(stderr, "install_scan: cannot write the device tree\n");
            return 1;
        }
        platform::services::standin_control::reset();
        TApplicationManager& manager = TApplicationManager::sharedManager();

        Row row{count, 0, 0, 0, 0, 0, 0, 0};
        row.first = timedScan(manager, false);
        row.firstIcons = platform::services::standin_control::callCount("icon");
        const double warmUp = timedScan(manager, true);
        std::vector<double> rescans;
        double spent = 0;
        while (static_cast<int>(rescans.size()) < kMaxRescans &&
               (static_cast<int>(rescans.size()) < repeats || spent < kRescanBudgetMs)) {
            const double ms = timedScan(manager, true);
            if (ms < 0) break;
            rescans.push_back(ms);
            spent += ms;
        }
        row.rescans = static_cast<int>(rescans.size());
        row.rescan = rescans.empty() ? -1 : median(rescans);
        row.rescanMin = rescans.empty() ? -1 : *std::min_element(rescans.begin(), rescans.end());
        // Icons asked for by all rescans (the one not counted included), per rescan.
        row.rescanIcons =
            (platform::services::standin_control::callCount("icon") - row.firstIcons) / (row.rescans + 1);
        row.listed = static_cast<int>(manager.installedApps().value_or(LocalAppList()).size());
        if (row.first < 0 || warmUp < 0 || row.rescan < 0 || row.listed != count) {
            std::fprintf(stderr, "install_scan: the scan of %d apps did not complete (%d listed)\n", count,
                         row.listed);
            return 1;
        }
        rows.push_back(row);
    }

    std::printf("%8s %14s %12s %8s %14s %12s %12s %12s %14s\n", "apps", "first scan ms", "us per app",
                "rescans", "rescan ms", "us per app", "rescan min", "icons first", "icons rescan");
    for (const Row& r : rows) {
        std::printf("%8d %14.1f %12.1f %8d %14.1f %12.1f %12.1f %12ld %14ld\n", r.apps, r.first,
                    r.first * 1000.0 / r.apps, r.rescans, r.rescan, r.rescan * 1000.0 / r.apps, r.rescanMin,
                    r.firstIcons, r.rescanIcons);
    }
    // Growth exponent between the smallest and the largest device: 1 is linear.
    const Row& small = rows.front();
    const Row& large = rows.back();
    const double span = std::log(static_cast<double>(large.apps) / small.apps);
    std::printf(
        "growth exponent 100 -> 5000: first scan %.2f, rescan %.2f (of the minimums %.2f; 1.00 is "
        "linear)\n",
        std::log(large.first / small.first) / span, std::log(large.rescan / small.rescan) / span,
        std::log(large.rescanMin / small.rescanMin) / span);
    bool ok = true;
    for (const Row& r : rows) ok = ok && r.rescanIcons == 0 && r.firstIcons == r.apps;
    std::printf("icons: %s\n", ok ? "each decoded once, none on a rescan" : "UNEXPECTED icon requests");
    return ok ? 0 : 2;
}

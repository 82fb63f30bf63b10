// Crash: the client is killed while two downloads run and started again on the same phone; both downloads
// resume by themselves from where their partial files stood and finish with the portal's exact bytes.
// Quit: a download running at the quit is held at a start on mobile data (Wi-Fi only is on) and goes on by
// itself from its bytes on disk when Wi-Fi comes; one the user paused stays paused.
// Held: a download the Wi-Fi-only rule held stays held through quits and goes on once the rule allows it,
// after a start on Wi-Fi or when the settings' switch turns the rule off.
//
// A real kill needs a process: the test runs this program again as its child (CrashResumeJourneyChild,
// skipped unless the environment names the shared home and the portal), which starts the client and the two
// downloads by taps. The parent kills it once both partial files have grown, then starts the client itself on
// that home.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string_view>

#include "App/AppDelegate.h"
#include "App/LeadingHelper.h"
#include "Download/TApplicationManager.h"
#include "Download/TLocalAppManager.h"
#include "App/MasterViewController.h"
#include "Model/AppInfoLite.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Switch.h"
#include "Service/AppSetting.h"
#include "Service/SharedFunctions.h"
#include "UI/List/AppListCell.h"
#include "UI/Manage/UIDownloadListCell.h"
#include "UI/Manage/UIDownloadManageView.h"
#include "UI/Manage/UILocalListCell.h"
#include "UI/Settings/SettingController.h"
#include "UI/Widgets/HUDView.h"
#include "support/DownloadSteps.h"
#include "support/JourneyFixture.h"

namespace {

using journey::bytesOnDisk;
using journey::Match;
using journey::packageRequests;
using journey::partialFiles;
using testsupport::waitUntil;

constexpr const char* kHomeVariable = "YOQUEL_JOURNEY_CRASH_HOME";
constexpr const char* kPortalVariable = "YOQUEL_JOURNEY_CRASH_PORTAL";
constexpr int kTrickleBeforeKill = 160 * 1024;  // bytes a second: the kill lands mid-transfer
constexpr int kTrickleAfterRestart = 1536 * 1024;
constexpr qint64 kGrownBytes = 256 * 1024;  // each partial file holds at least this much before the kill
using journey::kLongWaitMs;

QByteArray sha1(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex(); }

// The package as the portal serves it, fetched whole outside the client.
QByteArray fetch(const QUrl& url) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    waitUntil([&] { return reply->isFinished(); }, 60000);
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return body;
}

// The processes a process started (its direct children), from their /proc/<pid>/stat.
QList<qint64> childrenOf(qint64 pid) {
    QList<qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks, so read after its closing parenthesis.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid) out.append(id);
    }
    return out;
}

class CrashJourney : public journey::JourneyTest {
protected:
    // From the home tab: the editors' picks, and the download buttons of small apps; their names.
    QStringList queueSmallDownloads(int count) {
        QStringList names;
        [&] {
            ASSERT_TRUE(waitForText(QStringLiteral("新品推荐"), Match::Exact, kLongWaitMs)) << describeScreen().toStdString();
            ASSERT_TRUE(dragUntilWhollyShownAndTap(QStringLiteral("小编推荐")))
                << describeScreen().toStdString();
            QList<AppListCell*> small;
            ASSERT_TRUE(waitUntil(
                [&] {
                    small.clear();
                    for (ui::View* v : visibleViews()) {
                        auto* c = qobject_cast<AppListCell*>(v);
                        if (c && c->appInfoLite() && c->appInfoLite()->size > 0 &&
                            c->appInfoLite()->size <= 40 &&
                            c->convertRectToView(c->bounds(), nullptr).bottom() <=
                                window()->bounds().height() - 49)
                            small.append(c);
                    }
                    return small.size() >= count;
                },
                kLongWaitMs))
                << describeScreen().toStdString();
            // The rows are tapped once the list has come to rest under them.
            waitForStill();
            for (int i = 0; i < count; ++i) {
                const QString name = small.at(i)->appInfoLite()->name;
                ASSERT_TRUE(tapView(small.at(i)->down));
                EXPECT_TRUE(waitUntil(
                    [&] { return shelltest::toastShown(QStringLiteral("%1 已添加到下载队列...").arg(name)); },
                    kLongWaitMs));
                names << name;
            }
        }();
        return names;
    }
    // The management tab, its guide closed when it shows: on the tab's appearance with downloads in the list,
    // once per phone (the sandbox remembers it across restarts).
    void openManagement() {
        const bool guideDue = !TDownloadQueue::sharedQueue().downloadingItems().empty() &&
                              !LeadingHelper::sharedHelper().isLeadingShowed(UIDownloadManageView::kLeadingType);
        ASSERT_TRUE(tapTab(MasterViewController::kManagementTab));
        ASSERT_TRUE(waitForText(QStringLiteral("下载管理"), Match::Exact, kLongWaitMs)) << describeScreen().toStdString();
        waitForStill();
        if (guideDue) EXPECT_TRUE(closeGuide());
    }
    // Waits until the app's download row reads text (or, with equal false, something else).
    bool waitForRowStatus(const std::shared_ptr<LocalAppInfo>& app, const QString& text, bool equal = true) {
        return waitUntil(
            [&] {
                UIDownloadListCell* r = downloadRow(app->bundleID);
                return r && !r->status->text().isEmpty() && (r->status->text() == text) == equal;
            },
            kLongWaitMs);
    }
    static bool isHeld(const std::shared_ptr<LocalAppInfo>& app) {
        const auto transfer = TDownloadQueue::sharedQueue().queryDownloadingItem(app);
        return transfer && transfer->isHeld();
    }
    UIDownloadListCell* downloadRow(const QString& bundleId) const {
        return journey::downloadRow(visibleViews(), bundleId);
    }
    // Runs one test of this program as a child on this test's home and portal; its output gathers in output.
    bool startChild(QProcess& child, QByteArray& output, const char* test,
                    const QList<QPair<QString, QString>>& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHomeVariable), home());
        env.insert(QString::fromLatin1(kPortalVariable), sim.host());
        for (const auto& [name, value] : extra) env.insert(name, value);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&child, &QProcess::readyRead, [&child, &output] { output += child.readAll(); });
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=%1").arg(QLatin1String(test))});
        return child.waitForStarted(kLongWaitMs);
    }
    // Kills a child of this program (when kill and it still runs) and what it started, waits for its end
    // and removes the folders it named with CHILD-LEFTOVER lines.
    void killChild(QProcess& child, bool kill, QByteArray& output) {
        // A child that has ended has no process id (0): kill(0) would take this test's whole process group
        // with it, and the children of 0 are the system's own.
        const qint64 childPid = child.state() == QProcess::Running ? child.processId() : 0;
        const QList<qint64> helpers = childPid > 0 ? childrenOf(childPid) : QList<qint64>();
        if (childPid > 0) ::kill(pid_t(childPid), kill ? SIGKILL : SIGTERM);
        child.waitForFinished(kLongWaitMs);
        output += child.readAll();
        // What the child started (its own portal-sim, web helpers) goes with it.
        for (qint64 pid : helpers) {
            if (pid > 1) ::kill(pid_t(pid), SIGKILL);
        }
        static const QRegularExpression leftover(QStringLiteral("^CHILD-LEFTOVER (.+)$"),
                                                 QRegularExpression::MultilineOption);
        for (auto it = leftover.globalMatch(QString::fromLocal8Bit(output)); it.hasNext();) {
            const QString folder = it.next().captured(1).trimmed();
            if (folder.startsWith(QDir::tempPath() + QLatin1Char('/')) && folder != home())
                QDir(folder).removeRecursively();
        }
    }
};

class CrashResumeJourneyChild : public CrashJourney {
protected:
    // The throwaway home of the process entry, taken before this test's own replaces it.
    const QString processHome_ = platform::sandbox::homePath();
};

// Run only as the child of the journey below: home, the editors' picks, two small apps' download buttons,
// then it waits to be killed.
TEST_F(CrashResumeJourneyChild, StartsTwoDownloadsAndWaitsToBeKilled) {
    const QString shared = qEnvironmentVariable(kHomeVariable);
    const QString portal = qEnvironmentVariable(kPortalVariable);
    if (shared.isEmpty() || portal.isEmpty()) GTEST_SKIP() << "the crash journey runs this as its child";
    // The kill leaves this process no time to remove its own folders: the parent removes them.
    printf("CHILD-LEFTOVER %s\nCHILD-LEFTOVER %s\n", qPrintable(processHome_), qPrintable(home()));
    fflush(stdout);
    platform::sandbox::setHomePath(shared);
    qputenv("YOQUEL_API_HOST", portal.toUtf8());
    qputenv("YOQUEL_WEB_HOST", portal.toUtf8());

    ASSERT_TRUE(startClient(kLongWaitMs));
    const QStringList queued = queueSmallDownloads(2);
    if (HasFatalFailure()) return;
    for (const QString& name : queued) printf("CHILD queued %s\n", qPrintable(name));
    fflush(stdout);
    ASSERT_EQ(TDownloadQueue::sharedQueue().downloadingItems().size(), 2u);
    // Until the parent kills this process.
    waitUntil([] { return false; }, 240000);
    FAIL() << "the parent did not kill this process";
}

class CrashResumeJourney : public CrashJourney {};

TEST_F(CrashResumeJourney, KilledDuringTwoDownloadsBothResumeAndFinish) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    // Every package arrives slowly, so the kill lands mid-transfer.
    sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral(".ipa")}, {QStringLiteral("trickleBytesPerSec"), kTrickleBeforeKill}});

    QProcess child;
    QByteArray childOutput;
    ASSERT_TRUE(startChild(child, childOutput, "CrashResumeJourneyChild.StartsTwoDownloadsAndWaitsToBeKilled"));

    // Both partial files have grown.
    const bool grown = waitUntil([&] {
        const auto files = partialFiles();
        int big = 0;
        for (const auto& [name, size] : files) big += size >= kGrownBytes ? 1 : 0;
        return big == 2 || child.state() != QProcess::Running;
    }, 120000);
    killChild(child, true, childOutput);
    // Read once the child is gone: nothing writes them any more.
    const std::map<QString, qint64> atKill = partialFiles();
    ASSERT_TRUE(grown) << "the child ended before both downloads grew:\n" << childOutput.toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended on its own:\n" << childOutput.toStdString();
    ASSERT_EQ(atKill.size(), 2u) << childOutput.toStdString();
    // The files stay as the kill left them.
    EXPECT_EQ(partialFiles(), atKill);
    const auto before = packageRequests(sim);
    ASSERT_EQ(before.size(), 2) << "two package transfers before the kill";
    for (const auto& [path, from] : before) EXPECT_EQ(from, 0) << path.toStdString();

    const std::map<QString, qint64> onDisk = bytesOnDisk();
    // Started again on the same phone; the transfers are slower than the wire but far from the kill's pace.
    sim.clearLog();
    sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral(".ipa")}, {QStringLiteral("trickleBytesPerSec"), kTrickleAfterRestart}});
    ASSERT_TRUE(startClient(kLongWaitMs));
    const auto restored = TDownloadQueue::sharedQueue().downloadingItems();
    ASSERT_EQ(restored.size(), 2u) << "the queue came back without its downloads";
    std::map<QString, std::shared_ptr<LocalAppInfo>> apps;  // by partial file name
    for (const auto& item : restored) {
        auto app = std::dynamic_pointer_cast<LocalAppInfo>(item);
        ASSERT_TRUE(app);
        apps[app->getSaveFileName()] = app;
        ASSERT_TRUE(atKill.count(app->getSaveFileName())) << app->getSaveFileName().toStdString();
    }

    // Each package is asked again by itself from where its partial file stood, never from the start.
    ASSERT_TRUE(waitUntil([&] { return packageRequests(sim).size() >= 2; }, kLongWaitMs))
        << "the restored downloads ask nothing of the portal";
    for (const auto& [name, app] : apps) {
        const QString path = QStringLiteral("/packages/%1").arg(app->ID);
        bool resumed = false;
        bool first = true;
        for (const auto& [asked, from] : packageRequests(sim)) {
            if (!asked.startsWith(path)) continue;
            EXPECT_GT(from, 0) << asked.toStdString() << " started again from 0";
            EXPECT_LE(from, atKill.at(name)) << asked.toStdString();
            if (first) {
                EXPECT_EQ(from, onDisk.at(name)) << asked.toStdString() << " is not asked from the bytes on disk";
            }
            first = false;
            resumed = from > 0;
        }
        EXPECT_TRUE(resumed) << name.toStdString();
    }

    // The management tab shows both going on.
    ASSERT_TRUE(tapTab(MasterViewController::kManagementTab));
    ASSERT_TRUE(waitForText(QStringLiteral("下载管理"), Match::Exact, kLongWaitMs)) << describeScreen().toStdString();
    ASSERT_TRUE(closeGuide());
    {
        EXPECT_TRUE(findText(QStringLiteral("下载中 ( 2 )"), Match::Contains)) << describeScreen().toStdString();
        for (const auto& [name, app] : apps) {
            UIDownloadListCell* row = downloadRow(app->bundleID);
            ASSERT_TRUE(row) << describeScreen().toStdString();
            EXPECT_NE(row->status->text(), QStringLiteral("已暂停")) << name.toStdString();
        }
        EXPECT_TRUE(seeStep(QStringLiteral("resumed-downloads")));
    }

    // Both finish and are the portal's exact packages.
    for (const auto& [name, app] : apps) {
        EXPECT_TRUE(waitUntil([&] { return shelltest::toastShown(QStringLiteral("%1 下载完成...").arg(app->name)) ||
                                           QFile::exists(app->getLocalFilePath()); }, 60000))
            << app->name.toStdString();
    }
    ASSERT_TRUE(waitForText(QStringLiteral("已下载 ( 2 )"), Match::Contains, 60000)) << describeScreen().toStdString();
    EXPECT_TRUE(findText(QStringLiteral("下载中 ( 0 )"), Match::Contains));
    EXPECT_TRUE(partialFiles().empty()) << "partial files stay after both finished";
    sim.clearFaults();
    for (const auto& [name, app] : apps) {
        QFile file(app->getLocalFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray expected = fetch(sim.url(QStringLiteral("/packages/%1.ipa").arg(app->ID)));
        ASSERT_FALSE(expected.isEmpty());
        const QByteArray got = file.readAll();
        EXPECT_EQ(got.size(), expected.size()) << name.toStdString();
        EXPECT_EQ(sha1(got), sha1(expected)) << name.toStdString() << " differs from the portal's package";
    }
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& [name, app] : apps) {
            UIDownloadListCell* row = downloadRow(app->bundleID);
            if (!row || row->status->text() != QStringLiteral("已安装")) return false;
        }
        return true;
    }, 60000)) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("both-finished")));
}

}  // namespace

namespace {

constexpr int kTrickleAroundQuit = 16 * 1024;  // bytes a second: the quit and the restart land mid-transfer
constexpr qint64 kGrownBeforeQuit = 32 * 1024;

std::shared_ptr<LocalAppInfo> queuedApp(const QString& name) {
    for (const auto& item : TDownloadQueue::sharedQueue().downloadingItems()) {
        auto app = std::dynamic_pointer_cast<LocalAppInfo>(item);
        if (app && app->name == name) return app;
    }
    return nullptr;
}

// Quit with one download running and one the user paused; the next start is on mobile data with Wi-Fi only
// on (the default). The running one is held until Wi-Fi comes, then goes on by itself from the bytes on
// disk; the paused one stays paused and asks nothing.
TEST_F(CrashResumeJourney, QuitMidDownloadHeldOnMobileDataResumesOnWifiThePausedOneStays) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral(".ipa")},
                             {QStringLiteral("count"), 0},
                             {QStringLiteral("trickleBytesPerSec"), kTrickleAroundQuit}});
    ASSERT_TRUE(startClient(kLongWaitMs));
    ASSERT_TRUE(AppSetting::sharedSetting().getOnlyWifi()) << "Wi-Fi only is on by default";
    const QStringList names = queueSmallDownloads(2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto files = partialFiles();
            return files.size() == 2 && std::all_of(files.begin(), files.end(), [](const auto& f) {
                       return f.second >= kGrownBeforeQuit;
                   });
        },
        60000))
        << "the downloads do not grow";
    const std::shared_ptr<LocalAppInfo> running = queuedApp(names.at(0));
    const std::shared_ptr<LocalAppInfo> paused = queuedApp(names.at(1));
    ASSERT_TRUE(running && paused);

    // The user pauses the second one in the management tab.
    ASSERT_TRUE(tapTab(MasterViewController::kManagementTab));
    ASSERT_TRUE(waitForText(QStringLiteral("下载管理"), Match::Exact, kLongWaitMs)) << describeScreen().toStdString();
    ASSERT_TRUE(closeGuide());
    UIDownloadListCell* row = downloadRow(paused->bundleID);
    ASSERT_TRUE(row) << describeScreen().toStdString();
    ASSERT_TRUE(tapView(row->operatorButton));
    ASSERT_TRUE(waitUntil(
        [&] {
            UIDownloadListCell* r = downloadRow(paused->bundleID);
            return r && r->status->text() == QStringLiteral("已暂停");
        },
        kLongWaitMs))
        << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("one-paused")));
    quitClient();
    const std::map<QString, qint64> onDisk = bytesOnDisk();
    ASSERT_EQ(onDisk.size(), 2u);
    ASSERT_GT(onDisk.at(running->getSaveFileName()), 0);

    // ---- the next start, on mobile data
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    sim.clearLog();
    ASSERT_TRUE(startClient(kLongWaitMs));
    ASSERT_TRUE(tapTab(MasterViewController::kManagementTab));
    ASSERT_TRUE(waitForText(QStringLiteral("下载管理"), Match::Exact, kLongWaitMs)) << describeScreen().toStdString();
    EXPECT_EQ(TDownloadQueue::sharedQueue().currentDownloadingCount(), 0) << "a download runs on mobile data";
    EXPECT_TRUE(packageRequests(sim).isEmpty()) << "a package was asked for on mobile data";
    for (const auto& app : {running, paused}) {
        ASSERT_TRUE(waitUntil(
            [&] {
                UIDownloadListCell* r = downloadRow(app->bundleID);
                return r && r->status->text() == QStringLiteral("已暂停");
            },
            kLongWaitMs))
            << app->name.toStdString() << describeScreen().toStdString();
    }
    EXPECT_TRUE(seeStep(QStringLiteral("held-on-mobile-data")));

    // Wi-Fi comes (the window's network menu switches the same way): the held one asks from its bytes on
    // disk.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    const QString runningPath = QStringLiteral("/packages/%1").arg(running->ID);
    const auto asked = [&](const QString& path) { return journey::firstAskedFrom(sim, path); };
    ASSERT_TRUE(waitUntil([&] { return asked(runningPath).has_value(); }, kLongWaitMs))
        << "the held download does not go on when Wi-Fi comes";
    EXPECT_EQ(*asked(runningPath), onDisk.at(running->getSaveFileName()));
    ASSERT_TRUE(waitUntil(
        [&] {
            UIDownloadListCell* r = downloadRow(running->bundleID);
            return r && r->status->text() != QStringLiteral("已暂停");
        },
        kLongWaitMs))
        << describeScreen().toStdString();
    EXPECT_EQ(downloadRow(paused->bundleID)->status->text(), QStringLiteral("已暂停"));
    EXPECT_FALSE(asked(QStringLiteral("/packages/%1").arg(paused->ID))) << "the paused download went on";
    EXPECT_TRUE(seeStep(QStringLiteral("resumed-on-wifi")));
}

}  // namespace

namespace {

// Downloads the Wi-Fi-only rule holds on mobile data, beside one the user paused: the hold outlasts a quit
// and the settings switch applies the rule at once.
class HeldDownloadJourney : public CrashJourney {
protected:
    void SetUp() override {
        CrashJourney::SetUp();
        sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
        sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral(".ipa")},
                                 {QStringLiteral("count"), 0},
                                 {QStringLiteral("trickleBytesPerSec"), kTrickleAroundQuit}});
    }
    // Two small apps downloading (on Wi-Fi), the second paused by the user in the management tab; the
    // first and the second.
    std::pair<std::shared_ptr<LocalAppInfo>, std::shared_ptr<LocalAppInfo>> runOneAndPauseOne() {
        std::pair<std::shared_ptr<LocalAppInfo>, std::shared_ptr<LocalAppInfo>> out;
        [&] {
            const QStringList names = queueSmallDownloads(2);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(waitUntil([&] { return TDownloadQueue::sharedQueue().currentDownloadingCount() == 2; }, kLongWaitMs));
            out = {queuedApp(names.at(0)), queuedApp(names.at(1))};
            ASSERT_TRUE(out.first && out.second);
            openManagement();
            ASSERT_FALSE(HasFatalFailure());
            UIDownloadListCell* row = downloadRow(out.second->bundleID);
            ASSERT_TRUE(row) << describeScreen().toStdString();
            ASSERT_TRUE(tapView(row->operatorButton));
            ASSERT_TRUE(waitForRowStatus(out.second, QStringLiteral("已暂停"))) << describeScreen().toStdString();
        }();
        return out;
    }
    // The settings' 仅在WIFI环境下下载 switch, tapped from the home screen; the settings stay open.
    void tapWifiOnlySwitch() {
        ASSERT_TRUE(tapTab(MasterViewController::kHomeTab));
        if (findText(QStringLiteral("精选"))) ASSERT_TRUE(tapText(QStringLiteral("精选")));  // back from a full list
        // The home screen's own title: its settings button stands at the left of that bar.
        ASSERT_TRUE(waitForText(QStringLiteral("Yoquel游戏中心"), Match::Exact, kLongWaitMs)) << describeScreen().toStdString();
        waitForStill();
        ui::Button* settings = buttonIn(QRectF(0, 20, 100, 44));
        ASSERT_TRUE(settings) << describeScreen().toStdString();
        ASSERT_TRUE(tapView(settings));
        ui::Switch* wifiOnly = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (wifiOnly = wifiOnlySwitch()) != nullptr; }, kLongWaitMs))
            << describeScreen().toStdString();
        waitForStill();
        const bool wasOn = wifiOnly->isOn();
        ASSERT_TRUE(tapView(wifiOnly));
        ASSERT_TRUE(waitUntil([&] { return wifiOnlySwitch() && wifiOnlySwitch()->isOn() != wasOn; }, kLongWaitMs));
        EXPECT_EQ(AppSetting::sharedSetting().getOnlyWifi(), !wasOn);
    }
    void closeSettings() {
        ASSERT_TRUE(tapText(QStringLiteral("完成")));
        ASSERT_TRUE(waitUntil([&] { return !wifiOnlySwitch(); }, kLongWaitMs)) << describeScreen().toStdString();
    }
    ui::Switch* wifiOnlySwitch() const {
        for (ui::View* v : visibleViews()) {
            auto* toggle = qobject_cast<ui::Switch*>(v);
            if (toggle && toggle->tag() == SettingController::kSwitchTagBase + 5) return toggle;
        }
        return nullptr;
    }
};

// Held on mobile data at the quit: held again at a start on mobile data (nothing asked), quit again, and at
// the start on Wi-Fi it goes on by itself from its bytes on disk. The user's pause stays through all three.
TEST_F(HeldDownloadJourney, HeldAtTheQuitGoesOnByItselfAtALaterStartOnWifiThePausedOneStays) {
    ASSERT_TRUE(startClient(kLongWaitMs));
    ASSERT_TRUE(AppSetting::sharedSetting().getOnlyWifi()) << "Wi-Fi only is on by default";
    const auto [held, paused] = runOneAndPauseOne();
    ASSERT_FALSE(HasFatalFailure());
    // Mobile data (the window's network menu switches the same way): the rule holds the running one.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    ASSERT_TRUE(waitForRowStatus(held, QStringLiteral("已暂停"))) << describeScreen().toStdString();
    EXPECT_EQ(TDownloadQueue::sharedQueue().currentDownloadingCount(), 0);
    EXPECT_TRUE(seeStep(QStringLiteral("held-and-paused")));
    quitClient();
    const std::map<QString, qint64> onDisk = bytesOnDisk();
    ASSERT_EQ(onDisk.size(), 2u);
    ASSERT_GT(onDisk.at(held->getSaveFileName()), 0);

    // ---- a start on mobile data: both stay, nothing is asked
    sim.clearLog();
    ASSERT_TRUE(startClient(kLongWaitMs));
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& app : {held, paused})
        EXPECT_TRUE(waitForRowStatus(app, QStringLiteral("已暂停"))) << app->name.toStdString() << describeScreen().toStdString();
    EXPECT_TRUE(waitUntil([&] { return isHeld(held); }, kLongWaitMs)) << "the hold was taken for the user's pause";
    EXPECT_FALSE(isHeld(paused));
    EXPECT_TRUE(packageRequests(sim).isEmpty()) << "a package was asked for on mobile data";
    EXPECT_TRUE(seeStep(QStringLiteral("held-after-a-start-on-mobile-data")));
    quitClient();

    // ---- a start on Wi-Fi: the held one asks from its bytes on disk, the paused one nothing
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    sim.clearLog();
    ASSERT_TRUE(startClient(kLongWaitMs));
    const QString heldPath = QStringLiteral("/packages/%1").arg(held->ID);
    ASSERT_TRUE(waitUntil([&] { return journey::firstAskedFrom(sim, heldPath).has_value(); }, kLongWaitMs))
        << "the download held at the quit does not go on";
    EXPECT_EQ(*journey::firstAskedFrom(sim, heldPath), onDisk.at(held->getSaveFileName()));
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitForRowStatus(held, QStringLiteral("已暂停"), false)) << describeScreen().toStdString();
    EXPECT_TRUE(waitForRowStatus(paused, QStringLiteral("已暂停"))) << describeScreen().toStdString();
    EXPECT_FALSE(journey::firstAskedFrom(sim, QStringLiteral("/packages/%1").arg(paused->ID)))
        << "the paused download went on";
    EXPECT_TRUE(seeStep(QStringLiteral("going-on-after-a-start-on-wifi")));
}

// On mobile data with a download held: the settings' switch off lets it go on at once from its bytes on
// disk, a download added then runs beside it, and the switch on holds both again. The user's pause stays.
TEST_F(HeldDownloadJourney, TheWifiOnlySwitchReleasesTheHeldDownloadAtOnceAndHoldsRunningOnesAgain) {
    ASSERT_TRUE(startClient(kLongWaitMs));
    const auto [held, paused] = runOneAndPauseOne();
    ASSERT_FALSE(HasFatalFailure());
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    ASSERT_TRUE(waitForRowStatus(held, QStringLiteral("已暂停"))) << describeScreen().toStdString();
    ASSERT_EQ(TDownloadQueue::sharedQueue().currentDownloadingCount(), 0);
    TDownloadQueueItem::waitForStatusFiles();
    const std::map<QString, qint64> onDisk = bytesOnDisk();
    ASSERT_EQ(onDisk.count(held->getSaveFileName()), 1u) << "the held download left no partial file";
    ASSERT_GT(onDisk.at(held->getSaveFileName()), 0);
    sim.clearLog();

    tapWifiOnlySwitch();
    ASSERT_FALSE(HasFatalFailure());
    const QString heldPath = QStringLiteral("/packages/%1").arg(held->ID);
    ASSERT_TRUE(waitUntil([&] { return journey::firstAskedFrom(sim, heldPath).has_value(); }, kLongWaitMs))
        << "the held download does not go on when Wi-Fi only is turned off";
    EXPECT_EQ(*journey::firstAskedFrom(sim, heldPath), onDisk.at(held->getSaveFileName()));
    EXPECT_TRUE(seeStep(QStringLiteral("wifi-only-off")));
    closeSettings();
    ASSERT_FALSE(HasFatalFailure());

    // A download added now, on mobile data, runs beside the one that was held.
    std::shared_ptr<LocalAppInfo> added;
    [&] {
        ASSERT_TRUE(dragUntilWhollyShownAndTap(QStringLiteral("小编推荐"))) << describeScreen().toStdString();
        AppListCell* cell = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (ui::View* v : visibleViews()) {
                    auto* c = qobject_cast<AppListCell*>(v);
                    if (c && c->appInfoLite() && !queuedApp(c->appInfoLite()->name) &&
                        c->convertRectToView(c->bounds(), nullptr).bottom() <= window()->bounds().height() - 49)
                        cell = c;
                }
                return cell != nullptr;
            },
            kLongWaitMs))
            << describeScreen().toStdString();
        waitForStill();
        const QString name = cell->appInfoLite()->name;
        ASSERT_TRUE(tapView(cell->down));
        ASSERT_TRUE(waitUntil([&] { return (added = queuedApp(name)) != nullptr; }, kLongWaitMs));
    }();
    ASSERT_TRUE(added);
    ASSERT_TRUE(waitUntil([&] {
        return journey::firstAskedFrom(sim, QStringLiteral("/packages/%1").arg(added->ID)).has_value();
    }, kLongWaitMs)) << "the new download does not start";
    EXPECT_EQ(TDownloadQueue::sharedQueue().currentDownloadingCount(), 2);

    // Wi-Fi only on again, still on mobile data: both are held at once.
    tapWifiOnlySwitch();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TDownloadQueue::sharedQueue().currentDownloadingCount(), 0) << "a download runs on mobile data";
    EXPECT_TRUE(isHeld(held));
    EXPECT_TRUE(isHeld(added));
    closeSettings();
    ASSERT_FALSE(HasFatalFailure());
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& app : {held, added, paused})
        EXPECT_TRUE(waitForRowStatus(app, QStringLiteral("已暂停"))) << app->name.toStdString() << describeScreen().toStdString();
    EXPECT_FALSE(isHeld(paused));
    EXPECT_FALSE(journey::firstAskedFrom(sim, QStringLiteral("/packages/%1").arg(paused->ID)))
        << "the paused download went on";
    EXPECT_TRUE(seeStep(QStringLiteral("wifi-only-on-again")));
}

}  // namespace

namespace {

// A crash right after the user's last step: what the rows of the download and downloaded lists said then is
// what the next start shows, not what the last full save (a quit or the background) wrote before it.
//
// Each case runs its steps in a child of this program (CrashRowsJourneyChild), which prints CHILD-READY once
// the screen shows the step's result; the parent kills it at once, reads the stored row and starts the client
// on the same phone, on Wi-Fi.

constexpr const char* kCaseVariable = "YOQUEL_JOURNEY_CRASH_CASE";

// What the next start shows.
enum class Seen { StaysPaused, GoesOn, ReadsInstalled, ReadsNotInstalled };

struct RowCase {
    const char* name;
    Seen seen;
    // The row that says so right after the step, and what it says.
    const char* table;
    LocalAppInfo::Status stored;
    bool storedHeld;
};

const RowCase kRowCases[] = {
    // Running, paused by the user.
    {"Paused", Seen::StaysPaused, "DownloadingCache", LocalAppInfo::Status::DownloadPaused, false},
    // Paused by the user and saved so, resumed, then held by the rule on mobile data.
    {"Held", Seen::GoesOn, "DownloadingCache", LocalAppInfo::Status::DownloadPaused, true},
    // Held and saved so, resumed by the user on mobile data, then paused by the user.
    {"HeldResumedPaused", Seen::StaysPaused, "DownloadingCache", LocalAppInfo::Status::DownloadPaused, false},
    // Paused by the user and saved so, then resumed.
    {"Resumed", Seen::GoesOn, "DownloadingCache", LocalAppInfo::Status::Downloading, false},
    // Downloaded, and installed by itself.
    {"Finished", Seen::ReadsInstalled, "DownloadedCache", LocalAppInfo::Status::Installed, false},
    // Downloaded and installed, uninstalled in the app list, installed again from its downloaded row.
    {"Installed", Seen::ReadsInstalled, "DownloadedCache", LocalAppInfo::Status::Installed, false},
    // Downloaded and installed, then uninstalled in the app list.
    {"Uninstalled", Seen::ReadsNotInstalled, "DownloadedCache", LocalAppInfo::Status::NotInstalled, false},
};

bool isDownloadCase(const RowCase& c) { return std::string_view(c.table) == "DownloadingCache"; }

const RowCase* rowCase(const QString& name) {
    for (const RowCase& c : kRowCases) {
        if (name == QLatin1String(c.name)) return &c;
    }
    return nullptr;
}

// The stored row of a package: status and the held mark; absent when there is none.
std::optional<std::pair<int, bool>> storedRow(const char* table, const QString& bundleId) {
    try {
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
        const bool downloading = std::string_view(table) == "DownloadingCache";
        SQLite::Statement row(db, std::string("select status") + (downloading ? ", heldByRule" : "") + " from " +
                                      table + " where bundleID = ?");
        row.bind(1, bundleId.toStdString());
        if (!row.executeStep()) return std::nullopt;
        return std::pair<int, bool>{row.getColumn(0).getInt(), downloading && row.getColumn(1).getInt() != 0};
    } catch (const SQLite::Exception& e) {
        ADD_FAILURE() << "cannot read " << table << ": " << e.what();
        return std::nullopt;
    }
}

class CrashRowsJourney : public CrashJourney {
protected:
    // The full save the background makes, and back: the steps after it are the ones a crash would lose.
    void saveInTheBackground() {
        ui::Application::shared().enterBackground();
        ui::Application::shared().becomeActive();
    }
    void setNetwork(platform::NetworkStatus status) { platform::Reachability::shared().setOverride(status); }
    // Taps the download row's button (pause or resume) and waits until the row reads so.
    void tapDownloadRow(const std::shared_ptr<LocalAppInfo>& app, const QString& text, bool equal) {
        UIDownloadListCell* row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = downloadRow(app->bundleID)) != nullptr; }, kLongWaitMs))
            << describeScreen().toStdString();
        ASSERT_TRUE(tapView(row->operatorButton));
        ASSERT_TRUE(waitForRowStatus(app, text, equal)) << describeScreen().toStdString();
    }
    void pauseRow(const std::shared_ptr<LocalAppInfo>& app) {
        tapDownloadRow(app, QStringLiteral("已暂停"), true);
    }
    void resumeRow(const std::shared_ptr<LocalAppInfo>& app) {
        tapDownloadRow(app, QStringLiteral("已暂停"), false);
    }
    // The management tab's row of the downloaded package, once it reads text.
    ::testing::AssertionResult waitForDownloadedRow(const std::shared_ptr<LocalAppInfo>& app, const QString& text) {
        UIDownloadListCell* row = nullptr;
        const bool seen = waitUntil(
            [&] {
                for (ui::View* v : visibleViews()) {
                    auto* c = qobject_cast<UIDownloadListCell*>(v);
                    if (c && c->cellType() == UIDownloadListCell::Downloaded && c->bindApp() &&
                        c->bindApp()->bundleID == app->bundleID)
                        row = c;
                }
                return row && row->status->text() == text;
            },
            kLongWaitMs);
        if (seen) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the downloaded row of " << app->name.toStdString() << " reads \""
                                             << (row ? row->status->text().toStdString() : "(no row)") << "\", not \""
                                             << text.toStdString() << "\": " << describeScreen().toStdString();
    }
    // 应用列表 → the app's uninstall button → 卸载 in the sheet; waits until the device no longer has it.
    void uninstallInTheAppList(const std::shared_ptr<LocalAppInfo>& app) {
        ASSERT_TRUE(tapText(QStringLiteral("应用列表")));
        UILocalListCell* row = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                row = nullptr;
                for (ui::View* v : visibleViews()) {
                    auto* c = qobject_cast<UILocalListCell*>(v);
                    if (c && c->cellType() == UILocalListCell::Installed && c->bindApp() &&
                        c->bindApp()->bundleID == app->bundleID)
                        row = c;
                }
                return row != nullptr;
            },
            kLongWaitMs))
            << describeScreen().toStdString();
        waitForStill();
        ASSERT_TRUE(tapView(row->operatorButton));
        ASSERT_TRUE(waitForText(QStringLiteral("你真的要卸载\"%1\"吗?").arg(app->name), Match::Exact, kLongWaitMs))
            << describeScreen().toStdString();
        ASSERT_TRUE(tapText(QStringLiteral("卸载")));
        ASSERT_TRUE(waitUntil([&] { return !TApplicationManager::sharedManager().isAppInstalled(app); }, kLongWaitMs));
        ASSERT_TRUE(tapText(QStringLiteral("下载管理")));
    }

    // The case's steps, from the home tab on Wi-Fi; the app they worked on.
    std::shared_ptr<LocalAppInfo> doCase(const RowCase& c) {
        std::shared_ptr<LocalAppInfo> app;
        [&] {
            const QStringList names = queueSmallDownloads(1);
            ASSERT_FALSE(HasFatalFailure());
            // A small package may be downloaded already: then it is in the downloaded list.
            ASSERT_TRUE(waitUntil(
                [&] {
                    app = queuedApp(names.value(0));
                    for (const auto& listed : TLocalAppManager::sharedManager().downloadedApps()) {
                        if (!app && listed->name == names.value(0)) app = listed;
                    }
                    return app != nullptr;
                },
                kLongWaitMs));
            const QString name(QLatin1String(c.name));
            if (!isDownloadCase(c)) {
                // Downloaded before the tab opens: a tab with an empty download list shows no guide.
                ASSERT_TRUE(waitUntil([&] { return TLocalAppManager::sharedManager().isAppDownloaded(app); }, kLongWaitMs));
                openManagement();
                ASSERT_FALSE(HasFatalFailure());
                ASSERT_TRUE(waitForDownloadedRow(app, QStringLiteral("已安装")));
                if (name == QLatin1String("Finished")) return;
                uninstallInTheAppList(app);
                ASSERT_FALSE(HasFatalFailure());
                ASSERT_TRUE(waitForDownloadedRow(app, QStringLiteral("未安装")));
                if (name == QLatin1String("Uninstalled")) return;
                UIDownloadListCell* row = nullptr;
                for (ui::View* v : visibleViews()) {
                    auto* r = qobject_cast<UIDownloadListCell*>(v);
                    if (r && r->cellType() == UIDownloadListCell::Downloaded && r->bindApp() == app) row = r;
                }
                ASSERT_TRUE(row) << describeScreen().toStdString();
                ASSERT_TRUE(tapView(row->operatorButton));
                ASSERT_TRUE(waitForDownloadedRow(app, QStringLiteral("已安装")));
                return;
            }
            ASSERT_TRUE(waitUntil([] { return TDownloadQueue::sharedQueue().currentDownloadingCount() == 1; }, kLongWaitMs));
            openManagement();
            ASSERT_FALSE(HasFatalFailure());
            if (name == QLatin1String("Paused")) {
                pauseRow(app);
            } else if (name == QLatin1String("Held") || name == QLatin1String("Resumed")) {
                pauseRow(app);
                ASSERT_FALSE(HasFatalFailure());
                saveInTheBackground();
                resumeRow(app);
                ASSERT_FALSE(HasFatalFailure());
                ASSERT_TRUE(waitUntil([&] { return app->status == LocalAppInfo::Status::Downloading; }, kLongWaitMs));
                if (name == QLatin1String("Held")) {
                    setNetwork(platform::NetworkStatus::ReachableViaWWAN);
                    ASSERT_TRUE(waitForRowStatus(app, QStringLiteral("已暂停"))) << describeScreen().toStdString();
                    ASSERT_TRUE(waitUntil([&] { return isHeld(app); }, kLongWaitMs));
                }
            } else if (name == QLatin1String("HeldResumedPaused")) {
                setNetwork(platform::NetworkStatus::ReachableViaWWAN);
                ASSERT_TRUE(waitForRowStatus(app, QStringLiteral("已暂停"))) << describeScreen().toStdString();
                ASSERT_TRUE(waitUntil([&] { return isHeld(app); }, kLongWaitMs));
                saveInTheBackground();
                resumeRow(app);
                ASSERT_FALSE(HasFatalFailure());
                pauseRow(app);
                ASSERT_FALSE(HasFatalFailure());
                ASSERT_FALSE(isHeld(app));
            } else {
                FAIL() << "no steps for " << c.name;
            }
        }();
        return app;
    }
};

class CrashRowsJourneyChild : public CrashRowsJourney {};

// Run only as the child of the journey below: the case's steps, then it waits to be killed.
TEST_F(CrashRowsJourneyChild, DoesItsStepsAndWaitsToBeKilled) {
    const QString shared = qEnvironmentVariable(kHomeVariable);
    const QString portal = qEnvironmentVariable(kPortalVariable);
    const RowCase* c = rowCase(qEnvironmentVariable(kCaseVariable));
    if (shared.isEmpty() || portal.isEmpty() || !c) GTEST_SKIP() << "the crash rows journey runs this as its child";
    printf("CHILD-LEFTOVER %s\nCHILD-LEFTOVER %s\n", qPrintable(platform::sandbox::homePath()), qPrintable(home()));
    fflush(stdout);
    platform::sandbox::setHomePath(shared);
    qputenv("YOQUEL_API_HOST", portal.toUtf8());
    qputenv("YOQUEL_WEB_HOST", portal.toUtf8());
    setNetwork(platform::NetworkStatus::ReachableViaWiFi);

    ASSERT_TRUE(startClient(kLongWaitMs));
    const std::shared_ptr<LocalAppInfo> app = doCase(*c);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(seeStep(QStringLiteral("before-the-kill-%1").arg(QLatin1String(c->name))));
    // The rows' thread writes within milliseconds of the step; a kill inside that moment would lose the
    // write as a power cut between the tap and the disk would.
    LocalAppInfo::waitForRowWrites();
    printf("CHILD-APP %s\nCHILD-READY\n", qPrintable(app->bundleID));
    fflush(stdout);
    // Until the parent kills this process.
    waitUntil([] { return false; }, 10 * kLongWaitMs);
    FAIL() << "the parent did not kill this process";
}

class CrashRowsJourneyTest : public CrashRowsJourney, public ::testing::WithParamInterface<RowCase> {};

TEST_P(CrashRowsJourneyTest, AfterAKillRightAfterTheStepTheNextStartShowsWhatTheUserSaw) {
    const RowCase& c = GetParam();
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    // A download stays mid-transfer through its steps and the kill; an installation needs the whole package.
    if (isDownloadCase(c)) {
        sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral(".ipa")},
                                 {QStringLiteral("count"), 0},
                                 {QStringLiteral("trickleBytesPerSec"), kTrickleAroundQuit}});
    }

    QProcess child;
    QByteArray childOutput;
    ASSERT_TRUE(startChild(child, childOutput, "CrashRowsJourneyChild.DoesItsStepsAndWaitsToBeKilled",
                           {{QString::fromLatin1(kCaseVariable), QLatin1String(c.name)}}));
    const bool ready = waitUntil(
        [&] { return childOutput.contains("CHILD-READY") || child.state() != QProcess::Running; }, 5 * kLongWaitMs);
    killChild(child, ready && childOutput.contains("CHILD-READY"), childOutput);
    ASSERT_TRUE(childOutput.contains("CHILD-READY")) << "the child did not finish its steps:\n"
                                                     << childOutput.toStdString();
    static const QRegularExpression named(QStringLiteral("^CHILD-APP (.+)$"), QRegularExpression::MultilineOption);
    const QString bundleId = named.match(QString::fromLocal8Bit(childOutput)).captured(1).trimmed();
    ASSERT_FALSE(bundleId.isEmpty()) << childOutput.toStdString();

    // The row said so when the process died.
    const auto row = storedRow(c.table, bundleId);
    ASSERT_TRUE(row) << "no " << c.table << " row for " << bundleId.toStdString();
    EXPECT_EQ(LocalAppInfo::Status(row->first), c.stored) << c.table;
    EXPECT_EQ(row->second, c.storedHeld) << "the held mark";
    if (!isDownloadCase(c)) EXPECT_FALSE(storedRow("DownloadingCache", bundleId)) << "the download's row stays";
    const std::map<QString, qint64> onDisk = bytesOnDisk();

    // ---- the next start, on Wi-Fi
    sim.clearLog();
    setNetwork(platform::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(startClient(kLongWaitMs));
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    std::shared_ptr<LocalAppInfo> app;
    const auto listed = [&](const auto& records) {
        for (const auto& record : records) {
            auto a = std::dynamic_pointer_cast<LocalAppInfo>(record);
            if (a && a->bundleID == bundleId) app = a;
        }
        return app != nullptr;
    };
    if (isDownloadCase(c)) {
        ASSERT_TRUE(listed(TDownloadQueue::sharedQueue().downloadingItems())) << "the download is gone";
    } else {
        ASSERT_TRUE(listed(TLocalAppManager::sharedManager().downloadedApps())) << "the package is gone";
    }
    const QString path = QStringLiteral("/packages/%1").arg(app->ID);
    switch (c.seen) {
        case Seen::StaysPaused: {
            const auto transfer = TDownloadQueue::sharedQueue().queryDownloadingItem(app);
            ASSERT_TRUE(transfer);
            EXPECT_EQ(transfer->status(), TransferState::Paused) << "the user's pause was undone";
            EXPECT_FALSE(transfer->isHeld()) << "the user's pause came back as a hold";
            EXPECT_TRUE(waitForRowStatus(app, QStringLiteral("已暂停"))) << describeScreen().toStdString();
            EXPECT_FALSE(journey::firstAskedFrom(sim, path)) << "the paused download went on";
            break;
        }
        case Seen::GoesOn: {
            ASSERT_TRUE(waitUntil([&] { return journey::firstAskedFrom(sim, path).has_value(); }, kLongWaitMs))
                << "the download does not go on by itself";
            ASSERT_EQ(onDisk.count(app->getSaveFileName()), 1u);
            EXPECT_EQ(*journey::firstAskedFrom(sim, path), onDisk.at(app->getSaveFileName()));
            EXPECT_TRUE(waitForRowStatus(app, QStringLiteral("已暂停"), false)) << describeScreen().toStdString();
            break;
        }
        case Seen::ReadsInstalled:
            EXPECT_TRUE(waitForDownloadedRow(app, QStringLiteral("已安装")));
            break;
        case Seen::ReadsNotInstalled:
            EXPECT_TRUE(waitForDownloadedRow(app, QStringLiteral("未安装")));
            break;
    }
    EXPECT_TRUE(seeStep(QStringLiteral("after-the-restart")));
}

INSTANTIATE_TEST_SUITE_P(Steps, CrashRowsJourneyTest, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

}  // namespace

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

#include "App/AppDelegate.h"
#include "App/MasterViewController.h"
#include "Model/AppInfoLite.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Switch.h"
#include "Service/AppSetting.h"
#include "UI/List/AppListCell.h"
#include "UI/Manage/UIDownloadListCell.h"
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
    // From the home tab: the editors' picks, and the download buttons of two small apps; their names.
    QStringList queueTwoSmallDownloads() {
        QStringList names;
        [&] {
            ASSERT_TRUE(waitForText(QStringLiteral("新品推荐"))) << describeScreen().toStdString();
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
                    return small.size() >= 2;
                },
                20000))
                << describeScreen().toStdString();
            // The rows are tapped once the list has come to rest under them.
            waitForStill();
            for (int i = 0; i < 2; ++i) {
                const QString name = small.at(i)->appInfoLite()->name;
                ASSERT_TRUE(tapView(small.at(i)->down));
                EXPECT_TRUE(waitUntil(
                    [&] { return shelltest::toastShown(QStringLiteral("%1 已添加到下载队列...").arg(name)); },
                    5000));
                names << name;
            }
        }();
        return names;
    }
    // The management tab's guide, which its first appearance with downloads in the list shows, tapped away
    // once it has faded in.
    void closeGuide() {
        QPointer<HUDView> guide;
        ASSERT_TRUE(waitUntil(
            [&] { return (guide = findVisible<HUDView>()) && !ui::isAnimating(guide, true); }, 5000))
            << "no guide: " << describeScreen().toStdString();
        EXPECT_TRUE(tapView(guide));
        EXPECT_TRUE(waitUntil([&] { return !guide || !guide->window(); }, 5000)) << "the guide stays";
    }
    UIDownloadListCell* downloadRow(const QString& bundleId) const {
        return journey::downloadRow(visibleViews(), bundleId);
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

    ASSERT_TRUE(startClient());
    const QStringList queued = queueTwoSmallDownloads();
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHomeVariable), home());
    env.insert(QString::fromLatin1(kPortalVariable), sim.host());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray childOutput;
    QObject::connect(&child, &QProcess::readyRead, [&] { childOutput += child.readAll(); });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CrashResumeJourneyChild.StartsTwoDownloadsAndWaitsToBeKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));

    // Both partial files have grown.
    const bool grown = waitUntil([&] {
        const auto files = partialFiles();
        int big = 0;
        for (const auto& [name, size] : files) big += size >= kGrownBytes ? 1 : 0;
        return big == 2 || child.state() != QProcess::Running;
    }, 120000);
    // A child that has ended has no process id (0): kill(0) would take this test's whole process group
    // with it, and the children of 0 are the system's own.
    const qint64 childPid = child.state() == QProcess::Running ? child.processId() : 0;
    const QList<qint64> helpers = childPid > 0 ? childrenOf(childPid) : QList<qint64>();
    const std::map<QString, qint64> atKill = partialFiles();
    if (childPid > 0) ::kill(pid_t(childPid), SIGKILL);
    child.waitForFinished(10000);
    // What the child started (its own portal-sim, web helpers) goes with it.
    for (qint64 pid : helpers) {
        if (pid > 1) ::kill(pid_t(pid), SIGKILL);
    }
    static const QRegularExpression leftover(QStringLiteral("^CHILD-LEFTOVER (.+)$"), QRegularExpression::MultilineOption);
    for (auto it = leftover.globalMatch(QString::fromLocal8Bit(childOutput)); it.hasNext();) {
        const QString folder = it.next().captured(1).trimmed();
        if (folder.startsWith(QDir::tempPath() + QLatin1Char('/')) && folder != home()) QDir(folder).removeRecursively();
    }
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
    ASSERT_TRUE(startClient());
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
    ASSERT_TRUE(waitUntil([&] { return packageRequests(sim).size() >= 2; }, 20000))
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
    ASSERT_TRUE(waitForText(QStringLiteral("下载管理"))) << describeScreen().toStdString();
    ASSERT_NO_FATAL_FAILURE(closeGuide());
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
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(AppSetting::sharedSetting().getOnlyWifi()) << "Wi-Fi only is on by default";
    const QStringList names = queueTwoSmallDownloads();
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
    ASSERT_TRUE(waitForText(QStringLiteral("下载管理"))) << describeScreen().toStdString();
    ASSERT_NO_FATAL_FAILURE(closeGuide());
    UIDownloadListCell* row = downloadRow(paused->bundleID);
    ASSERT_TRUE(row) << describeScreen().toStdString();
    ASSERT_TRUE(tapView(row->operatorButton));
    ASSERT_TRUE(waitUntil(
        [&] {
            UIDownloadListCell* r = downloadRow(paused->bundleID);
            return r && r->status->text() == QStringLiteral("已暂停");
        },
        5000))
        << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("one-paused")));
    quitClient();
    const std::map<QString, qint64> onDisk = bytesOnDisk();
    ASSERT_EQ(onDisk.size(), 2u);
    ASSERT_GT(onDisk.at(running->getSaveFileName()), 0);

    // ---- the next start, on mobile data
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    sim.clearLog();
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(tapTab(MasterViewController::kManagementTab));
    ASSERT_TRUE(waitForText(QStringLiteral("下载管理"))) << describeScreen().toStdString();
    EXPECT_EQ(TDownloadQueue::sharedQueue().currentDownloadingCount(), 0) << "a download runs on mobile data";
    EXPECT_TRUE(packageRequests(sim).isEmpty()) << "a package was asked for on mobile data";
    for (const auto& app : {running, paused}) {
        ASSERT_TRUE(waitUntil(
            [&] {
                UIDownloadListCell* r = downloadRow(app->bundleID);
                return r && r->status->text() == QStringLiteral("已暂停");
            },
            5000))
            << app->name.toStdString() << describeScreen().toStdString();
    }
    EXPECT_TRUE(seeStep(QStringLiteral("held-on-mobile-data")));

    // Wi-Fi comes (the window's network menu switches the same way): the held one asks from its bytes on
    // disk.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    const QString runningPath = QStringLiteral("/packages/%1").arg(running->ID);
    const auto asked = [&](const QString& path) { return journey::firstAskedFrom(sim, path); };
    ASSERT_TRUE(waitUntil([&] { return asked(runningPath).has_value(); }, 20000))
        << "the held download does not go on when Wi-Fi comes";
    EXPECT_EQ(*asked(runningPath), onDisk.at(running->getSaveFileName()));
    ASSERT_TRUE(waitUntil(
        [&] {
            UIDownloadListCell* r = downloadRow(running->bundleID);
            return r && r->status->text() != QStringLiteral("已暂停");
        },
        5000))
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
            const QStringList names = queueTwoSmallDownloads();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(waitUntil([&] { return TDownloadQueue::sharedQueue().currentDownloadingCount() == 2; }, 20000));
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
    void openManagement() {
        ASSERT_TRUE(tapTab(MasterViewController::kManagementTab));
        ASSERT_TRUE(waitForText(QStringLiteral("下载管理"))) << describeScreen().toStdString();
        waitForStill();
        // Only the tab's first appearance shows the guide; the sandbox remembers it across restarts.
        if (guideClosed_) return;
        closeGuide();
        guideClosed_ = true;
    }
    bool waitForRowStatus(const std::shared_ptr<LocalAppInfo>& app, const QString& text, bool equal = true) {
        return waitUntil(
            [&] {
                UIDownloadListCell* r = downloadRow(app->bundleID);
                return r && !r->status->text().isEmpty() && (r->status->text() == text) == equal;
            },
            10000);
    }
    static bool isHeld(const std::shared_ptr<LocalAppInfo>& app) {
        const auto transfer = TDownloadQueue::sharedQueue().queryDownloadingItem(app);
        return transfer && transfer->isHeld();
    }
    // The settings' 仅在WIFI环境下下载 switch, tapped from the home screen; the settings stay open.
    void tapWifiOnlySwitch() {
        ASSERT_TRUE(tapTab(MasterViewController::kHomeTab));
        if (findText(QStringLiteral("精选"))) ASSERT_TRUE(tapText(QStringLiteral("精选")));  // back from a full list
        // The home screen's own title: its settings button stands at the left of that bar.
        ASSERT_TRUE(waitForText(QStringLiteral("Yoquel游戏中心"))) << describeScreen().toStdString();
        waitForStill();
        ui::Button* settings = buttonIn(QRectF(0, 20, 100, 44));
        ASSERT_TRUE(settings) << describeScreen().toStdString();
        ASSERT_TRUE(tapView(settings));
        ui::Switch* wifiOnly = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (wifiOnly = wifiOnlySwitch()) != nullptr; }, 10000))
            << describeScreen().toStdString();
        waitForStill();
        const bool wasOn = wifiOnly->isOn();
        ASSERT_TRUE(tapView(wifiOnly));
        ASSERT_TRUE(waitUntil([&] { return wifiOnlySwitch() && wifiOnlySwitch()->isOn() != wasOn; }, 5000));
        EXPECT_EQ(AppSetting::sharedSetting().getOnlyWifi(), !wasOn);
    }
    void closeSettings() {
        ASSERT_TRUE(tapText(QStringLiteral("完成")));
        ASSERT_TRUE(waitUntil([&] { return !wifiOnlySwitch(); }, 5000)) << describeScreen().toStdString();
    }
    ui::Switch* wifiOnlySwitch() const {
        for (ui::View* v : visibleViews()) {
            auto* toggle = qobject_cast<ui::Switch*>(v);
            if (toggle && toggle->tag() == SettingController::kSwitchTagBase + 5) return toggle;
        }
        return nullptr;
    }

private:
    bool guideClosed_ = false;
};

// Held on mobile data at the quit: held again at a start on mobile data (nothing asked), quit again, and at
// the start on Wi-Fi it goes on by itself from its bytes on disk. The user's pause stays through all three.
TEST_F(HeldDownloadJourney, HeldAtTheQuitGoesOnByItselfAtALaterStartOnWifiThePausedOneStays) {
    ASSERT_TRUE(startClient());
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
    ASSERT_TRUE(startClient());
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& app : {held, paused})
        EXPECT_TRUE(waitForRowStatus(app, QStringLiteral("已暂停"))) << app->name.toStdString() << describeScreen().toStdString();
    EXPECT_TRUE(waitUntil([&] { return isHeld(held); }, 5000)) << "the hold was taken for the user's pause";
    EXPECT_FALSE(isHeld(paused));
    EXPECT_TRUE(packageRequests(sim).isEmpty()) << "a package was asked for on mobile data";
    EXPECT_TRUE(seeStep(QStringLiteral("held-after-a-start-on-mobile-data")));
    quitClient();

    // ---- a start on Wi-Fi: the held one asks from its bytes on disk, the paused one nothing
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    sim.clearLog();
    ASSERT_TRUE(startClient());
    const QString heldPath = QStringLiteral("/packages/%1").arg(held->ID);
    ASSERT_TRUE(waitUntil([&] { return journey::firstAskedFrom(sim, heldPath).has_value(); }, 20000))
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
    ASSERT_TRUE(startClient());
    const auto [held, paused] = runOneAndPauseOne();
    ASSERT_FALSE(HasFatalFailure());
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    ASSERT_TRUE(waitForRowStatus(held, QStringLiteral("已暂停"))) << describeScreen().toStdString();
    ASSERT_EQ(TDownloadQueue::sharedQueue().currentDownloadingCount(), 0);
    TDownloadQueueItem::waitForStatusFiles();
    const std::map<QString, qint64> onDisk = bytesOnDisk();
    sim.clearLog();

    tapWifiOnlySwitch();
    ASSERT_FALSE(HasFatalFailure());
    const QString heldPath = QStringLiteral("/packages/%1").arg(held->ID);
    ASSERT_TRUE(waitUntil([&] { return journey::firstAskedFrom(sim, heldPath).has_value(); }, 20000))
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
            20000))
            << describeScreen().toStdString();
        waitForStill();
        const QString name = cell->appInfoLite()->name;
        ASSERT_TRUE(tapView(cell->down));
        ASSERT_TRUE(waitUntil([&] { return (added = queuedApp(name)) != nullptr; }, 5000));
    }();
    ASSERT_TRUE(added);
    ASSERT_TRUE(waitUntil([&] {
        return journey::firstAskedFrom(sim, QStringLiteral("/packages/%1").arg(added->ID)).has_value();
    }, 20000)) << "the new download does not start";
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

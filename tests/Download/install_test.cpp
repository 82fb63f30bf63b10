// The install and uninstall queues end to end, against the stand-in installation service.
#include <gtest/gtest.h>
#include <QFileInfo>

#include <chrono>
#include <functional>
#include <thread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "Download/InstallOperation.h"
#include "Download/UninstallOperation.h"
#include "Download/inst_InstallFixture.h"
#include "Service/AppGlobal.h"
#include "Service/AppSetting.h"
#include "Service/ServiceHooks.h"
#include "Service/SharedFunctions.h"

namespace {

using namespace insttest;
namespace control = platform::services::standin_control;

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int downloadedRows(const QString& bundleId) {
    LocalAppInfo::waitForRowWrites();
    SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "select count(*) from DownloadedCache where bundleID=?");
    q.bind(1, bundleId.toStdString());
    q.executeStep();
    return q.getColumn(0).getInt();
}

// The stored status of the app's one DownloadedCache row (-1 without one).
int downloadedStatus(const QString& bundleId) {
    LocalAppInfo::waitForRowWrites();
    SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "select status from DownloadedCache where bundleID=?");
    q.bind(1, bundleId.toStdString());
    return q.executeStep() ? q.getColumn(0).getInt() : -1;
}

const char* kHero = "com.example.hero";

class InstallFlowTest : public InstallTest {
protected:
    TLocalAppManager& store() { return TLocalAppManager::sharedManager(); }
    TApplicationManager& apps() { return TApplicationManager::sharedManager(); }

    // Holds the main thread, its event loop not turning, until the queue's operation of app has started
    // on the queue's thread.
    template <class Op>
    static bool waitUntilStarted(platform::SerialQueue& queue, const std::shared_ptr<LocalAppInfo>& app) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& op : queue.operations()) {
                const auto typed = std::dynamic_pointer_cast<Op>(op);
                if (typed && typed->appInfo() == app && typed->hasStarted()) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Installs through the queue and waits for the end.
    LocalAppInfo::Status installAndWait(const std::shared_ptr<LocalAppInfo>& app) {
        FlowRecorder flow(app);
        store().installApp(app);
        EXPECT_TRUE(flow.waitFor(TLocalAppManager::kInstallCompleteNotification));
        return app->status;
    }
};

TEST_F(InstallFlowTest, InstallsAPackageWithSaveDataIntoTheDeviceTree) {
    ASSERT_TRUE(waitForScan(apps(), false));
    const QString hero = QString::fromLatin1(kHero);
    auto app = downloaded(hero, appEntries({hero, QStringLiteral("1.0"), QStringLiteral("英雄")}) +
                                    saveDataEntries() +
                                    std::vector<ZipEntry>{
                                        {"Container/../escape.txt", "x"},
                                        {"Container//Documents/empty.txt", "x"},
                                        {"Container/Documents/link", "/etc/passwd", true},
                                        {"Container/Documents/huge.bin", "tiny", false, 3ull << 30},
                                    });
    store().saveDownloadedApp(app, false, true);

    FlowRecorder flow(app);
    store().installApp(app);
    // Started on its thread but not yet announced on this one: the record still reads waiting, as the one
    // notification seen here says, and a cancel no longer takes it.
    ASSERT_TRUE(waitUntilStarted<InstallOperation>(store().installQueue(), app));
    EXPECT_EQ(app->status, LocalAppInfo::Status::WaitingInstall);
    EXPECT_EQ(flow.events.size(), 1u);
    EXPECT_FALSE(store().cancelInstallApp(app));
    ASSERT_TRUE(flow.waitFor(TLocalAppManager::kInstallCompleteNotification));

    // The three notifications, each with the record's status of that moment.
    ASSERT_EQ(flow.events.size(), 3u);
    EXPECT_EQ(flow.events[0].name, QLatin1String(TLocalAppManager::kInstallStatusChangedNotification));
    EXPECT_EQ(flow.events[0].object, QStringLiteral("record"));
    EXPECT_EQ(flow.events[0].status, LocalAppInfo::Status::WaitingInstall);
    EXPECT_EQ(flow.events[1].name, QLatin1String(TLocalAppManager::kInstallStatusChangedNotification));
    EXPECT_EQ(flow.events[1].object, QString());
    EXPECT_EQ(flow.events[1].status, LocalAppInfo::Status::Installing);
    EXPECT_EQ(flow.events[2].name, QLatin1String(TLocalAppManager::kInstallCompleteNotification));
    EXPECT_EQ(flow.events[2].object, hero);
    EXPECT_EQ(flow.events[2].status, LocalAppInfo::Status::Installed);

    const QString container = containerOf(hero);
    ASSERT_FALSE(container.isEmpty());
    EXPECT_TRUE(QFileInfo(container + QStringLiteral("/Game.app/Info.plist")).isFile());
    EXPECT_EQ(contents(container + QStringLiteral("/Documents/save.dat")), QByteArray("level=7"));
    EXPECT_EQ(contents(container + QStringLiteral("/Library/Preferences/prefs.plist")),
              QByteArray("<plist/>"));
    EXPECT_TRUE(QFileInfo(container + QStringLiteral("/tmp")).isDir());
    EXPECT_FALSE(QFileInfo::exists(deviceRoot() + QStringLiteral("/escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(container + QStringLiteral("/Documents/empty.txt")));
    EXPECT_FALSE(QFileInfo(container + QStringLiteral("/Documents/link")).exists());
    EXPECT_FALSE(QFileInfo::exists(container + QStringLiteral("/Documents/huge.bin")));

    // The download stays, the install copy does not.
    EXPECT_TRUE(QFileInfo::exists(packagePath(app)));
    EXPECT_FALSE(QFileInfo::exists(packagePath(app) + QStringLiteral(".temp.ipa")));

    // The installed list holds the new app with its catalogue identity.
    const auto installed = apps().installedApps();
    ASSERT_TRUE(installed);
    ASSERT_EQ(installed->size(), 1);
    const auto& entry = installed->first();
    EXPECT_EQ(entry->bundleID, hero);
    EXPECT_EQ(entry->name, QStringLiteral("英雄"));
    EXPECT_EQ(entry->ID, 42);
    EXPECT_EQ(entry->ipaUrl, app->ipaUrl);
    EXPECT_FALSE(entry->icon.isNull());
    EXPECT_EQ(entry->appPathOnDevice, container + QStringLiteral("/Game.app"));
    EXPECT_TRUE(apps().isAppInstalled(app));
}

TEST_F(InstallFlowTest, DeleteAfterInstallSetting) {
    struct Case {
        const char* what;
        bool setting;
        bool saveData;
        bool fail;
        LocalAppInfo::Status status;
        bool packageStays;
    };
    const Case cases[] = {
        {"setting off", false, false, false, LocalAppInfo::Status::Installed, true},
        {"setting on", true, false, false, LocalAppInfo::Status::InstalledPackageDeleted, false},
        // Save data keeps its package, so the status must not claim it was deleted.
        {"setting on, save data", true, true, false, LocalAppInfo::Status::Installed, true},
        // A failed installation never costs the download.
        {"setting on, failure", true, false, true, LocalAppInfo::Status::Failed, true},
        {"setting off, failure", false, false, true, LocalAppInfo::Status::Failed, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSetting::sharedSetting().setDeletePackageAfterInstall(c.setting);
        control::setFailure("install", c.fail ? 6 : 0);
        const QString id = QStringLiteral("com.example.del%1").arg(++n);
        auto entries = appEntries({id});
        if (c.saveData) entries = entries + saveDataEntries();
        auto app = downloaded(id, entries, QStringLiteral("1.0"), 100 + n);
        EXPECT_EQ(installAndWait(app), c.status);
        EXPECT_EQ(QFileInfo::exists(packagePath(app)), c.packageStays);
        EXPECT_FALSE(QFileInfo::exists(packagePath(app) + QStringLiteral(".temp.ipa")));
        EXPECT_EQ(containerOf(id).isEmpty(), c.fail);
    }
}

TEST_F(InstallFlowTest, AStaleInstallCopyDoesNotBreakTheNextInstallation) {
    const QString hero = QString::fromLatin1(kHero);
    auto app = downloaded(hero, appEntries({hero}));
    QFile stale(packagePath(app) + QStringLiteral(".temp.ipa"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("left by a crash");
    stale.close();
    EXPECT_EQ(installAndWait(app), LocalAppInfo::Status::Installed);
    EXPECT_FALSE(QFileInfo::exists(stale.fileName()));
}

// A process killed during an installation leaves the copy it handed the service and the service's staging
// folder, each as large as the package. Both go when the client starts again: the copy when the
// downloaded list is loaded, the staging folder when the service first looks at its tree. Neither leaves a
// half installed app in the list.
TEST_F(InstallFlowTest, LeftoversOfAKilledInstallationAreSweptAtStart) {
    const QString hero = QString::fromLatin1(kHero);
    auto app = downloaded(hero, appEntries({hero}));
    app->saveDownloadedState();
    const QString copy = packagePath(app) + QStringLiteral(".temp.ipa");
    ASSERT_TRUE(QFile::copy(packagePath(app), copy));
    const QString staging = deviceRoot() + QStringLiteral("/.staging-0B7C6F1E-killed");
    ASSERT_TRUE(QDir().mkpath(staging + QStringLiteral("/Game.app")));
    ASSERT_TRUE(writeZip(staging + QStringLiteral("/half.zip"), appEntries({hero})));
    {
        QFile plist(staging + QStringLiteral("/Game.app/Info.plist"));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write(platform::plist::toBinary(QVariantMap{{QStringLiteral("CFBundleIdentifier"), hero}}));
    }
    const QString kept = installOutside({QStringLiteral("com.example.kept")});

    store().loadApplicationState();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(packagePath(app))) << "the download itself stays";
    const auto installed = TApplicationManager::IPAInstalled(std::nullopt);
    ASSERT_TRUE(installed);
    QStringList ids;
    for (const auto& record : *installed) ids << record->bundleID;
    EXPECT_EQ(ids, QStringList{QStringLiteral("com.example.kept")});
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_TRUE(QFileInfo(kept).isDir());
}

TEST_F(InstallFlowTest, AMissingPackageOrServiceFails) {
    const QString hero = QString::fromLatin1(kHero);
    auto gone = downloaded(hero, appEntries({hero}));
    ASSERT_TRUE(QFile::remove(packagePath(gone)));
    EXPECT_EQ(installAndWait(gone), LocalAppInfo::Status::Failed);

    auto app =
        downloaded(QStringLiteral("com.example.nolib"), appEntries({QStringLiteral("com.example.nolib")}));
    qputenv("YOQUEL_INSTALLATION_LIBRARY", QFile::encodeName(home() + QStringLiteral("/missing.so")));
    EXPECT_EQ(installAndWait(app), LocalAppInfo::Status::Failed);
    EXPECT_FALSE(apps().uninstallApp(app));
    EXPECT_FALSE(apps().archiveApp(app->bundleID));
    EXPECT_FALSE(TApplicationManager::IPAInstalled(std::nullopt));
    EXPECT_TRUE(TApplicationManager::appLocalizedName(app->bundleID).isNull());
    EXPECT_TRUE(TApplicationManager::appIcon(app->bundleID).isNull());
    qunsetenv("YOQUEL_INSTALLATION_LIBRARY");
}

TEST_F(InstallFlowTest, InstallingTheSamePackageTwiceQueuesOnce) {
    control::hold("install", true);
    const QString hero = QString::fromLatin1(kHero);
    auto app = downloaded(hero, appEntries({hero}));
    auto twin = LocalAppInfo::init();  // another record of the same package
    twin->bundleID = hero;
    twin->version = app->version;
    int posted = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(TLocalAppManager::kInstallStatusChangedNotification),
        [&posted](const platform::Notification& n) { posted += n.hasObject() ? 1 : 0; });
    store().installApp(app);
    store().installApp(twin);
    EXPECT_EQ(store().installQueue().operationCount(), 1u);
    EXPECT_EQ(posted, 1);
    control::hold("install", false);
}

TEST_F(InstallFlowTest, CancellingWaitsAndRunsAsTheQueueStands) {
    control::hold("install", true);
    auto first = downloaded(QStringLiteral("com.example.one"),
                            appEntries({QStringLiteral("com.example.one")}), "1.0", 1);
    auto second = downloaded(QStringLiteral("com.example.two"),
                             appEntries({QStringLiteral("com.example.two")}), "1.0", 2);
    FlowRecorder flow(first);
    store().installApp(first);
    store().installApp(second);
    ASSERT_TRUE(testsupport::waitUntil([] { return control::callCount("install") == 1; }));

    EXPECT_EQ(store().queryInstallApp(first), TLocalAppManager::QueueState::Running);
    EXPECT_EQ(store().queryInstallApp(second), TLocalAppManager::QueueState::Waiting);
    EXPECT_EQ(store().countOfInstallOperation(), 2);
    EXPECT_FALSE(store().cancelInstallApp(first));
    EXPECT_EQ(first->status, LocalAppInfo::Status::Installing);
    EXPECT_TRUE(store().cancelInstallApp(second));
    EXPECT_EQ(second->status, LocalAppInfo::Status::None);
    EXPECT_EQ(store().queryInstallApp(second), TLocalAppManager::QueueState::NotQueued);
    EXPECT_EQ(store().countOfInstallOperation(), 1);

    control::hold("install", false);
    ASSERT_TRUE(flow.waitFor(TLocalAppManager::kInstallCompleteNotification));
    EXPECT_EQ(first->status, LocalAppInfo::Status::Installed);
    EXPECT_TRUE(testsupport::waitUntil([&] { return store().installQueue().operationCount() == 0; }));
    EXPECT_EQ(control::callCount("install"), 1);
    EXPECT_EQ(second->status, LocalAppInfo::Status::None);
}

TEST_F(InstallFlowTest, UninstallIsRefusedWhileAnInstallOfTheAppIsQueued) {
    ASSERT_TRUE(waitForScan(apps(), false));
    control::hold("install", true);
    const QString hero = QString::fromLatin1(kHero);
    auto app = downloaded(hero, appEntries({hero}));
    FlowRecorder flow(app);
    store().installApp(app);
    ASSERT_TRUE(testsupport::waitUntil([] { return control::callCount("install") == 1; }));

    // Another version of the same app counts too.
    auto other = LocalAppInfo::init();
    other->bundleID = hero;
    other->version = QStringLiteral("9.9");
    store().uninstallApp(other);
    store().uninstallApp(app);
    EXPECT_EQ(store().uninstallQueue().operationCount(), 0u);
    EXPECT_EQ(app->status, LocalAppInfo::Status::Installing);
    EXPECT_EQ(other->status, LocalAppInfo::Status::None);

    control::hold("install", false);
    ASSERT_TRUE(flow.waitFor(TLocalAppManager::kInstallCompleteNotification));
    ASSERT_TRUE(testsupport::waitUntil([&] { return store().installQueue().operationCount() == 0; }));
    const QString container = containerOf(hero);
    ASSERT_FALSE(container.isEmpty());
    ASSERT_EQ(apps().installedApps()->size(), 1);

    flow.events.clear();
    store().uninstallApp(app);
    ASSERT_TRUE(waitUntilStarted<UninstallOperation>(store().uninstallQueue(), app));
    EXPECT_EQ(app->status, LocalAppInfo::Status::WaitingUninstall);
    EXPECT_FALSE(store().cancelUnInstallApp(app));
    ASSERT_TRUE(flow.waitFor(TLocalAppManager::kUninstallCompleteNotification));
    ASSERT_EQ(flow.events.size(), 3u);
    EXPECT_EQ(flow.events[0].name, QLatin1String(TLocalAppManager::kUninstallStatusChangedNotification));
    EXPECT_EQ(flow.events[0].status, LocalAppInfo::Status::WaitingUninstall);
    EXPECT_EQ(flow.events[1].name, QLatin1String(TLocalAppManager::kUninstallStatusChangedNotification));
    EXPECT_EQ(flow.events[1].status, LocalAppInfo::Status::Uninstalling);
    EXPECT_EQ(flow.events[2].name, QLatin1String(TLocalAppManager::kUninstallCompleteNotification));
    EXPECT_EQ(flow.events[2].object, hero);
    EXPECT_EQ(flow.events[2].status, LocalAppInfo::Status::Uninstalled);
    EXPECT_FALSE(QFileInfo::exists(container));
    EXPECT_TRUE(apps().installedApps()->isEmpty());

    // Not installed any more: the service refuses and the record says so.
    flow.events.clear();
    store().uninstallApp(app);
    ASSERT_TRUE(flow.waitFor(TLocalAppManager::kUninstallCompleteNotification));
    EXPECT_EQ(app->status, LocalAppInfo::Status::UninstallFailed);
}

// The installed list holds its own record of the app; uninstalling through it must still stop the
// downloaded package's record from claiming the app is installed. The package and its row stay.
TEST_F(InstallFlowTest, UninstallingAnAppLeavesItsDownloadedPackageNotInstalled) {
    struct Case {
        const char* what;
        bool deleteAfterInstall;
        LocalAppInfo::Status installed;
    };
    const Case cases[] = {
        {"package kept", false, LocalAppInfo::Status::Installed},
        {"package deleted", true, LocalAppInfo::Status::InstalledPackageDeleted},
    };
    ASSERT_TRUE(waitForScan(apps(), false));
    const QString bystanderId = QStringLiteral("com.example.bystander");
    auto bystander = downloaded(bystanderId, appEntries({bystanderId}), QStringLiteral("1.0"), 7);
    store().saveDownloadedApp(bystander, false, true);
    ASSERT_EQ(installAndWait(bystander), LocalAppInfo::Status::Installed);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSetting::sharedSetting().setDeletePackageAfterInstall(c.deleteAfterInstall);
        const QString id = QStringLiteral("com.example.gone%1").arg(++n);
        auto app = downloaded(id, appEntries({id}), QStringLiteral("1.0"), 200 + n);
        store().saveDownloadedApp(app, false, true);
        ASSERT_EQ(installAndWait(app), c.installed);
        const bool packageThere = QFileInfo::exists(packagePath(app));
        EXPECT_EQ(packageThere, !c.deleteAfterInstall);
        ASSERT_TRUE(testsupport::waitUntil([&] { return apps().isAppInstalled(app); }));
        // Stored as installed, as entering the background stores it.
        store().saveApplicationState();
        ASSERT_EQ(downloadedStatus(id), int(c.installed));

        std::shared_ptr<LocalAppInfo> installed;
        const auto list = apps().installedApps();
        ASSERT_TRUE(list);
        for (const auto& record : *list) {
            if (record->bundleID == id) installed = record;
        }
        ASSERT_TRUE(installed);
        ASSERT_NE(installed, app);
        FlowRecorder flow(app);
        store().uninstallApp(installed);
        ASSERT_TRUE(flow.waitFor(TLocalAppManager::kUninstallCompleteNotification));
        EXPECT_EQ(installed->status, LocalAppInfo::Status::Uninstalled);
        // By the time the end is announced, the downloaded record has followed.
        ASSERT_FALSE(flow.events.empty());
        EXPECT_EQ(flow.events.back().status, LocalAppInfo::Status::NotInstalled);
        EXPECT_EQ(app->status, LocalAppInfo::Status::NotInstalled);
        EXPECT_EQ(app->getStatusDescription(), QStringLiteral("未安装"));
        EXPECT_TRUE(store().isAppDownloaded(app));
        EXPECT_EQ(QFileInfo::exists(packagePath(app)), packageThere);
        EXPECT_EQ(downloadedStatus(id), int(LocalAppInfo::Status::NotInstalled));
    }
    // Another app's package still reads as installed.
    EXPECT_EQ(bystander->status, LocalAppInfo::Status::Installed);
}

TEST_F(InstallFlowTest, InstallationAndUninstallationOfOneBundleNeverOverlap) {
    ASSERT_TRUE(waitForScan(apps(), false));
    const QString hero = QString::fromLatin1(kHero);
    auto app = downloaded(hero, appEntries({hero}));
    ASSERT_EQ(installAndWait(app), LocalAppInfo::Status::Installed);
    ASSERT_TRUE(testsupport::waitUntil([&] { return store().installQueue().operationCount() == 0; }));

    // The uninstallation (of the installed list's record, as the installed-app screen asks for it) is inside
    // the service when the reinstallation is queued.
    const auto installed = apps().installedApps();
    ASSERT_TRUE(installed && installed->size() == 1);
    control::hold("uninstall", true);
    FlowRecorder flow(app);
    store().uninstallApp(installed->first());
    ASSERT_TRUE(testsupport::waitUntil([] { return control::callCount("uninstall") == 1; }));
    store().installApp(app);
    testsupport::spinFor(150);
    EXPECT_EQ(control::callCount("install"), 1);

    control::hold("uninstall", false);
    ASSERT_TRUE(flow.waitFor(TLocalAppManager::kUninstallCompleteNotification));
    ASSERT_TRUE(flow.waitFor(TLocalAppManager::kInstallCompleteNotification));
    EXPECT_EQ(control::callCount("install"), 2);
    EXPECT_EQ(installed->first()->status, LocalAppInfo::Status::Uninstalled);
    EXPECT_EQ(app->status, LocalAppInfo::Status::Installed);
    EXPECT_FALSE(containerOf(hero).isEmpty());
}

TEST_F(InstallFlowTest, DeletingAPackageSparesAnInstallationThatHasStarted) {
    control::hold("install", true);
    auto running = downloaded(QStringLiteral("com.example.run"),
                              appEntries({QStringLiteral("com.example.run")}), "1.0", 1);
    auto waiting = downloaded(QStringLiteral("com.example.wait"),
                              appEntries({QStringLiteral("com.example.wait")}), "1.0", 2);
    auto idle = downloaded(QStringLiteral("com.example.idle"),
                           appEntries({QStringLiteral("com.example.idle")}), "1.0", 3);
    for (const auto& app : {running, waiting, idle}) store().saveDownloadedApp(app);
    FlowRecorder flow(running);
    store().installApp(running);
    store().installApp(waiting);
    ASSERT_TRUE(testsupport::waitUntil([] { return control::callCount("install") == 1; }));

    int removed = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(TLocalAppManager::kQueueRemovedNotification),
        [&removed](const platform::Notification&) { ++removed; });
    store().removeDownloadedApp(running);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(QFileInfo::exists(packagePath(running)));
    EXPECT_TRUE(store().isAppDownloaded(running));

    store().removeDownloadedApp(waiting);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(waiting->status, LocalAppInfo::Status::None);
    EXPECT_FALSE(QFileInfo::exists(packagePath(waiting)));
    EXPECT_EQ(downloadedRows(waiting->bundleID), 0);
    EXPECT_FALSE(store().isAppDownloaded(waiting));

    // Clearing everything: the list empties, the running installation keeps its package and row.
    QFile stray(platform::sandbox::documentsPath() + QStringLiteral("/stray.ipa"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    AppGlobal::clearCache();
    EXPECT_TRUE(store().downloadedApps().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(packagePath(running)));
    EXPECT_EQ(downloadedRows(running->bundleID), 1);
    EXPECT_FALSE(QFileInfo::exists(packagePath(idle)));
    EXPECT_EQ(downloadedRows(idle->bundleID), 0);
    EXPECT_FALSE(stray.exists());
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    store().clearDownloadedToNew();
    EXPECT_TRUE(QFileInfo::exists(packagePath(running)));
    EXPECT_TRUE(QFileInfo::exists(packagePath(running) + QStringLiteral(".temp.ipa")));
    EXPECT_FALSE(stray.exists());

    control::hold("install", false);
    ASSERT_TRUE(flow.waitFor(TLocalAppManager::kInstallCompleteNotification));
    EXPECT_EQ(running->status, LocalAppInfo::Status::Installed);

    // It comes back at the next launch.
    TLocalAppManager fresh;
    fresh.loadApplicationState();
    ASSERT_EQ(fresh.downloadedApps().size(), 1);
    EXPECT_EQ(fresh.downloadedApps().first()->bundleID, running->bundleID);
}

TEST_F(InstallFlowTest, LoadingListsEachPackageOnce) {
    auto app = downloaded(QString::fromLatin1(kHero), appEntries({QString::fromLatin1(kHero)}));
    app->saveDownloadedState();
    app->saveDownloadedState();
    int changed = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(TLocalAppManager::kQueueChangedNotification),
        [&changed](const platform::Notification&) { ++changed; });
    store().loadApplicationState();
    ASSERT_EQ(store().downloadedApps().size(), 1);
    EXPECT_EQ(changed, 1);
    const auto copy = LocalAppInfo::init();
    copy->bundleID = app->bundleID;
    copy->version = app->version;
    EXPECT_TRUE(store().isAppDownloaded(copy));
    store().saveDownloadedApp(copy);
    EXPECT_EQ(store().downloadedApps().size(), 1);
    EXPECT_EQ(changed, 1);
}

}  // namespace

namespace {

// An installation's outcome reaches the package's row when it happens: a crash before the next full save
// leaves the row as the user saw it.
TEST_F(InstallFlowTest, AnInstallationsOutcomeReachesThePackagesRowAtOnce) {
    struct Case {
        const char* what;
        bool deleteAfterInstall;
        bool packageGone;
        LocalAppInfo::Status outcome;
    };
    const Case cases[] = {
        {"installed", false, false, LocalAppInfo::Status::Installed},
        {"installed, package deleted", true, false, LocalAppInfo::Status::InstalledPackageDeleted},
        {"failed", false, true, LocalAppInfo::Status::Failed},
    };
    ASSERT_TRUE(waitForScan(apps(), false));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSetting::sharedSetting().setDeletePackageAfterInstall(c.deleteAfterInstall);
        const QString id = QStringLiteral("com.example.row%1").arg(++n);
        auto app = downloaded(id, appEntries({id}), QStringLiteral("1.0"), 300 + n);
        store().saveDownloadedApp(app, false, true);
        ASSERT_EQ(downloadedStatus(id), int(LocalAppInfo::Status::NotInstalled));
        if (c.packageGone) ASSERT_TRUE(QFile::remove(packagePath(app)));
        ASSERT_EQ(installAndWait(app), c.outcome);
        EXPECT_EQ(downloadedStatus(id), int(c.outcome));
    }
}

// A scan of the device puts the packages' rows right where a crash left them wrong: what the device holds
// at the package's version reads installed, what it does not reads not installed. A failed installation
// keeps telling so, and a package whose installation is under way is left alone.
TEST_F(InstallFlowTest, AScanOfTheDevicePutsThePackagesRowsRight) {
    using S = LocalAppInfo::Status;
    struct Case {
        const char* what;
        QString onDevice;  // the version the device holds; null: not installed
        QString version;   // the package's
        S stored;
        S expected;
    };
    const Case cases[] = {
        {"installed, read not installed", "1.3.1", "1.3.1", S::NotInstalled, S::Installed},
        {"installed, read waiting to install", "1.0", "1.0", S::WaitingInstall, S::Installed},
        {"installed, read installing", "1.0", "1.0", S::Installing, S::Installed},
        {"installed with the package deleted stays", "1.0", "1.0", S::InstalledPackageDeleted,
         S::InstalledPackageDeleted},
        {"installed at another version", "1.0", "2.0", S::Installed, S::NotInstalled},
        {"gone, read installed", QString(), "1.0", S::Installed, S::NotInstalled},
        {"gone, read installed with the package deleted", QString(), "1.0", S::InstalledPackageDeleted,
         S::NotInstalled},
        {"gone, read uninstalling", QString(), "1.0", S::Uninstalling, S::NotInstalled},
        {"gone, failed installation stays", QString(), "1.0", S::Failed, S::Failed},
        {"gone, not installed stays", QString(), "1.0", S::NotInstalled, S::NotInstalled},
    };
    std::vector<std::shared_ptr<LocalAppInfo>> records;
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("com.example.match%1").arg(++n);
        if (!c.onDevice.isNull()) ASSERT_FALSE(installOutside({id, c.onDevice}).isEmpty()) << c.what;
        auto app = downloaded(id, appEntries({id, c.version}), c.version, 400 + n);
        app->status = c.stored;
        store().saveDownloadedApp(app, false, true);
        records.push_back(app);
    }
    // One more, installed while a waiting installation of it is queued: the queue decides, not the scan.
    const QString queuedId = QStringLiteral("com.example.queued");
    ASSERT_FALSE(installOutside({queuedId}).isEmpty());
    auto queued = downloaded(queuedId, appEntries({queuedId}), QStringLiteral("1.0"), 499);
    store().saveDownloadedApp(queued, false, true);
    auto blocker = downloaded(QStringLiteral("com.example.blocker"), appEntries({QStringLiteral("com.example.blocker")}),
                              QStringLiteral("1.0"), 498);
    // The running installation holds the queue, so the queued one waits through the scan.
    const long installsBefore = control::callCount("install");
    control::hold("install", true);
    store().installApp(blocker);
    store().installApp(queued);
    ASSERT_TRUE(testsupport::waitUntil([&] { return control::callCount("install") > installsBefore; }));
    const bool scanned = waitForScan(apps(), true);
    const LocalAppInfo::Status queuedStatus = queued->status;
    const TLocalAppManager::QueueState queuedState = store().queryInstallApp(queued);
    control::hold("install", false);
    ASSERT_TRUE(scanned);
    ASSERT_EQ(queuedState, TLocalAppManager::QueueState::Waiting);
    EXPECT_EQ(queuedStatus, LocalAppInfo::Status::WaitingInstall) << "a queued installation was overtaken";
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(records[i]->status, cases[i].expected);
        EXPECT_EQ(downloadedStatus(records[i]->bundleID), int(cases[i].expected)) << "the row";
    }
}

// The packages' rows follow a scan only when the device answered it: a service that refuses the lookup or a
// store that cannot be read as a folder tells nothing of what is installed, while a store not made yet is a
// device without apps.
TEST_F(InstallFlowTest, AScanTheServiceDoesNotAnswerLeavesThePackagesRowsAsTheyAre) {
    using S = LocalAppInfo::Status;
    const QString kept = QStringLiteral("com.example.onDevice");
    const QString gone = QStringLiteral("com.example.removedOutside");
    ASSERT_FALSE(installOutside({kept}).isEmpty());
    auto onDevice = downloaded(kept, appEntries({kept}), QStringLiteral("1.0"), 401);
    auto removed = downloaded(gone, appEntries({gone}), QStringLiteral("1.0"), 402);

    const QString storePath = deviceRoot();
    const QString aside = storePath + QStringLiteral(".aside");
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> mend;
        bool answered;
    };
    const Case cases[] = {
        {"the service refuses the lookup", [] { control::setFailure("lookup", 1); },
         [] { control::setFailure("lookup", 0); }, false},
        {"a plain file where the apps are kept",
         [&] {
             ASSERT_TRUE(QDir().rename(storePath, aside));
             QFile file(storePath);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a folder");
         },
         [&] {
             ASSERT_TRUE(QFile::remove(storePath));
             ASSERT_TRUE(QDir().rename(aside, storePath));
         },
         false},
        {"no store made yet", [&] { ASSERT_TRUE(QDir().rename(storePath, aside)); },
         [&] { ASSERT_TRUE(QDir().rename(aside, storePath)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both rows read installed, as the last start left them.
        for (const auto& app : {onDevice, removed}) {
            app->status = S::Installed;
            if (!store().isAppDownloaded(app)) store().saveDownloadedApp(app, false, true);
            app->saveDownloadedState();
        }

        c.spoil();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitForScan(apps(), true));
        const S whileSpoilt = c.answered ? S::NotInstalled : S::Installed;
        for (const auto& app : {onDevice, removed}) {
            SCOPED_TRACE(app->bundleID.toStdString());
            EXPECT_EQ(app->status, whileSpoilt);
            EXPECT_EQ(downloadedStatus(app->bundleID), int(whileSpoilt)) << "the row";
        }
        c.mend();
        ASSERT_FALSE(HasFatalFailure());

        // The next scan that is answered tells them apart.
        ASSERT_TRUE(waitForScan(apps(), true));
        EXPECT_EQ(onDevice->status, S::Installed);
        EXPECT_EQ(removed->status, S::NotInstalled);
        EXPECT_EQ(downloadedStatus(gone), int(S::NotInstalled));
    }
}

}  // namespace

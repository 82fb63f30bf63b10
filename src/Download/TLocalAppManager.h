#pragma once

#include <QString>

#include <iosfwd>

#include <memory>
#include <mutex>
#include <utility>

#include "Platform/Core/NotificationCenter.h"

#include "Download/LocalAppInfo.h"
#include "Download/TApplicationManager.h"

namespace platform {
class SerialQueue;
}

// The downloaded-app store: the packages in the documents folder (kept in DownloadedCache), their
// deletion, and the install and uninstall queues that run one operation at a time each. The list is used
// on the main thread under downloadAppCacheLock(); queuing, querying and cancelling take the queue's lock.
class TLocalAppManager {
public:
    // Where an app stands in the install or the uninstall queue (the numbers are the queries' old answers).
    enum class QueueState : int {
        NotQueued = 0,
        Running = 1,
        Waiting = 2,
    };

    static constexpr const char* kQueueChangedNotification = "com.yoqnet.downloaded.QueueChanged";
    static constexpr const char* kQueueRemovedNotification = "com.yoqnet.downloaded.QueueRemoved";
    static constexpr const char* kCacheCleanedNotification = "com.yoqnet.files.CacheCleaned";
    static constexpr const char* kInstallStatusChangedNotification =
        "com.yoqnet.installProxy.installStatusChanged";
    static constexpr const char* kInstallCompleteNotification = "com.yoqnet.installProxy.installComplete";
    static constexpr const char* kUninstallStatusChangedNotification =
        "com.yoqnet.installProxy.uninstallStatusChanged";
    static constexpr const char* kUninstallCompleteNotification = "com.yoqnet.installProxy.uninstallComplete";

    // The store of the current sandbox home, made on first use (then it installs its service hook). Main
    // thread.
    static TLocalAppManager& sharedManager();
    // The cache clearing's emptying of the downloaded list.
    static void installServiceHooks();

    TLocalAppManager();
    ~TLocalAppManager();
    TLocalAppManager(const TLocalAppManager&) = delete;
    TLocalAppManager& operator=(const TLocalAppManager&) = delete;

    // ---- Downloaded list

    // The packages in order of addition (a copy of the list; the records are the shared ones).
    LocalAppList downloadedApps();
    bool isAppDownloaded(const std::shared_ptr<LocalAppInfo>& app);
    // Appends a package not listed yet; save writes its row, post announces kQueueChangedNotification.
    // False when it was listed already.
    bool saveDownloadedApp(const std::shared_ptr<LocalAppInfo>& app, bool postStatus, bool saveStatus);
    void saveDownloadedApp(const std::shared_ptr<LocalAppInfo>& app) { saveDownloadedApp(app, true, true); }
    // Deletes a package (file, row, list entry) unless it is being installed; a waiting installation of it
    // is cancelled.
    void removeDownloadedApp(const std::shared_ptr<LocalAppInfo>& app);
    // The app is gone from the device: its downloaded packages that read as installed read as downloaded
    // and not installed (status 10), in the list and in their rows. The packages stay. Main thread.
    void appUninstalled(const QString& bundleID);
    // An installation of a listed package ended (installed, installed with the package deleted, or failed):
    // its row is written at once. Main thread.
    void appInstallEnded(const std::shared_ptr<LocalAppInfo>& app);
    // The device's installed apps (bundle identifier and version) are known: a listed package that reads
    // not installed while the device holds its bundle at its version reads installed, and one that reads
    // installed while the device does not reads not installed. Packages with an installation or an
    // uninstallation under way are left alone. Changed rows are written at once. Main thread.
    void matchInstalledApps(const QList<std::pair<QString, QString>>& installed);
    void saveApplicationState();
    void loadApplicationState();
    void clearDownloadedCache();
    // Deletes every package that is not being installed and empties the list.
    void clearDownloadedApp();

    // ---- Install and uninstall queues

    void installApp(const std::shared_ptr<LocalAppInfo>& app) { installApp(app, true); }
    void installApp(const std::shared_ptr<LocalAppInfo>& app, bool postStatus);
    QueueState queryInstallApp(const std::shared_ptr<LocalAppInfo>& app);
    // NO only for an installation that has started.
    bool cancelInstallApp(const std::shared_ptr<LocalAppInfo>& app);
    int countOfInstallOperation();

    void uninstallApp(const std::shared_ptr<LocalAppInfo>& app) { uninstallApp(app, true); }
    // Refused (silently) while any operation of the install queue holds the same bundle.
    void uninstallApp(const std::shared_ptr<LocalAppInfo>& app, bool postStatus);
    QueueState queryUnInstallApp(const std::shared_ptr<LocalAppInfo>& app);
    bool cancelUnInstallApp(const std::shared_ptr<LocalAppInfo>& app);

    // ---- Maintenance

    static void clearCache();
    static void clearCacheBefore31() {}
    // Deletes the packages of the documents folder (but not one whose installation is queued or running)
    // and the partial downloads with their status files.
    void clearDownloadedToNew();
    // Every entry of the folder with that extension (every entry for a null one).
    static void deleteAllFileInDirectory(const QString& folder, const QString& extension);
    // Whether path is the package (or its install copy) of a queued or running installation.
    bool isPackageInUse(const QString& path);

    std::recursive_mutex& downloadAppCacheLock() { return listLock_; }
    platform::SerialQueue& installQueue();
    platform::SerialQueue& uninstallQueue();

private:
    std::shared_ptr<LocalAppInfo> findListed(const std::shared_ptr<LocalAppInfo>& app);
    // Deletes the install copies ("<package>.temp.ipa") that no queued or running installation uses.
    void removeInstallCopies();

    // Whether an installation or uninstallation of the bundle is queued or running.
    bool hasOperationFor(const QString& bundleID);

    std::recursive_mutex listLock_;
    LocalAppList downloadedAppCache_;
    std::recursive_mutex installQueueLock_;
    std::unique_ptr<platform::SerialQueue> installQueue_;
    std::recursive_mutex uninstallQueueLock_;
    std::unique_ptr<platform::SerialQueue> uninstallQueue_;
    // Each scan of the installed apps the service answered puts the listed packages right
    // (matchInstalledApps).
    platform::NotificationObserver scanObserver_;
};

// The enumerator's name; null for a value none names.
const char* toString(TLocalAppManager::QueueState state);
std::ostream& operator<<(std::ostream& os, TLocalAppManager::QueueState state);

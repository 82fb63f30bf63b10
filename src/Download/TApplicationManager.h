#pragma once

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Download/LocalAppInfo.h"

using LocalAppList = QList<std::shared_ptr<LocalAppInfo>>;

// The engine's door to the phone's installation and home-screen services: installs a downloaded package
// (and the save data it carries), uninstalls an app, keeps the list of installed user apps, checks the
// portal for their upgrades and keeps the search history.
//
// Threads: installApp and uninstallApp run on the install and uninstall queues' threads, each scan on a
// serial queue of its own, the rest on the main thread. The installed list is guarded by
// installedAppsLock(); the fields of a listed record change only on the main thread, under that lock; no
// lock of this class is held while waiting for the main thread. An installation and an uninstallation of
// the same bundle never run at the same time.
class TApplicationManager : public std::enable_shared_from_this<TApplicationManager> {
public:
    static constexpr const char* kAppRefreshCompletedNotification =
        "com.yoqnet.installProxy.appRefreshCompleted";
    static constexpr const char* kCheckAppUpgradeCompletedNotification =
        "com.yoqnet.installProxy.checkAppUpgradeCompleted";
    static constexpr const char* kCheckAppUpgradeFailedNotification =
        "com.yoqnet.installProxy.checkAppUpgradeFailed";
    static constexpr const char* kScanQueueLabel = "get_installed_applications_queue";
    static constexpr int kDefaultSettleDelayMs = 1000;

    // The object of kAppRefreshCompletedNotification. A scan the installation service gave no answer to
    // still ends (screens stop waiting), but says nothing of what the device holds.
    struct ScanOutcome {
        bool answered = false;
    };

    // The manager of the current sandbox home, made on first use (then it also installs its service hooks).
    // Any thread.
    static TApplicationManager& sharedManager();
    static std::shared_ptr<TApplicationManager> sharedInstance();
    // The badge setting's count of upgradable apps.
    static void installServiceHooks();

    TApplicationManager() = default;
    TApplicationManager(const TApplicationManager&) = delete;
    TApplicationManager& operator=(const TApplicationManager&) = delete;

    // ---- Installed apps

    // The installed list as it is now (a copy of the list; the records are the shared ones). Creates the
    // list when it did not exist and then scans; also scans when reScan. readStatus (may be null) becomes 1
    // when a scan was started, else 0. A scan ends with kAppRefreshCompletedNotification on the main thread,
    // its object a ScanOutcome.
    LocalAppList installedApplications(bool reScan, int* readStatus);
    // Absent until the first scan was asked for.
    std::optional<LocalAppList> installedApps() const;
    // Walking the records of the list takes this lock, as the engine's own threads do.
    std::recursive_mutex& installedAppsLock() const { return listLock_; }

    // One record per installed user app the installation service reports (all, or those of bundleIDs), with
    // the home screen's name and icon; absent when the service, its function or its answer is missing.
    static std::optional<LocalAppList> IPAInstalled(const std::optional<QStringList>& bundleIDs);
    static QString appLocalizedName(const QString& bundleId);
    // Null when the home screen has no icon for the app.
    static QImage appIcon(const QString& bundleId);

    // Installs the record's downloaded package; answers the record's next status: Installed,
    // InstalledPackageDeleted or Failed. Takes as long as the installation.
    LocalAppInfo::Status installApp(const std::shared_ptr<LocalAppInfo>& app);
    // Copies the package's save data into the installed app's data folder. The package's own Info.plist
    // must name bundleId. YES when done or when the app is not installed; NO when it cannot begin.
    static bool importDoc(const QString& packagePath, const QString& bundleId);
    bool uninstallApp(const std::shared_ptr<LocalAppInfo>& app);

    // Looks one app up and merges it into the list; app's catalogue identity (ID, package and icon
    // addresses) goes with it.
    void refreshInstalledApp(const QString& bundleId, const std::shared_ptr<LocalAppInfo>& app);
    void refreshInstalledApp(const QString& bundleId, const std::shared_ptr<LocalAppInfo>& app,
                             const LocalAppList& byApps);
    void updateInstalledApp(const QString& bundleId, std::int32_t appId, const QString& ipaUrl,
                            const QString& iconUrl);
    bool isAppInstalled(const std::shared_ptr<LocalAppInfo>& app) const;

    bool archiveApp(const QString& bundleId);
    bool restoreApp(const QString& bundleId) {
        (void)bundleId;
        return false;
    }
    bool removeArchive(const QString& bundleId) {
        (void)bundleId;
        return false;
    }
    bool launchApplication(const QString& bundleId) {
        (void)bundleId;
        return true;
    }

    // ---- Upgrades (main thread)

    // The installed records whose versionNew is greater than their version, in list order.
    LocalAppList appNeedUpgrade() const;
    // Asks the portal for newer versions of the installed apps (all, or those named), writes them into
    // the records and sets the icon badge. Returns at once.
    void checkAppUpgrade(const std::optional<QStringList>& bundleIDs);

    // ---- Search history (main thread)

    // Every row of SearchHistoryCache as {"code", "name", "type"}, oldest first; rows without a name are
    // left out.
    static QList<QVariantMap> searchArray();
    // Inserts the word, or moves it to the end with the new code and type. Control characters and line
    // breaks are left out of the word and the code (a picked suggestion is the portal's text); a word made
    // only of them, or longer than kMaxHistoryWordLength, is not kept.
    static void addSearchHistoryToArray(const QString& code, const QString& name, int type);
    // In UTF-16 units: well above the longest keyword the search field sends (25), far below what a
    // picked suggestion could bring, and still a few lines of a history row at most.
    static constexpr qsizetype kMaxHistoryWordLength = 64;
    static void removeSigleHistory(const QString& name);
    static void saveSearchHistory() {}

    // The pause after an installation before the new app is looked up, and after an uninstallation
    // (1000 ms). Tests and benchmarks shorten it.
    static void setSettleDelayMs(int ms);
    static int settleDelayMs();

private:
    // One app of a scan's answer; record is made (with name and icon) only for an app not listed when the
    // scan began.
    struct ScannedApp {
        QString bundleID;
        QString version;
        std::shared_ptr<LocalAppInfo> record;
        QString path;
        bool listable = true;  // neither this program nor an app without a name
    };

    void startScan();
    void scan();
    // Merges a scan's answer (one entry per identifier, by identifier) under the list lock: listed apps
    // take the found version or leave, new apps are appended in the answer's order.
    void mergeScan(std::vector<ScannedApp>& found);
    // Runs change on the main thread under the list lock, and waits for it. The screens read the listed
    // records on the main thread without the lock, so a listed record's fields change only there.
    void changeListedRecords(const std::function<void()>& change);

    mutable std::recursive_mutex listLock_;
    std::optional<LocalAppList> installedApps_;
};

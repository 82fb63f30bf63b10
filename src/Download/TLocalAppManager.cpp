/*
 * Keeps the list of downloaded packages and the install and uninstall queues of one sandbox-scoped
 * store. The list is guarded by listLock_ and each queue by a lock of its own. Queries read the
 * package's first live (not cancelled) operation and compare its record's status with that
 * operation's waiting and running steps. Scan notifications drive matchInstalledApps, which
 * corrects record statuses and stores them at once. Removing or clearing a package first cancels
 * its waiting installation, and a package file or its .temp.ipa copy that an installation uses
 * stays on disk.
 */
#include "Download/TLocalAppManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <any>
#include <ostream>
#include <vector>

#include "Download/InstallOperation.h"
#include "Download/UninstallOperation.h"
#include "Download/VersionCompare.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/SerialQueue.h"
#include "Service/AppDatabase.h"
#include "Service/SandboxScoped.h"
#include "Service/ServiceHooks.h"
#include "Service/SharedFunctions.h"

namespace {

Q_LOGGING_CATEGORY(lcStore, "yoquel.download.store")

// Never destroyed: the store lives for the process.
SandboxScoped<TLocalAppManager>& holder() {
    // Allocated on the heap and never deleted, so no destructor runs at process exit.
    static auto* h = new SandboxScoped<TLocalAppManager>;
    return *h;
}

// The payload is an empty std::any when the caller gives none.
void post(const char* name, std::any object = {}) {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), std::move(object));
}

// A snapshot of the queue's operations of type Op, picked by dynamic_pointer_cast. When the queue
// was never created the result is empty, so a query never creates a queue.
template <class Op>
std::vector<std::shared_ptr<Op>> operationsOf(const std::unique_ptr<platform::SerialQueue>& queue) {
    std::vector<std::shared_ptr<Op>> out;
    if (!queue) return out;
    for (const auto& op : queue->operations()) {
        if (auto typed = std::dynamic_pointer_cast<Op>(op)) out.push_back(std::move(typed));
    }
    return out;
}

// A null on either side never matches. Records match by isEqualTo, not by pointer.
bool samePackage(const std::shared_ptr<LocalAppInfo>& a, const std::shared_ptr<LocalAppInfo>& b) {
    return a && b && a->isEqualTo(b.get());
}

// Queries answer from the first live operation of the package: 2 waiting, 1 running, 0 otherwise.
template <class Op>
std::shared_ptr<Op> firstLive(const std::unique_ptr<platform::SerialQueue>& queue,
                              const std::shared_ptr<LocalAppInfo>& app) {
    for (const auto& op : operationsOf<Op>(queue)) {
        // Cancelled operations are skipped, so a cancelled one left in the queue does not hide a
        // live one queued after it for the same package.
        if (!op->isCancelled() && samePackage(op->appInfo(), app)) return op;
    }
    return nullptr;
}

// Where the package's first live operation stands, by its record's status: 2 waiting, 1 running, 0 otherwise.
template <class Op>
TLocalAppManager::QueueState stateIn(const std::unique_ptr<platform::SerialQueue>& queue,
                                     const std::shared_ptr<LocalAppInfo>& app) {
    const auto op = firstLive<Op>(queue, app);
    if (!op) return TLocalAppManager::QueueState::NotQueued;
    const auto record = op->appInfo();
    if (!record) return TLocalAppManager::QueueState::NotQueued;
    // Each operation type names its own waiting and running statuses. A record in any other status
    // counts as NotQueued even while its operation is still in the queue.
    if (record->status == op->steps().waiting) return TLocalAppManager::QueueState::Waiting;
    if (record->status == op->steps().running) return TLocalAppManager::QueueState::Running;
    return TLocalAppManager::QueueState::NotQueued;
}

// Cancels the package's waiting operation. False for one that runs; true when there is none.
template <class Op>
bool cancelIn(const std::unique_ptr<platform::SerialQueue>& queue, const std::shared_ptr<LocalAppInfo>& app) {
    // The state is read, then the queue is searched again for the operation to cancel, so the two
    // reads can see different queues.
    switch (stateIn<Op>(queue, app)) {
        case TLocalAppManager::QueueState::Waiting: {
            // It may have started (or ended) since the query; a started one runs on and stays.
            const auto op = firstLive<Op>(queue, app);
            // An operation that vanished between the two reads leaves nothing to cancel, which
            // counts as success.
            return op ? op->cancelIfWaiting() : true;
        }
        case TLocalAppManager::QueueState::Running:
            return false;
        case TLocalAppManager::QueueState::NotQueued:
            return true;
    }
    return true;
}

void removeFile(const QString& path) {
    // A null path means the record has no file name; removing a file that is not there only
    // returns false.
    if (!path.isNull()) QFile::remove(path);
}

}  // namespace

TLocalAppManager& TLocalAppManager::sharedManager() {
    // The hooks are installed inside the factory, so only when a store is actually made.
    return holder().get([] {
        installServiceHooks();
        return std::make_shared<TLocalAppManager>();
    });
}

void TLocalAppManager::installServiceHooks() {
    // The hooks reach the store through sharedManager() rather than a captured pointer.
    serviceHooks().clearDownloadedCache = [] { TLocalAppManager::sharedManager().clearDownloadedCache(); };
    serviceHooks().isPackageInUse = [](const QString& path) {
        return TLocalAppManager::sharedManager().isPackageInUse(path);
    };
}

TLocalAppManager::TLocalAppManager() {
    // The handler captures this; the observer token is kept in scanObserver_.
    scanObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(TApplicationManager::kAppRefreshCompletedNotification),
        [this](const platform::Notification& notification) {
            // A lookup without an answer leaves an empty or old list: it must not mark packages removed.
            const auto* outcome = notification.objectAs<TApplicationManager::ScanOutcome>();
            if (!outcome || !outcome->answered) return;
            // Posted on the main thread, where the installed records' fields change.
            TApplicationManager& apps = TApplicationManager::sharedManager();
            // The bundle IDs and versions are copied under the installed-apps lock, so the
            // matching runs after that lock is released.
            QList<std::pair<QString, QString>> installed;
            {
                std::lock_guard lock(apps.installedAppsLock());
                const std::optional<LocalAppList> list = apps.installedApps();
                // Without a list there is nothing to match against and no status changes.
                if (!list) return;
                for (const auto& app : *list) {
                    if (app) installed.append({app->bundleID, app->version});
                }
            }
            matchInstalledApps(installed);
        });
}

TLocalAppManager::~TLocalAppManager() {
    // A running operation posts to the main thread and waits for it; joining its queue here, on the main
    // thread, could wait for ever. Such a queue is left to finish on its own thread.
    for (std::unique_ptr<platform::SerialQueue>* queue : {&installQueue_, &uninstallQueue_}) {
        if (!*queue) continue;
        (*queue)->cancelAllOperations();
        // release() hands ownership away: the unique_ptr no longer destroys, and so never joins, a
        // queue that still has operations, and that queue object is never deleted.
        if ((*queue)->operationCount() > 0) (void)queue->release();
    }
}

// Created on first use under its lock; the reference stays valid while installQueue_ owns the
// queue.
platform::SerialQueue& TLocalAppManager::installQueue() {
    std::lock_guard lock(installQueueLock_);
    if (!installQueue_) installQueue_ = std::make_unique<platform::SerialQueue>(QStringLiteral("install"));
    return *installQueue_;
}

platform::SerialQueue& TLocalAppManager::uninstallQueue() {
    std::lock_guard lock(uninstallQueueLock_);
    if (!uninstallQueue_)
        uninstallQueue_ = std::make_unique<platform::SerialQueue>(QStringLiteral("uninstall"));
    return *uninstallQueue_;
}

// ---- Downloaded list

std::shared_ptr<LocalAppInfo> TLocalAppManager::findListed(const std::shared_ptr<LocalAppInfo>& app) {
    // Returns the listed record, which can be another object than app when the two only compare
    // equal.
    std::lock_guard lock(listLock_);
    for (const auto& listed : downloadedAppCache_) {
        if (samePackage(listed, app)) return listed;
    }
    return nullptr;
}

LocalAppList TLocalAppManager::downloadedApps() {
    std::lock_guard lock(listLock_);
    return downloadedAppCache_;
}

bool TLocalAppManager::isAppDownloaded(const std::shared_ptr<LocalAppInfo>& app) {
    return findListed(app) != nullptr;
}

bool TLocalAppManager::saveDownloadedApp(const std::shared_ptr<LocalAppInfo>& app, bool postStatus,
                                         bool saveStatus) {
    if (!app) return false;
    {
        std::lock_guard lock(listLock_);
        // A package already listed is neither added, saved nor announced, and the call returns
        // false.
        if (findListed(app)) return false;
        downloadedAppCache_.append(app);
    }
    // loadApplicationState passes false here, since its records were just read from the database.
    if (saveStatus) app->saveDownloadedState();
    if (postStatus) post(kQueueChangedNotification);
    return true;
}

void TLocalAppManager::removeDownloadedApp(const std::shared_ptr<LocalAppInfo>& app) {
    std::shared_ptr<LocalAppInfo> listed;
    {
        std::lock_guard lock(listLock_);
        listed = findListed(app);
        if (!listed) return;
        // A waiting installation is cancelled here; one that has started keeps its package.
        if (!cancelInstallApp(listed)) return;
        downloadedAppCache_.removeOne(listed);
    }
    // The file and the row are removed after the list lock is released.
    removeFile(listed->getLocalFilePath());
    listed->removeDownloadedState();
    post(kQueueRemovedNotification);
}

void TLocalAppManager::appUninstalled(const QString& bundleID) {
    YOQUEL_ASSERT_MAIN_THREAD();
    // An empty bundle ID would match every record that has none.
    if (bundleID.isEmpty()) return;
    LocalAppList changed;
    {
        std::lock_guard lock(listLock_);
        for (const auto& app : downloadedAppCache_) {
            const LocalAppInfo::Status status = app->status;
            if (app->bundleID != bundleID) continue;
            // Only records that read installed change; one waiting for or in an installation keeps
            // its status.
            if (status != LocalAppInfo::Status::Installed && status != LocalAppInfo::Status::InstalledPackageDeleted)
                continue;
            app->status = LocalAppInfo::Status::NotInstalled;
            changed.append(app);
        }
    }
    // Stored at once: a process killed before the next full save would bring back the old claim.
    for (const auto& app : changed) app->storeDownloadedState();
}

void TLocalAppManager::appInstallEnded(const std::shared_ptr<LocalAppInfo>& app) {
    YOQUEL_ASSERT_MAIN_THREAD();
    // Only the listed record itself carries the installation's outcome.
    if (!app || findListed(app) != app) return;
    app->storeDownloadedState();
}

bool TLocalAppManager::hasOperationFor(const QString& bundleID) {
    // Matches by bundle ID alone, so an operation for any version of the bundle counts.
    const auto live = [&bundleID](const auto& ops) {
        return std::any_of(ops.begin(), ops.end(), [&bundleID](const auto& op) {
            const auto record = op->appInfo();
            return !op->isCancelled() && record && record->bundleID == bundleID;
        });
    };
    {
        std::lock_guard lock(installQueueLock_);
        // The install lock is released before the uninstall lock is taken; the two are never held
        // together.
        if (live(operationsOf<InstallOperation>(installQueue_))) return true;
    }
    std::lock_guard lock(uninstallQueueLock_);
    return live(operationsOf<UninstallOperation>(uninstallQueue_));
}

void TLocalAppManager::matchInstalledApps(const QList<std::pair<QString, QString>>& installed) {
    YOQUEL_ASSERT_MAIN_THREAD();
    using Status = LocalAppInfo::Status;
    // On the device means the same bundle ID with a version that compareVersion finds equal (0).
    const auto onDevice = [&installed](const LocalAppInfo& app) {
        return std::any_of(installed.begin(), installed.end(), [&app](const auto& entry) {
            return entry.first == app.bundleID && compareVersion(entry.second, app.version) == 0;
        });
    };
    LocalAppList changed;
    {
        std::lock_guard lock(listLock_);
        for (const auto& app : downloadedAppCache_) {
            // A record with an operation in either queue is left for that operation to settle.
            if (app->bundleID.isEmpty() || hasOperationFor(app->bundleID)) continue;
            const Status status = app->status;
            const bool readsInstalled = status == Status::Installed || status == Status::InstalledPackageDeleted;
            Status next = status;
            if (onDevice(*app)) {
                // Also the steps of an installation or uninstallation a crash cut short.
                if (!readsInstalled) next = Status::Installed;
            } else if (readsInstalled || status == Status::WaitingInstall || status == Status::Installing ||
                       status == Status::WaitingUninstall || status == Status::Uninstalling ||
                       status == Status::UninstallFailed || status == Status::Uninstalled) {
                // A failed installation keeps telling so.
                next = Status::NotInstalled;
            }
            if (next == status) continue;
            app->status = next;
            changed.append(app);
        }
    }
    // Stored after the list lock is released; the queue notification is posted only when a status
    // changed.
    for (const auto& app : changed) app->storeDownloadedState();
    if (!changed.isEmpty()) post(kQueueChangedNotification);
}

void TLocalAppManager::saveApplicationState() {
    std::lock_guard lock(listLock_);
    for (const auto& app : downloadedAppCache_) app->saveDownloadedState();
}

void TLocalAppManager::loadApplicationState() {
    // Pending row writes finish first, so the read sees them.
    LocalAppInfo::waitForRowWrites();
    LocalAppList rows;
    try {
        // Any SQLite exception ends the read, but the rows read before it are still listed.
        const auto db = AppDatabase::connect(SQLite::OPEN_READONLY);
        SQLite::Statement select(*db, "select * from DownloadedCache");
        while (select.executeStep()) {
            // A row that initWithRow cannot turn into a record yields null and is skipped.
            if (auto app = LocalAppInfo::initWithRow(select)) rows.append(app);
        }
    } catch (const SQLite::Exception& e) {
        qCWarning(lcStore) << "cannot read the downloaded packages:" << e.what();
    }
    // Through the usual add, so a duplicate row is listed once.
    for (const auto& app : rows) saveDownloadedApp(app, false, false);
    // Leftover install copies are removed after the list is built, then one notification covers
    // the whole load.
    removeInstallCopies();
    post(kQueueChangedNotification);
}

void TLocalAppManager::removeInstallCopies() {
    // An installation killed with its process leaves the copy it handed the service (as large as the
    // package); no installation runs at launch, and one that does keeps its copy.
    const QDir documents(platform::sandbox::documentsPath());
    // Hidden files are included; only names ending in .temp.ipa in the documents folder match.
    const auto copies = documents.entryInfoList({QStringLiteral("*.temp.ipa")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& copy : copies) {
        if (!isPackageInUse(copy.absoluteFilePath())) QFile::remove(copy.absoluteFilePath());
    }
}

void TLocalAppManager::clearDownloadedCache() {
    // Posts the cache-cleaned notification after the queue-changed one that clearDownloadedApp
    // posts.
    clearDownloadedApp();
    post(kCacheCleanedNotification);
}

void TLocalAppManager::clearDownloadedApp() {
    {
        std::lock_guard lock(listLock_);
        // Walks from the end towards index 0, reading each entry by index under the lock.
        for (qsizetype i = downloadedAppCache_.size() - 1; i >= 0; --i) {
            const std::shared_ptr<LocalAppInfo> app = downloadedAppCache_.at(i);
            // The package being installed keeps its file and row; it comes back at the next launch.
            if (!cancelInstallApp(app)) continue;
            removeFile(app->getLocalFilePath());
            app->removeDownloadedState();
        }
        // Empties the whole list, also the entries whose installation kept their file and row.
        downloadedAppCache_.clear();
    }
    post(kQueueChangedNotification);
}

// ---- Install queue

void TLocalAppManager::installApp(const std::shared_ptr<LocalAppInfo>& app, bool postStatus) {
    if (!app) return;
    {
        std::lock_guard lock(installQueueLock_);
        // A package that already has a live install operation is not queued twice, and nothing is
        // announced.
        if (firstLive<InstallOperation>(installQueue_, app)) return;
        installQueue().addOperation(
            std::make_shared<InstallOperation>(app, TApplicationManager::sharedInstance()));
    }
    // The notification carries the record itself.
    if (postStatus) post(kInstallStatusChangedNotification, app);
}

TLocalAppManager::QueueState TLocalAppManager::queryInstallApp(const std::shared_ptr<LocalAppInfo>& app) {
    std::lock_guard lock(installQueueLock_);
    return stateIn<InstallOperation>(installQueue_, app);
}

bool TLocalAppManager::cancelInstallApp(const std::shared_ptr<LocalAppInfo>& app) {
    std::lock_guard lock(installQueueLock_);
    return cancelIn<InstallOperation>(installQueue_, app);
}

int TLocalAppManager::countOfInstallOperation() {
    std::lock_guard lock(installQueueLock_);
    int count = 0;
    for (const auto& op : operationsOf<InstallOperation>(installQueue_)) {
        const auto record = op->appInfo();
        if (op->isCancelled() || !record) continue;
        // Counts only operations whose record is waiting or running; cancelled ones and finished
        // records are left out.
        if (record->status == op->steps().waiting || record->status == op->steps().running) ++count;
    }
    return count;
}

// ---- Uninstall queue

void TLocalAppManager::uninstallApp(const std::shared_ptr<LocalAppInfo>& app, bool postStatus) {
    if (!app) return;
    {
        std::lock_guard lock(installQueueLock_);
        // Any install operation for the bundle, cancelled or not and of any version, keeps the
        // uninstall from being queued.
        for (const auto& op : operationsOf<InstallOperation>(installQueue_)) {
            const auto record = op->appInfo();
            if (record && record->bundleID == app->bundleID) return;
        }
    }
    {
        std::lock_guard lock(uninstallQueueLock_);
        uninstallQueue().addOperation(
            std::make_shared<UninstallOperation>(app, TApplicationManager::sharedInstance()));
    }
    // Unlike installApp, the notification carries the bundle ID rather than the record.
    if (postStatus) post(kUninstallStatusChangedNotification, app->bundleID);
}

TLocalAppManager::QueueState TLocalAppManager::queryUnInstallApp(const std::shared_ptr<LocalAppInfo>& app) {
    std::lock_guard lock(uninstallQueueLock_);
    return stateIn<UninstallOperation>(uninstallQueue_, app);
}

bool TLocalAppManager::cancelUnInstallApp(const std::shared_ptr<LocalAppInfo>& app) {
    std::lock_guard lock(uninstallQueueLock_);
    return cancelIn<UninstallOperation>(uninstallQueue_, app);
}

// ---- Maintenance

void TLocalAppManager::clearCache() {
    const QString caches = platform::sandbox::cachesPath();
    // Only entries directly in the caches folder whose last suffix matches are removed; a matching
    // folder goes with everything in it.
    for (const char* extension : {"ipa", "tmp", "cache"})
        deleteAllFileInDirectory(caches, QString::fromLatin1(extension));
}

void TLocalAppManager::clearDownloadedToNew() {
    clearCacheBefore31();
    const QDir documents(platform::sandbox::documentsPath());
    for (const QFileInfo& entry : documents.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // QFileInfo::suffix() is the part after the last dot, so .temp.ipa copies match too and
        // are kept only while in use.
        if (entry.suffix() != QLatin1String("ipa") || isPackageInUse(entry.absoluteFilePath())) continue;
        QFile::remove(entry.absoluteFilePath());
    }
    const QDir caches(platform::sandbox::cachesPath());
    // A null extension removes every entry of the folder.
    deleteAllFileInDirectory(caches.filePath(QStringLiteral("tempData")), QString());
    deleteAllFileInDirectory(caches.filePath(QStringLiteral("statusCache")), QString());
}

void TLocalAppManager::deleteAllFileInDirectory(const QString& folder, const QString& extension) {
    const QDir dir(folder);
    if (!dir.exists()) return;
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // A null extension matches everything, while an empty but non-null one matches only
        // entries without a suffix.
        if (!extension.isNull() && entry.suffix() != extension) continue;
        // A symbolic link to a folder is removed as a link; the folder it points to is left.
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

bool TLocalAppManager::isPackageInUse(const QString& path) {
    // Both sides go through cleanPath, so spellings with "." or doubled separators compare equal;
    // the comparison itself is exact and case-sensitive.
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString documents = QDir::cleanPath(platform::sandbox::documentsPath());
    std::lock_guard lock(installQueueLock_);
    for (const auto& op : operationsOf<InstallOperation>(installQueue_)) {
        const auto record = op->appInfo();
        if (op->isCancelled() || !record) continue;
        const QString name = record->getSaveFileName();
        if (name.isNull()) continue;
        const QString package = documents + QLatin1Char('/') + name;
        // For a save file name "App.ipa", both documents/App.ipa and documents/App.ipa.temp.ipa
        // count as in use.
        if (target == package || target == package + QStringLiteral(".temp.ipa")) return true;
    }
    return false;
}

const char* toString(TLocalAppManager::QueueState state) {
    switch (state) {
        case TLocalAppManager::QueueState::NotQueued:
            return "NotQueued";
        case TLocalAppManager::QueueState::Running:
            return "Running";
        case TLocalAppManager::QueueState::Waiting:
            return "Waiting";
    }
    // Reached only for a value outside the enumerators.
    return nullptr;
}

std::ostream& operator<<(std::ostream& os, TLocalAppManager::QueueState state) {
    if (const char* name = toString(state)) return os << name;
    // A value without a name prints as its number, for example unknown(7).
    return os << "unknown(" << static_cast<int>(state) << ')';
}

#include "Download/TApplicationManager.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "Download/SaveDataImporter.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/SerialQueue.h"
#include "Platform/Services/InstallationService.h"
#include "Service/AppSetting.h"
#include "Service/ServiceHooks.h"

namespace {

Q_LOGGING_CATEGORY(lcApps, "yoquel.download.apps")

namespace services = platform::services;

std::atomic<int> settleDelay{TApplicationManager::kDefaultSettleDelayMs};

struct ManagerHolder {
    std::mutex mutex;
    quint64 generation = 0;
    std::shared_ptr<TApplicationManager> manager;
};

// Never destroyed: scans and operations may still hold the manager at exit.
ManagerHolder& holder() {
    static auto* h = new ManagerHolder;
    return *h;
}

// One bundle is never installed and uninstalled at the same time: the install and uninstall queues run
// independently, so each call holds its bundle here for as long as it works on it.
class BundleGate {
public:
    static BundleGate& shared() {
        static auto* gate = new BundleGate;
        return *gate;
    }
    void acquire(const QString& id) {
        std::unique_lock lock(mutex_);
        free_.wait(lock, [&] { return !busy_.contains(id); });
        busy_.insert(id);
    }
    void release(const QString& id) {
        {
            std::lock_guard lock(mutex_);
            busy_.remove(id);
        }
        free_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    QSet<QString> busy_;
};

class GateGuard {
public:
    explicit GateGuard(QString id) : id_(std::move(id)) {
        if (!id_.isEmpty()) BundleGate::shared().acquire(id_);
    }
    ~GateGuard() {
        if (!id_.isEmpty()) BundleGate::shared().release(id_);
    }
    GateGuard(const GateGuard&) = delete;
    GateGuard& operator=(const GateGuard&) = delete;

private:
    QString id_;
};

void settle() {
    const int ms = settleDelay.load();
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QVariantMap userOptions(const std::optional<QStringList>& bundleIDs) {
    QVariantMap options{{QStringLiteral("ApplicationType"), QStringLiteral("User")}};
    if (bundleIDs) {
        QVariantList ids;
        for (const QString& id : *bundleIDs) ids.append(id);
        options.insert(QStringLiteral("BundleIDs"), ids);
    }
    return options;
}

// A value of the information dictionary as text: a string itself, a number its decimal form.
QString textForm(const QVariant& value) {
    return value.isValid() ? value.toString() : QString();
}

// What the list keeps of one information dictionary; false for this program itself and for an app with
// neither name.
struct InfoFields {
    QString bundleID;
    QString version;
    QString path;
};

bool readInfo(const QVariantMap& info, const QString& own, InfoFields& out) {
    out.bundleID = textForm(info.value(QStringLiteral("CFBundleIdentifier")));
    if (out.bundleID == own) return false;
    if (!info.contains(QStringLiteral("CFBundleDisplayName")) &&
        !info.contains(QStringLiteral("CFBundleName")))
        return false;
    const QVariant shortVersion = info.value(QStringLiteral("CFBundleShortVersionString"));
    out.version =
        textForm(shortVersion.isValid() ? shortVersion : info.value(QStringLiteral("CFBundleVersion")));
    out.path = textForm(info.value(QStringLiteral("Path")));
    return true;
}

// A record of one app; withDetails adds the home screen's name and icon.
std::shared_ptr<LocalAppInfo> makeRecord(InfoFields fields, bool withDetails) {
    auto record = LocalAppInfo::init();
    record->bundleID = std::move(fields.bundleID);
    record->version = std::move(fields.version);
    record->appPathOnDevice = std::move(fields.path);
    if (withDetails) {
        record->name = TApplicationManager::appLocalizedName(record->bundleID);
        record->icon = TApplicationManager::appIcon(record->bundleID);
    }
    return record;
}

// The records of a lookup answer, in the order of its keys.
LocalAppList recordsFromAnswer(const QVariantMap& answer, bool withDetails) {
    const QString own = platform::build::bundleIdentifier();
    LocalAppList records;
    records.reserve(answer.size());
    InfoFields fields;
    for (auto it = answer.constBegin(); it != answer.constEnd(); ++it) {
        if (readInfo(it.value().toMap(), own, fields))
            records.append(makeRecord(std::move(fields), withDetails));
    }
    return records;
}

// The installed bundle's path of one app, without asking the home screen for anything.
QString installedPath(const QString& bundleId) {
    const std::optional<QVariantMap> answer =
        services::installation::lookup(userOptions(QStringList{bundleId}));
    if (!answer) return {};
    for (const auto& record : recordsFromAnswer(*answer, false)) {
        if (record->bundleID == bundleId) return record->appPathOnDevice;
    }
    return {};
}

}  // namespace

// ---- Instance

std::shared_ptr<TApplicationManager> TApplicationManager::sharedInstance() {
    ManagerHolder& h = holder();
    std::shared_ptr<TApplicationManager> previous;
    std::shared_ptr<TApplicationManager> current;
    bool made = false;
    {
        std::lock_guard lock(h.mutex);
        const quint64 generation = platform::sandbox::generation();
        if (!h.manager || h.generation != generation) {
            previous = std::move(h.manager);
            h.manager = std::make_shared<TApplicationManager>();
            h.generation = generation;
            made = true;
        }
        current = h.manager;
    }
    // The hooks belong to the main thread.
    if (made && platform::main_thread::isMainThread()) installServiceHooks();
    return current;
}

TApplicationManager& TApplicationManager::sharedManager() {
    return *sharedInstance();
}

void TApplicationManager::installServiceHooks() {
    serviceHooks().upgradableAppCount = [] {
        return static_cast<int>(TApplicationManager::sharedManager().appNeedUpgrade().size());
    };
}

void TApplicationManager::setSettleDelayMs(int ms) {
    settleDelay.store(std::max(0, ms));
}

int TApplicationManager::settleDelayMs() {
    return settleDelay.load();
}

// ---- Installed list

LocalAppList TApplicationManager::installedApplications(bool reScan, int* readStatus) {
    bool start = reScan;
    LocalAppList copy;
    {
        std::lock_guard lock(listLock_);
        if (!installedApps_) {
            installedApps_.emplace();
            start = true;
        }
        copy = *installedApps_;
    }
    if (readStatus) *readStatus = start ? 1 : 0;
    if (start) startScan();
    return copy;
}

std::optional<LocalAppList> TApplicationManager::installedApps() const {
    std::lock_guard lock(listLock_);
    return installedApps_;
}

void TApplicationManager::startScan() {
    // A queue per scan: two scans asked for in quick succession may run side by side, serialised only by
    // the list lock. The queue goes away with its one block.
    auto queue = std::make_shared<platform::SerialQueue>(QString::fromLatin1(kScanQueueLabel));
    std::weak_ptr<TApplicationManager> weak = weak_from_this();
    queue->async([queue, weak]() mutable {
        if (const auto self = weak.lock()) self->scan();
        queue.reset();
    });
}

void TApplicationManager::scan() {
    // The answer is read one app at a time, keeping only what the list needs of each.
    const QString own = platform::build::bundleIdentifier();
    std::vector<ScannedApp> found;
    bool ordered = true;
    const bool answered =
        services::installation::lookupEach(userOptions(std::nullopt), [&](const QVariantMap& info) {
            InfoFields fields;
            const bool listable = readInfo(info, own, fields);
            if (!found.empty() && !(found.back().bundleID < fields.bundleID)) ordered = false;
            found.push_back(ScannedApp{std::move(fields.bundleID), std::move(fields.version), nullptr,
                                       std::move(fields.path), listable});
        });
    if (answered) {
        // By identifier, the first answer for an identifier standing for it, as lookup() reads the answer.
        const auto byId = [](const ScannedApp& a, const ScannedApp& b) { return a.bundleID < b.bundleID; };
        if (!ordered) {
            std::stable_sort(found.begin(), found.end(), byId);
            found.erase(std::unique(found.begin(), found.end(),
                                    [](const ScannedApp& a, const ScannedApp& b) {
                                        return a.bundleID == b.bundleID;
                                    }),
                        found.end());
        }
        found.erase(
            std::remove_if(found.begin(), found.end(), [](const ScannedApp& a) { return !a.listable; }),
            found.end());
        QSet<QString> listed;
        {
            std::lock_guard lock(listLock_);
            if (installedApps_) {
                listed.reserve(installedApps_->size());
                for (const auto& entry : *installedApps_) listed.insert(entry->bundleID);
            }
        }
        // Records, with names and icons, only for apps not listed yet: a rescan of an unchanged device
        // makes none and decodes nothing.
        for (ScannedApp& app : found) {
            if (!listed.contains(app.bundleID))
                app.record = makeRecord({app.bundleID, app.version, app.path}, true);
        }
        mergeScan(found);
    } else {
        // A failed lookup keeps the list as it was.
        qCWarning(lcApps) << "the installed-app lookup gave no answer";
    }
    platform::main_thread::post([answered] {
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kAppRefreshCompletedNotification),
                                                           ScanOutcome{answered});
    });
}

void TApplicationManager::mergeScan(std::vector<ScannedApp>& found) {
    // The scan left one entry per identifier. kept[i] once the list holds found[i].
    QHash<QString, size_t> at;
    at.reserve(static_cast<qsizetype>(found.size()));
    for (size_t i = 0; i < found.size(); ++i) at.insert(found[i].bundleID, i);
    std::vector<bool> kept(found.size(), false);
    std::vector<std::pair<std::shared_ptr<LocalAppInfo>, QString>> versions;
    {
        std::lock_guard lock(listLock_);
        if (!installedApps_) installedApps_.emplace();
        LocalAppList list;
        list.reserve(installedApps_->size());
        for (const auto& entry : *installedApps_) {
            const auto it = at.constFind(entry->bundleID);
            if (it == at.constEnd()) continue;
            // Only the version changes, so catalogue data survives rescans.
            if (entry->version != found[*it].version) versions.emplace_back(entry, found[*it].version);
            list.append(entry);
            kept[*it] = true;
        }
        for (size_t i = 0; i < found.size(); ++i) {
            ScannedApp& app = found[i];
            if (kept[i]) continue;
            if (!app.record) {
                // Listed when the scan began, gone since: it still needs what the home screen shows.
                app.record = makeRecord({app.bundleID, app.version, app.path}, true);
            }
            list.append(app.record);
            kept[i] = true;
        }
        *installedApps_ = std::move(list);
    }
    if (versions.empty()) return;
    changeListedRecords([&versions] {
        for (const auto& [entry, version] : versions) entry->version = version;
    });
}

void TApplicationManager::changeListedRecords(const std::function<void()>& change) {
    platform::main_thread::postAndWait([this, &change] {
        std::lock_guard lock(listLock_);
        change();
    });
}

std::optional<LocalAppList> TApplicationManager::IPAInstalled(const std::optional<QStringList>& bundleIDs) {
    const std::optional<QVariantMap> answer = services::installation::lookup(userOptions(bundleIDs));
    if (!answer) return std::nullopt;
    return recordsFromAnswer(*answer, true);
}

QString TApplicationManager::appLocalizedName(const QString& bundleId) {
    return services::homescreen::copyLocalizedApplicationName(bundleId);
}

QImage TApplicationManager::appIcon(const QString& bundleId) {
    const QByteArray png = services::homescreen::copyIconImagePNGData(bundleId);
    if (png.isEmpty()) return {};
    return QImage::fromData(png, "PNG");
}

// ---- Install and uninstall

LocalAppInfo::Status TApplicationManager::installApp(const std::shared_ptr<LocalAppInfo>& app) {
    if (!app) return LocalAppInfo::Status::Failed;
    const QString bundleId = app->bundleID;
    GateGuard gate(bundleId);

    const QString package = app->getLocalFilePath();
    if (package.isNull()) return LocalAppInfo::Status::Failed;
    bool readable = false;
    const bool saveData = SaveDataImporter::hasSaveData(package, &readable);
    if (!readable) return LocalAppInfo::Status::Failed;

    const bool deleteAfter = AppSetting::sharedSetting().getDeletePackageAfterInstall();
    QString installPath = package;
    QString copy;
    if (!deleteAfter) {
        // The service gets a copy and the download stays. A copy left by an earlier attempt would make the
        // copy fail, so it goes first.
        copy = package + QStringLiteral(".temp.ipa");
        QFile::remove(copy);
        if (!QFile::copy(package, copy)) {
            QFile::remove(copy);
            return LocalAppInfo::Status::Failed;
        }
        installPath = copy;
    }

    const auto result = services::installation::install(installPath, userOptions(std::nullopt));
    if (!copy.isEmpty()) QFile::remove(copy);
    const bool installed = result == services::installation::Result::Ok;
    if (!installed) {
        qCWarning(lcApps) << "installation of" << bundleId
                          << "failed:" << (result ? static_cast<int>(*result) : -1);
        return LocalAppInfo::Status::Failed;
    }

    if (!bundleId.isEmpty()) importDoc(package, bundleId);
    // The download goes only after a successful installation, and never when it carries save data.
    bool deleted = false;
    if (deleteAfter && !saveData) deleted = QFile::remove(package);

    if (!bundleId.isEmpty()) {
        settle();
        refreshInstalledApp(bundleId, app);
    }
    return deleted ? LocalAppInfo::Status::InstalledPackageDeleted : LocalAppInfo::Status::Installed;
}

bool TApplicationManager::importDoc(const QString& packagePath, const QString& bundleId) {
    if (packagePath.isEmpty() || !QFileInfo(packagePath).isFile() || bundleId.isEmpty()) return false;
    // The save data goes to the app the package itself names, and only when that is the record's app.
    const QString named = SaveDataImporter::packageBundleIdentifier(packagePath);
    if (named != bundleId) {
        qCWarning(lcApps) << "save data of" << named << "not imported into" << bundleId;
        return false;
    }
    const QString appPath = installedPath(bundleId);
    if (appPath.isEmpty()) return true;
    const QString dataFolder = QFileInfo(appPath).path();
    return SaveDataImporter::importContainer(packagePath, dataFolder);
}

bool TApplicationManager::uninstallApp(const std::shared_ptr<LocalAppInfo>& app) {
    if (!app || app->bundleID.isEmpty()) return false;
    const QString bundleId = app->bundleID;
    GateGuard gate(bundleId);
    const auto result = services::installation::uninstall(bundleId, userOptions(std::nullopt));
    if (result != services::installation::Result::Ok) return false;
    std::lock_guard lock(listLock_);
    if (installedApps_) {
        for (qsizetype i = installedApps_->size() - 1; i >= 0; --i) {
            if (installedApps_->at(i)->bundleID == bundleId) {
                installedApps_->removeAt(i);
                break;
            }
        }
    }
    return true;
}

void TApplicationManager::refreshInstalledApp(const QString& bundleId,
                                              const std::shared_ptr<LocalAppInfo>& app) {
    const std::optional<LocalAppList> found = IPAInstalled(QStringList{bundleId});
    if (!found) return;
    refreshInstalledApp(bundleId, app, *found);
}

void TApplicationManager::refreshInstalledApp(const QString& bundleId,
                                              const std::shared_ptr<LocalAppInfo>& app,
                                              const LocalAppList& byApps) {
    (void)bundleId;
    if (byApps.isEmpty()) return;
    // Apps not listed yet join with their icons, read here on the calling thread, not on the main thread.
    QSet<QString> listed;
    {
        std::lock_guard lock(listLock_);
        if (!installedApps_) return;
        for (const auto& entry : *installedApps_) listed.insert(entry->bundleID);
    }
    for (const auto& looked : byApps) {
        if (looked && looked->icon.isNull() && !listed.contains(looked->bundleID))
            looked->icon = appIcon(looked->bundleID);
    }
    changeListedRecords([&] {
        if (!installedApps_) return;
        for (const auto& looked : byApps) {
            if (!looked) continue;
            std::shared_ptr<LocalAppInfo> entry;
            for (const auto& listed : *installedApps_) {
                if (listed->bundleID == looked->bundleID) {
                    entry = listed;
                    break;
                }
            }
            if (entry) {
                entry->version = looked->version;
            } else {
                installedApps_->append(looked);
                entry = looked;
            }
            if (app && entry->bundleID == app->bundleID) {
                entry->ID = app->ID;
                entry->ipaUrl = app->ipaUrl;
                entry->iconUrl = app->iconUrl;
            }
        }
    });
}

void TApplicationManager::updateInstalledApp(const QString& bundleId, std::int32_t appId,
                                             const QString& ipaUrl, const QString& iconUrl) {
    std::lock_guard lock(listLock_);
    if (!installedApps_) return;
    for (const auto& entry : *installedApps_) {
        if (entry->bundleID != bundleId) continue;
        entry->iconUrl = iconUrl;
        entry->ID = appId;
        entry->ipaUrl = ipaUrl;
    }
}

bool TApplicationManager::isAppInstalled(const std::shared_ptr<LocalAppInfo>& app) const {
    if (!app) return false;
    std::lock_guard lock(listLock_);
    if (!installedApps_) return false;
    for (const auto& entry : *installedApps_) {
        if (entry->bundleID == app->bundleID && entry->version == app->version) return true;
    }
    return false;
}

bool TApplicationManager::archiveApp(const QString& bundleId) {
    return services::installation::archive(bundleId, QVariantMap()) == services::installation::Result::Ok;
}

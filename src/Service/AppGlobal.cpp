#include "Service/AppGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>

#include <SQLiteCpp/Database.h>

#include <atomic>

#include "Model/AppSubjects.h"
#include "Model/Attention.h"
#include "Model/CatalogueHooks.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/Sandbox.h"
#include "Service/AppDatabase.h"
#include "Service/AppSetting.h"
#include "Service/HintBubble.h"
#include "Service/ServiceHooks.h"
#include "Service/SharedFunctions.h"

namespace {

Q_LOGGING_CATEGORY(lcAppGlobal, "yoquel.appglobal")

std::atomic<bool> backgroundFlag{false};

void registerToastImage() {
    const QDir images(QDir(platform::build::resourcesPath()).filePath(QStringLiteral("images")));
    QImage image;
    if (platform::device::screenScale() >= 2)
        image.load(images.filePath(QStringLiteral("smallButtonOrange@2x.png")));
    if (image.isNull()) image.load(images.filePath(QStringLiteral("smallButtonOrange.png")));
    HintBubbleSettings::getSharedSettings().setImage({image, 6, 6}, HintBubbleSettings::kTypePlain);
}

void removeDatabaseFile() {
    const QString path = appDatabasePath();
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (QFile::remove(path) || !QFileInfo::exists(path)) break;
    }
    // A journal left beside the old file must not be replayed into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
}

// The local state of a new bundle version: fresh tables, default settings, no packages or partial
// downloads. The version row goes last, so an interrupted reset runs again at the next start.
void resetLocalState(const QString& versionKey) {
    if (auto db = AppDatabase::open()) {
        AppDatabase::rebuildSchema(*db);
    }
    AppDatabase::setValuesForKeys({{QStringLiteral("SETTING_SHUTDOWN_SCREENLOCK"), QStringLiteral("YES")},
                                   {QStringLiteral("SETTING_AUTOINSTALL"), QStringLiteral("YES")},
                                   {QStringLiteral("SETTING_SHARE_APP"), QStringLiteral("NO")}});

    service_hooks::resetLeading();

    // The defaults are written here whatever the settings object holds: Wi-Fi only and the badge on, the
    // other three without a row (read as NO).
    AppDatabase::setValuesForKeys({{QString::fromLatin1(AppSetting::kOnlyWifiKey), QStringLiteral("YES")},
                                   {QString::fromLatin1(AppSetting::kShowDesktopBadgeKey), QStringLiteral("YES")},
                                   {QString::fromLatin1(AppSetting::kDesktopInstallKey), QString()},
                                   {QString::fromLatin1(AppSetting::kSaveNetworkBandKey), QString()},
                                   {QString::fromLatin1(AppSetting::kDeleteAfterInstallKey), QString()}});
    AppSetting& setting = AppSetting::sharedSetting();
    setting.reload();
    setting.refreshBadge();

    AppGlobal::clearAllData();

    AppDatabase::setValueForKey(QStringLiteral("true"), versionKey);
}

}  // namespace

QString AppGlobal::versionKey() {
    return QStringLiteral("UPDATE__%1").arg(platform::build::bundleVersion());
}

void AppGlobal::initAppEnvironment() {
    YOQUEL_ASSERT_MAIN_THREAD();
    installCatalogueHooks();
    registerToastImage();
    const QString key = versionKey();
    if (QFileInfo::exists(appDatabasePath())) {
        QString value;
        switch (AppDatabase::readValue(key, &value)) {
            case AppDatabase::ValueState::Present:
                if (value == QLatin1String("true")) {
                    // A file of this version may still have been written before the held column.
                    AppDatabase::upgradeExistingSchema();
                    service_hooks::loadAppState();
                    return;
                }
                break;
            case AppDatabase::ValueState::Unreadable:
                // Not knowing the version is no reason to delete the user's packages: go on with what is
                // there.
                qCWarning(lcAppGlobal) << "database unreadable; the version reset is skipped";
                service_hooks::loadAppState();
                return;
            case AppDatabase::ValueState::Missing:
                break;
        }
        removeDatabaseFile();
        clearCache();
    }
    resetLocalState(key);
}

void AppGlobal::installCatalogueHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    CatalogueHooks& hooks = catalogueHooks();
    hooks.isAttentioned = [](const QString& id) {
        for (const auto& topic : getCurrentAttentions()) {
            if (topic && topic->ID == id) return true;
        }
        return false;
    };
    hooks.isAlbumKeeped = [](const QString& id) {
        for (const auto& album : getCurrentAlbums()) {
            if (album && album->ID == id) return true;
        }
        return false;
    };
    hooks.updateSettingValue = [](const QString& value, const QString& key) {
        updateSettingValueWithKey(value, key);
    };
}

QString AppGlobal::settingValueWithKey(const QString& key) {
    if (key.isNull()) return {};
    return AppDatabase::valueForKey(key);
}

bool AppGlobal::updateSettingValueWithKey(const QString& value, const QString& key) {
    if (key.isNull()) return false;
    return AppDatabase::setValueForKey(value, key);
}

void AppGlobal::deleteFileInDir(const QString& folder, const QString& extention) {
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return;
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!extention.isNull() && entry.suffix() != extention) continue;
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

void AppGlobal::deleteFileInDirExclude(const QString& folder, const QString& exclude) {
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return;
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == exclude) continue;
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

void AppGlobal::clearCacheBefore31() {
    const QString caches = platform::sandbox::cachesPath();
    for (const char* extension : {"ipa", "tmp", "cache"})
        deleteFileInDir(caches, QString::fromLatin1(extension));
}

void AppGlobal::clearCache() {
    YOQUEL_ASSERT_MAIN_THREAD();
    service_hooks::clearDownloadedCache();
    // The package of an installation that is queued or running stays until that installation ends.
    const QDir documents(platform::sandbox::documentsPath());
    const auto packages = documents.entryInfoList({QStringLiteral("*.ipa")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : packages) {
        if (entry.suffix() == QLatin1String("ipa") && !service_hooks::isPackageInUse(entry.absoluteFilePath()))
            QFile::remove(entry.absoluteFilePath());
    }
}

void AppGlobal::clearAllData() {
    YOQUEL_ASSERT_MAIN_THREAD();
    clearCacheBefore31();
    const QDir documents(platform::sandbox::documentsPath());
    const QDir caches(platform::sandbox::cachesPath());
    deleteFileInDir(documents.path(), QStringLiteral("ipa"));
    deleteFileInDir(caches.filePath(QStringLiteral("tempData")), QString());
    deleteFileInDir(caches.filePath(QStringLiteral("statusCache")), QString());
    deleteFileInDir(documents.filePath(QStringLiteral("yoqnet.installapp")), QString());
}

void AppGlobal::setBackground(bool background) {
    YOQUEL_ASSERT_MAIN_THREAD();
    backgroundFlag.store(background);
}

bool AppGlobal::getBackground() {
    return backgroundFlag.load();
}

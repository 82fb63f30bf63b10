#include "Service/AppSetting.h"

#include "Platform/Core/ApplicationState.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Service/AppDatabase.h"
#include "Service/ServiceHooks.h"

namespace {

bool readFlag(const char* key) {
    return AppDatabase::valueForKey(QString::fromLatin1(key)) == QLatin1String("YES");
}

}  // namespace

AppSetting& AppSetting::sharedSetting() {
    static AppSetting setting;
    const quint64 generation = platform::sandbox::generation();
    std::lock_guard lock(setting.loadMutex_);
    if (!setting.loaded_ || setting.loadedGeneration_ != generation) {
        setting.loaded_ = true;
        setting.loadedGeneration_ = generation;
        setting.load();
    }
    return setting;
}

void AppSetting::load() {
    desktopInstall_ = readFlag(kDesktopInstallKey);
    saveNetworkBand_ = readFlag(kSaveNetworkBandKey);
    showDesktopBadge_ = readFlag(kShowDesktopBadgeKey);
    onlyWifi_ = readFlag(kOnlyWifiKey);
    deletePackageAfterInstall_ = readFlag(kDeleteAfterInstallKey);
}

void AppSetting::reload() {
    YOQUEL_ASSERT_MAIN_THREAD();
    std::lock_guard lock(loadMutex_);
    load();
}

bool AppSetting::store(std::atomic<bool>& value, bool on, const char* key) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (value.load() == on) return false;
    // Held only once stored: a write that failed (another process kept the lock past the wait) leaves the
    // setting as the next start will read it.
    if (!AppDatabase::setValueForKey(on ? QStringLiteral("YES") : QStringLiteral("NO"), QString::fromLatin1(key)))
        return false;
    value.store(on);
    return true;
}

void AppSetting::setOnlyWifi(bool on) {
    if (!store(onlyWifi_, on, kOnlyWifiKey)) return;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnlyWifiChangedNotification));
}

void AppSetting::setShowDesktopBadge(bool on) {
    YOQUEL_ASSERT_MAIN_THREAD();
    store(showDesktopBadge_, on, kShowDesktopBadgeKey);
    refreshBadge();
}

void AppSetting::refreshBadge() const {
    platform::ApplicationState::shared().setApplicationIconBadgeNumber(
        showDesktopBadge_.load() ? service_hooks::upgradableAppCount() : 0);
}

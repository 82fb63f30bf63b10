#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// The five user settings. One instance for the process, made on first use; it reads the key/value rows of
// the database when made and again whenever the sandbox home has been set anew. A setter stores "YES" or
// "NO" when the value changes, and takes the new value only when that write succeeded. Values are atomic
// because the install and uninstall threads read them too; the setters run on the main thread.
class AppSetting {
public:
    static constexpr const char* kDesktopInstallKey = "SETTING_KEY_DESKTOP_INSTALL";
    static constexpr const char* kSaveNetworkBandKey = "SETTING_KEY_SAVE_NETWORK_BAND";
    static constexpr const char* kShowDesktopBadgeKey = "SETTING_KEY_SHOW_DESKTOP_BADGE";
    static constexpr const char* kOnlyWifiKey = "SETTING_KEY_DOWNLOAD_ONLY_WIFI";
    static constexpr const char* kDeleteAfterInstallKey = "SETTING_KEY_DELETE_AFTER_INSTALL";

    // Posted without object when the Wi-Fi-only setting changes, after it is stored: the download rule
    // that reads it applies at once.
    static constexpr const char* kOnlyWifiChangedNotification = "yoquel.setting.OnlyWifiChanged";

    static AppSetting& sharedSetting();

    bool getDesktopInstall() const { return desktopInstall_.load(); }
    void setDesktopInstall(bool on) { store(desktopInstall_, on, kDesktopInstallKey); }

    // On: requests ask for pictures of lower quality (`ishd` "0").
    bool getSaveNetworkBand() const { return saveNetworkBand_.load(); }
    void setSaveNetworkBand(bool on) { store(saveNetworkBand_, on, kSaveNetworkBandKey); }

    // Also sets the icon badge, changed or not: the number of upgradable apps while on, else 0.
    bool getShowDesktopBadge() const { return showDesktopBadge_.load(); }
    void setShowDesktopBadge(bool on);

    bool getOnlyWifi() const { return onlyWifi_.load(); }
    void setOnlyWifi(bool on);

    bool getDeletePackageAfterInstall() const { return deletePackageAfterInstall_.load(); }
    void setDeletePackageAfterInstall(bool on) {
        store(deletePackageAfterInstall_, on, kDeleteAfterInstallKey);
    }

    // Reads the five rows again (a missing row reads NO); after the version reset has written them.
    void reload();
    // Sets the icon badge by the badge rule.
    void refreshBadge() const;

    AppSetting(const AppSetting&) = delete;
    AppSetting& operator=(const AppSetting&) = delete;

private:
    AppSetting() = default;
    void load();
    // False when the value was unchanged (nothing written) or could not be stored (the old value stays).
    bool store(std::atomic<bool>& value, bool on, const char* key);

    std::atomic<bool> desktopInstall_{false};
    std::atomic<bool> saveNetworkBand_{false};
    std::atomic<bool> showDesktopBadge_{false};
    std::atomic<bool> onlyWifi_{false};
    std::atomic<bool> deletePackageAfterInstall_{false};
    // An installation reads the settings on the install queue's thread, which may come first after a new
    // sandbox home and load them there: the lock keeps that load apart from the main thread's.
    std::mutex loadMutex_;
    quint64 loadedGeneration_ = 0;
    bool loaded_ = false;
};

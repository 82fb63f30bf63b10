#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>

#include "Download/TDownloadItem.h"

class AppDetailInfo;
class AppInfo;
class AppInfoLite;

namespace SQLite {
class Statement;
}

// One app while it is queued, downloaded, installed, upgraded or uninstalled: the unit of work of the
// download and install engine. One object per app, shared by every list and screen; the status is
// atomic because the install and uninstall threads write it. Everything else runs on the caller's thread.
class LocalAppInfo : public TDownloadItem {
public:
    enum Status : int {
        StatusNone = 0,
        StatusDownloading = 1,
        StatusDownloadPaused = 2,
        StatusDownloadFailed = 3,
        StatusDownloadComplete = 4,
        StatusWaitingDownload = 5,
        StatusWaitingInstall = 6,
        StatusInstalling = 7,
        StatusInstalled = 8,
        StatusInstallFailed = 9,
        StatusNotInstalled = 10,
        StatusWaitingUninstall = 11,
        StatusUninstalling = 12,
        StatusUninstallFailed = 13,
        StatusUninstalled = 14,
        StatusInstalledPackageDeleted = 15,
        StatusDownloadError = 16,
    };

    // fileType of a save-data package; any other value is an application package.
    static constexpr int kFileTypeSaveData = 1;

    LocalAppInfo() = default;
    LocalAppInfo(const LocalAppInfo&) = delete;
    LocalAppInfo& operator=(const LocalAppInfo&) = delete;

    // Records made from catalogue entries (status 0, fileType 0, no appPathOnDevice).
    static std::shared_ptr<LocalAppInfo> initWithAppInfoLite(const AppInfoLite& app);
    static std::shared_ptr<LocalAppInfo> appInfoWithAppDetailInfo(const AppDetailInfo& app);
    // As from AppInfoLite but without the package address.
    static std::shared_ptr<LocalAppInfo> initWithAppInfo(const AppInfo& app);
    // Keys "ID" (number), "Name", "EnglishName", "Version", "IconUrl", "BundleID"; size 0.
    static std::shared_ptr<LocalAppInfo> initWithDictionary(const QVariantMap& dictionary);
    static std::shared_ptr<LocalAppInfo> init();
    // A record from the current row of a DownloadingCache or DownloadedCache query, column by column by
    // name; NULL texts stay absent.
    static std::shared_ptr<LocalAppInfo> initWithRow(SQLite::Statement& row);

    // The store's identity: equal bundleID and version.
    bool isEqualTo(const LocalAppInfo* other) const;
    // copyWithZone: every property but fileType, which is 0 in the copy.
    std::shared_ptr<LocalAppInfo> copy() const;

    // Documents folder / package file name when that file exists, else null.
    QString getLocalFilePath() const;
    QString getStatusDescription() const;
    QString getSizeDescription() const;
    // "%ld" of ID when it is at least 1, else null.
    QString getDownloadId() const;
    QString getMetadataFileName() const;
    // "<ID>_<English name>_<version>.ipa" (".yqsave" for save data). Blanks of the English name become
    // "_"; separators and control characters of the server's texts become "_" too, so the name stays
    // inside its folder. Null when it still could not.
    QString getSaveFileNameEn() const;

    // DownloadedCache row of this package.
    void saveDownloadedState();
    void removeDownloadedState();

    // TDownloadItem
    QUrl getDownloadUrl() const override;
    void setDownloadUrl(const QString& url) override;
    void setRemoteFileSize(std::int64_t size) override;
    void setDownloadState(int transferState) override;
    QString getSaveFileName() const override { return getSaveFileNameEn(); }
    bool isDownloading() const override { return status == StatusDownloading; }
    bool isPaused() const override { return status == StatusDownloadPaused; }
    bool isDownloadingMe(const TDownloadItem* item) const override;
    QString getId() const override { return bundleID; }
    void saveDownloadingState() override;
    void downloadCanceled() override { downloadComplete(); }
    void downloadComplete() override;
    int getTDownloadQueueItemCorrespondingStatus() const override;
    std::shared_ptr<platform::HttpRequest> getPathForDownload(
        platform::HttpRequestDelegate* delegate) override;
    bool canBeQueued() const override;

    // The status text of a code (null for codes without one); an installed app's text depends on whether
    // its package file still exists.
    static QString statusDescription(int status, bool packageExists);

    std::int32_t ID = 0;
    // Bytes once a transfer knows the package length; the catalogue's value before.
    std::int64_t size = 0;
    std::int64_t newVersionSize = 0;
    std::atomic<int> status{StatusNone};
    QString ipaUrl;
    QString iconUrl;
    QString bundleID;
    QString name;
    QString englishName;
    QString version;
    QString versionNew;
    QString appPathOnDevice;
    QImage icon;
    int fileType = 0;
};

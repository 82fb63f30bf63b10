#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "Download/TDownloadItem.h"

class AppDetailInfo;
class QDebug;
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
    // The stored status codes (DownloadingCache and DownloadedCache rows keep the number). A row may hold
    // a code no enumerator names: it is kept as it is, has no text and restores as a waiting transfer.
    enum class Status : int {
        None = 0,
        Downloading = 1,
        DownloadPaused = 2,
        DownloadFailed = 3,
        DownloadComplete = 4,
        WaitingDownload = 5,
        WaitingInstall = 6,
        Installing = 7,
        Installed = 8,
        // A failed installation, and also a transfer that gave up.
        Failed = 9,
        NotInstalled = 10,
        WaitingUninstall = 11,
        Uninstalling = 12,
        UninstallFailed = 13,
        Uninstalled = 14,
        InstalledPackageDeleted = 15,
        DownloadError = 16,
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
    // The same row written on the rows' own thread, so the main thread does not wait for the disk: what the
    // record says now is written there in order, after every earlier row write. The synchronous row
    // operations and the reads at launch wait for what is queued first.
    void storeDownloadedState();
    // Blocks until every queued row write has reached the database (before a synchronous one, at quit, and
    // in tests).
    static void waitForRowWrites();
    void removeDownloadedState();
    // The finished download's row goes from DownloadingCache to DownloadedCache in one transaction, so a
    // crash or a failed write leaves it in exactly one of them. False when nothing changed.
    bool moveToDownloadedState();

    // TDownloadItem
    QUrl getDownloadUrl() const override;
    void setDownloadUrl(const QString& url) override;
    void setRemoteFileSize(std::int64_t size) override;
    void setDownloadState(TransferState transferState) override;
    QString getSaveFileName() const override { return getSaveFileNameEn(); }
    bool isDownloading() const override { return status == Status::Downloading; }
    bool isPaused() const override { return status == Status::DownloadPaused; }
    void setHeldByRule(bool held) override { heldByRule = held; }
    bool isHeldByRule() const override { return heldByRule && status == Status::DownloadPaused; }
    bool isDownloadingMe(const TDownloadItem* item) const override;
    QString getId() const override { return bundleID; }
    void saveDownloadingState() override;
    // DownloadingCache row, on the rows' thread (see storeDownloadedState).
    void storeDownloadingState() override;
    void downloadCanceled() override { downloadComplete(); }
    void downloadComplete() override;
    TransferState getTDownloadQueueItemCorrespondingStatus() const override;
    std::shared_ptr<platform::HttpRequest> getPathForDownload(
        platform::HttpRequestDelegate* delegate) override;
    bool canBeQueued() const override;

    // The status text of a code (null for codes without one); an installed app's text depends on whether
    // its package file still exists.
    static QString statusDescription(Status status, bool packageExists);

    std::int32_t ID = 0;
    // Bytes once a transfer knows the package length; the catalogue's value before.
    std::int64_t size = 0;
    std::int64_t newVersionSize = 0;
    std::atomic<Status> status{Status::None};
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
    // The paused download was held by the Wi-Fi-only rule, not paused by the user (DownloadingCache rows
    // only; never copied). Main thread.
    bool heldByRule = false;
};

// The enumerator's name; null for a code none names.
const char* toString(LocalAppInfo::Status status);
std::ostream& operator<<(std::ostream& os, LocalAppInfo::Status status);
QDebug operator<<(QDebug debug, LocalAppInfo::Status status);

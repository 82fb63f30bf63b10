#pragma once

#include <QList>
#include <QString>

#include <memory>

class Attention;
class AppSubjects;

namespace platform {
class HttpRequest;
class HttpRequestDelegate;
}  // namespace platform

// The application's local state and its reports to the portal: the database set-up and version reset,
// the key/value settings rows, the favourites (followed topics and kept albums), file clearing, the
// background flag, the usage reports, the activity fetch and the self-upgrade check. Class operations
// only; main thread only.
class AppGlobal {
public:
    // Notifications posted (no object) when a favourites list has changed.
    static constexpr const char* kAttentionChangedNotification = "com.yoqnet.attention.changed";
    static constexpr const char* kAlbumChangedNotification = "com.yoqnet.album.changed";

    // Launch: installs the catalogue hooks, registers the toast picture, then keeps the database of this
    // bundle version or resets the local state for a new one (see AppGlobal.cpp).
    static void initAppEnvironment();
    // Lets the records ask whether a topic is followed or an album kept, and store settings rows.
    // Idempotent; every operation of the favourites and settings rows installs them too.
    static void installCatalogueHooks();
    // "UPDATE__<bundle version>".
    static QString versionKey();

    // Key/value rows. The value of a key, or a null QString when there is no row (or no readable table).
    static QString settingValueWithKey(const QString& key);
    // The first argument is the value, the second the key; false when the row could not be written.
    static bool updateSettingValueWithKey(const QString& value, const QString& key);

    // Followed topics, loaded from Documents/Attention/AttentionLocal.plist on first use.
    static QList<std::shared_ptr<Attention>> getCurrentAttentions();
    static bool isAttentioned(const std::shared_ptr<Attention>& topic);
    // Appends a topic not yet followed, saves and posts the change; a followed one changes nothing.
    static void addAttention(const std::shared_ptr<Attention>& topic);
    // Removes the first topic with the same ID, saves and posts the change.
    static void removeAttention(const std::shared_ptr<Attention>& topic);
    static void updateAttentionFromLocal();
    static void saveAttentionToLocal();
    static QString getAttentionDirectorySavePath();

    // Kept albums, loaded from Documents/Album/AlbumLocal.plist on first use; the same rules.
    static QList<std::shared_ptr<AppSubjects>> getCurrentAlbums();
    static bool isAlbumKeeped(const std::shared_ptr<AppSubjects>& album);
    static void addAlbum(const std::shared_ptr<AppSubjects>& album);
    static void removeAlbum(const std::shared_ptr<AppSubjects>& album);
    static void updateAlbumFromLocal();
    static void saveAlbumsToLocal();
    static QString getAlbumDirectorySavePath();

    // File clearing. Failures are ignored.
    // The downloaded-app list, then the packages ("ipa") of the documents folder.
    static void clearCache();
    // Partial downloads, their status files, packages and installer left-overs.
    static void clearAllData();
    // Entries of the caches folder with the extensions "ipa", "tmp" and "cache".
    static void clearCacheBefore31();
    // Entries directly in the folder with that extension (every entry for a null extension), folders whole.
    static void deleteFileInDir(const QString& folder, const QString& extention);
    // Every entry directly in the folder but the one of that name.
    static void deleteFileInDirExclude(const QString& folder, const QString& exclude);

    // Set on entering the background, cleared on becoming active.
    static void setBackground(bool background);
    static bool getBackground();

    // Reports to the portal; no answer is read.
    static void getUserInfo();                                         // the device, once per launch
    static void sendPV(int appId);                                     // a view of an app's detail page
    static void sendDownloadCount(int appId, const QString& address);  // a download queued (address unsent)
    static void resetUseTime();                                        // a usage period starts now
    // Reports the period that ends now (nothing when none was started) and starts the next.
    static void sendUseTime();
    // Fetches the activity list; the rows of one reply replace the activity table in one transaction.
    static void getActivities();
    // Whether a fetch of the activity list is under way: false once its reply has been handled.
    static bool isFetchingActivities();
    // Asks for a newer client; the delegate receives the request's outcome. The request is returned so the
    // delegate can cancel it before it goes away.
    static std::shared_ptr<platform::HttpRequest> checkAppUpgrade(platform::HttpRequestDelegate* delegate);

    AppGlobal() = delete;
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <vector>

#include "Service/KVDataCacheManager.h"
#include "Service/KVWebDataDownloader.h"

// What a requester of pictures implements; all operations optional. A requester is removed from the
// manager when it is destroyed, so it is never called afterwards; cancelForDelegate() before asking for
// another address makes sure only the latest answer arrives.
class KVWebDataManagerDelegate {
public:
    virtual ~KVWebDataManagerDelegate();
    virtual void webDataFinishWithData(const QByteArray& data, const QVariant& context, bool isCache) {
        (void)data, (void)context, (void)isCache;
    }
    virtual void webDataCurrentProgress(float progress) { (void)progress; }
    // A null error text when there is none to tell.
    virtual void webDataFailWithError(const QString& error, const QVariant& context) {
        (void)error, (void)context;
    }

    platform::LifetimeWatcher lifeToken() const { return lifeToken_.watch(); }

private:
    platform::LifetimeToken lifeToken_;
};

// Fetches each URL once however many requesters wait for it, caches what arrives under the URL's text
// (KVDataCacheManager) and answers every requester. Main thread only.
class KVWebDataManager : public KVDataCacheManagerDelegate, public KVWebDataDownloaderDelegate {
public:
    static constexpr int MaxConcurrentCount = 10;

    // The instance of the current sandbox home, made on first use.
    static KVWebDataManager& sharedManager();

    void downloadWithURL(const QUrl& url, KVWebDataManagerDelegate* delegate) {
        downloadWithURL(url, delegate, QVariant(), false, false, false);
    }
    void downloadWithURL(const QUrl& url, KVWebDataManagerDelegate* delegate, const QVariant& context) {
        downloadWithURL(url, delegate, context, false, false, false);
    }
    void downloadWithURL(const QUrl& url, KVWebDataManagerDelegate* delegate, const QVariant& context,
                         bool refreshCache) {
        downloadWithURL(url, delegate, context, refreshCache, false, false);
    }
    void downloadWithURL(const QUrl& url, KVWebDataManagerDelegate* delegate, const QVariant& context,
                         bool refreshCache, bool retryFailed) {
        downloadWithURL(url, delegate, context, refreshCache, retryFailed, false);
    }
    void downloadWithURL(const QUrl& url, KVWebDataManagerDelegate* delegate, const QVariant& context,
                         bool refreshCache, bool retryFailed, bool lowPriority);
    // A multipart POST of the form values; answered like a download, never cached.
    void uploadWithURL(const QUrl& url, KVWebDataManagerDelegate* delegate, const QVariantMap& postInfo,
                       const QVariant& context);
    // Forgets every request of the requester, cache lookups under way included; a download nobody waits
    // for any more is cancelled.
    void cancelForDelegate(KVWebDataManagerDelegate* delegate);
    // The data cache's key for what was fetched from the URL.
    static QString cacheKeyForURL(const QUrl& url);
    // Starts waiting downloads, up to the concurrency limit.
    void startDownloaderQueue();

    // State, for the screens' diagnostics and the tests.
    bool isDownloading(const QUrl& url) const { return downloaderForURL_.contains(url.toString()); }
    bool hasFailed(const QUrl& url) const { return failedURLs_.contains(url.toString()); }
    int requestCount() const { return static_cast<int>(entries_.size()); }

    KVWebDataManager();
    ~KVWebDataManager() override;
    KVWebDataManager(const KVWebDataManager&) = delete;
    KVWebDataManager& operator=(const KVWebDataManager&) = delete;

    // KVDataCacheManagerDelegate
    void dataCache(KVDataCacheManager& cache, const QByteArray& data, const QString& key,
                   const QVariant& userInfo) override;
    void dataCache(KVDataCacheManager& cache, const QString& key, const QVariant& userInfo) override;
    // KVWebDataDownloaderDelegate
    void dataDownloader(KVWebDataDownloader& downloader, const QByteArray& data) override;
    void dataDownloader(KVWebDataDownloader& downloader, float progress) override;
    void dataDownloader(KVWebDataDownloader& downloader, const QString& error) override;

    // Every manager alive now (a requester leaves all of them when destroyed).
    static const std::vector<KVWebDataManager*>& liveManagers();

private:
    struct Entry {
        KVWebDataManagerDelegate* requester;
        platform::LifetimeWatcher alive;
        QVariant context;
        std::shared_ptr<KVWebDataDownloader> downloader;
    };
    struct Lookup {
        quint64 id;
        KVWebDataManagerDelegate* requester;
        platform::LifetimeWatcher alive;
        QVariant context;
        QUrl url;
        bool lowPriority;
    };

    void enqueue(const QUrl& url, KVWebDataManagerDelegate* delegate, const platform::LifetimeWatcher& alive,
                 const QVariant& context, bool lowPriority);
    std::vector<Entry> takeEntries(const KVWebDataDownloader& downloader);
    void forgetDownloader(const KVWebDataDownloader& downloader);

    std::vector<Entry> entries_;
    std::vector<Lookup> lookups_;
    quint64 nextLookupId_ = 0;
    QHash<QString, std::shared_ptr<KVWebDataDownloader>> downloaderForURL_;
    QSet<QString> failedURLs_;
};

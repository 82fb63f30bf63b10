/*
 * Shares one download per URL among all its requesters. A download request first asks the data
 * cache through a numbered lookup, and only a miss, or a request that skips the cache, joins or
 * creates the URL's downloader. Entries pair each requester with its downloader and are started in
 * arrival order within a window. When a downloader answers, its entries are taken out, the URL is
 * cached or marked failed, and the requesters still alive are told, latest first.
 */
#include "Service/KVWebDataManager.h"

#include <algorithm>

#include "Platform/Core/MainThread.h"
#include "Service/SandboxScoped.h"

namespace {

std::vector<KVWebDataManager*>& managers() {
    static auto* list = new std::vector<KVWebDataManager*>;  // outlives exit-time teardown
    return *list;
}

QString keyOf(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

bool usable(const QUrl& url) {
    return url.isValid() && !url.isEmpty();
}

}  // namespace

// Walks a copy, so the loop does not depend on the registry staying as it was while each manager
// cancels.
KVWebDataManagerDelegate::~KVWebDataManagerDelegate() {
    const std::vector<KVWebDataManager*> live = managers();
    for (KVWebDataManager* manager : live) manager->cancelForDelegate(this);
}

QString KVWebDataManager::cacheKeyForURL(const QUrl& url) {
    return keyOf(url);
}

const std::vector<KVWebDataManager*>& KVWebDataManager::liveManagers() {
    return managers();
}

KVWebDataManager& KVWebDataManager::sharedManager() {
    static auto* holder = new SandboxScoped<KVWebDataManager>;  // outlives exit-time teardown
    return holder->get([] { return std::make_shared<KVWebDataManager>(); });
}

KVWebDataManager::KVWebDataManager() {
    managers().push_back(this);
}

KVWebDataManager::~KVWebDataManager() {
    auto& list = managers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Downloaders are detached before cancelling, so this manager, being destroyed, is no longer
    // their delegate when they report.
    const auto running = downloaderForURL_;
    for (const auto& downloader : running) downloader->setDelegate(nullptr);
    for (const auto& entry : entries_) {
        entry.downloader->setDelegate(nullptr);
        entry.downloader->cancel();
    }
}

void KVWebDataManager::downloadWithURL(const QUrl& url, KVWebDataManagerDelegate* delegate,
                                       const QVariant& context, bool refreshCache, bool retryFailed,
                                       bool lowPriority) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!usable(url) || !delegate) return;
    const QString key = keyOf(url);
    // A URL that answered with an error status is dropped silently, with no answer to the
    // requester, until asked with retryFailed.
    if (!retryFailed && failedURLs_.contains(key)) return;
    if (!refreshCache) {
        // Ids start at 1, so a cache answer whose userInfo holds no number reads as 0 and matches
        // no lookup.
        const quint64 id = ++nextLookupId_;
        lookups_.push_back({id, delegate, delegate->lifeToken(), context, url, lowPriority});
        // A memory hit answers before this returns; a disk lookup answers on a later turn.
        KVDataCacheManager::sharedManager().queryDiskCacheForKey(key, this, QVariant::fromValue(id));
        return;
    }
    // With refreshCache the lookup is skipped, and the fetched bytes are stored again under the
    // key.
    enqueue(url, delegate, delegate->lifeToken(), context, lowPriority);
}

void KVWebDataManager::uploadWithURL(const QUrl& url, KVWebDataManagerDelegate* delegate,
                                     const QVariantMap& postInfo, const QVariant& context) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!usable(url) || !delegate) return;
    // Each upload gets its own downloader, kept out of the URL map, so uploads are never shared.
    entries_.push_back(
        {delegate, delegate->lifeToken(), context, KVWebDataDownloader::uploadWithURL(url, this, postInfo)});
    startDownloaderQueue();
}

void KVWebDataManager::enqueue(const QUrl& url, KVWebDataManagerDelegate* delegate,
                               const platform::LifetimeWatcher& alive, const QVariant& context, bool lowPriority) {
    // For a new key, operator[] inserts a null pointer that is filled in just below; a later
    // request for the same URL joins that downloader.
    std::shared_ptr<KVWebDataDownloader>& downloader = downloaderForURL_[keyOf(url)];
    if (!downloader) {
        downloader = KVWebDataDownloader::downloaderWithURL(url, this, QVariant(), lowPriority);
    } else if (!lowPriority) {
        downloader->setLowPriority(false);
    }
    // A requester asking twice for one URL gets two entries and two answers.
    entries_.push_back({delegate, alive, context, downloader});
    startDownloaderQueue();
}

void KVWebDataManager::startDownloaderQueue() {
    // Walked as a copy because start() may answer at once and take entries out of entries_.
    const std::vector<Entry> walk = entries_;
    for (std::size_t i = 0; i < walk.size(); ++i) {
        const auto& downloader = walk[i].downloader;
        // A downloader already answered (it failed at once during this walk) is not started again.
        if (downloader->delegate() == this && !downloader->isActivate()) downloader->start();
        // The check comes after the start, so indices 0 to 10, the first eleven entries, are
        // looked at; entries whose downloader is already running count toward that window too.
        if (i >= static_cast<std::size_t>(MaxConcurrentCount)) break;
    }
}

void KVWebDataManager::cancelForDelegate(KVWebDataManagerDelegate* delegate) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!delegate) return;
    // A cache answer for a dropped lookup then finds no id and is ignored.
    lookups_.erase(std::remove_if(lookups_.begin(), lookups_.end(),
                                  [delegate](const Lookup& l) { return l.requester == delegate; }),
                   lookups_.end());
    // Searched afresh each time because startDownloaderQueue() can change entries_ through an
    // immediate answer.
    for (;;) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [delegate](const Entry& e) { return e.requester == delegate; });
        if (it == entries_.end()) break;
        // Copied before the erase, so the downloader outlives its last entry until it is
        // cancelled.
        const std::shared_ptr<KVWebDataDownloader> downloader = it->downloader;
        entries_.erase(it);
        const bool stillWanted = std::any_of(entries_.begin(), entries_.end(),
                                             [&](const Entry& e) { return e.downloader == downloader; });
        if (!stillWanted) {
            // Detached and unmapped before cancel(), so its cancellation reaches no requester and
            // a new request for the URL makes a fresh downloader.
            forgetDownloader(*downloader);
            downloader->cancel();
        }
        startDownloaderQueue();
    }
}

std::vector<KVWebDataManager::Entry> KVWebDataManager::takeEntries(const KVWebDataDownloader& downloader) {
    std::vector<Entry> taken;
    auto it = std::stable_partition(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.downloader.get() != &downloader; });
    taken.assign(it, entries_.end());
    entries_.erase(it, entries_.end());
    return taken;
}

void KVWebDataManager::forgetDownloader(const KVWebDataDownloader& downloader) {
    // A null delegate also marks the downloader as answered, so startDownloaderQueue() never
    // starts it.
    const_cast<KVWebDataDownloader&>(downloader).setDelegate(nullptr);
    if (downloader.isPost()) return;
    auto it = downloaderForURL_.find(keyOf(downloader.url()));
    // Erased only if the map still holds this very downloader, not a newer one for the same URL.
    if (it != downloaderForURL_.end() && it->get() == &downloader) downloaderForURL_.erase(it);
}

void KVWebDataManager::dataCache(KVDataCacheManager&, const QByteArray& data, const QString&,
                                 const QVariant& userInfo) {
    const quint64 id = userInfo.value<quint64>();
    auto it = std::find_if(lookups_.begin(), lookups_.end(), [id](const Lookup& l) { return l.id == id; });
    if (it == lookups_.end()) return;
    // Copied because erase() invalidates the iterator; a requester destroyed meanwhile is skipped
    // through its life token.
    const Lookup lookup = *it;
    lookups_.erase(it);
    if (lookup.alive) lookup.requester->webDataFinishWithData(data, lookup.context, true);
}

void KVWebDataManager::dataCache(KVDataCacheManager&, const QString&, const QVariant& userInfo) {
    const quint64 id = userInfo.value<quint64>();
    auto it = std::find_if(lookups_.begin(), lookups_.end(), [id](const Lookup& l) { return l.id == id; });
    if (it == lookups_.end()) return;
    const Lookup lookup = *it;
    lookups_.erase(it);
    if (!lookup.alive) return;
    enqueue(lookup.url, lookup.requester, lookup.alive, lookup.context, lookup.lowPriority);
}

void KVWebDataManager::dataDownloader(KVWebDataDownloader& downloader, const QByteArray& data) {
    // Keeps the downloader alive while its entries, which may own the last references, are taken
    // out and it leaves the URL map.
    auto keep = downloader.shared_from_this();
    std::vector<Entry> waiting = takeEntries(downloader);
    forgetDownloader(downloader);
    // Only a null array means an error status; an empty non-null one takes the success path and is
    // cached.
    if (data.isNull()) {
        // Only here is a URL marked failed; errors reported as text never mark it.
        if (!downloader.isPost()) failedURLs_.insert(keyOf(downloader.url()));
        for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
            if (it->alive) it->requester->webDataFailWithError(QString(), it->context);
        }
    } else {
        // Cached before anyone is told, so a requester that asks again at once finds it.
        if (!downloader.isPost())
            KVDataCacheManager::sharedManager().storeData(data, keyOf(downloader.url()));
        for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
            if (it->alive) it->requester->webDataFinishWithData(data, it->context, false);
        }
    }
    startDownloaderQueue();
}

void KVWebDataManager::dataDownloader(KVWebDataDownloader& downloader, float progress) {
    // Only the first waiting entry for this downloader is told, so other requesters of the same
    // URL get no progress.
    for (const auto& entry : entries_) {
        if (entry.downloader.get() != &downloader) continue;
        if (entry.alive) entry.requester->webDataCurrentProgress(progress);
        return;
    }
}

void KVWebDataManager::dataDownloader(KVWebDataDownloader& downloader, const QString& error) {
    auto keep = downloader.shared_from_this();
    std::vector<Entry> waiting = takeEntries(downloader);
    forgetDownloader(downloader);
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        if (it->alive) it->requester->webDataFailWithError(error, it->context);
    }
    // Refills the window that the finished downloader freed.
    startDownloaderQueue();
}

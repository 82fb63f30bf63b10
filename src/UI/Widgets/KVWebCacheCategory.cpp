#include "UI/Widgets/KVWebCacheCategory.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/Url.h"
#include "Platform/Ui/Window.h"
#include "Service/KVDataCacheManager.h"
#include "Service/KVWebDataManager.h"
#include "UI/Widgets/UIImageViewWithProgress.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>
#include <vector>

namespace {

// The pixels a view draws its picture at: its bounds at the screen's scale, for the modes that fit the
// picture to the bounds. Empty (the decode budget alone decides) for the modes that draw it at its own
// size, and for a view not laid out yet.
QSize drawnPixels(const ui::ImageView* view) {
    switch (view->contentMode()) {
        case ui::ContentMode::ScaleToFill:
        case ui::ContentMode::ScaleAspectFit:
        case ui::ContentMode::ScaleAspectFill:
        case ui::ContentMode::Redraw:
            break;
        default:
            return {};
    }
    const QSizeF points = view->bounds().size();
    if (points.isEmpty())
        return {};
    const qreal scale = view->window() ? view->window()->screenScale() : platform::device::screenScale();
    return QSize(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale)));
}

// Decoded pictures of recent addresses. A list scrolled back and forth shows the same icons again and
// again; decoding each anew for every row it fills costs more than drawing the row. A picture refused or
// failed is remembered too (absent), so it is neither decoded again nor fetched again for the next view.
// Kept for the process (never destroyed: its pixmaps must not outlive the application object), main
// thread only.
struct DecodedPicture {
    QByteArray data;
    ui::Image image;
    QSize cover;             // what it was decoded to cover; empty: no more than the budget asked
    bool isPicture = true;   // absent: the header read (a picture refused or broken), else no picture at all
};

QCache<QString, DecodedPicture>& decodedPictures() {
    static auto* cache = new QCache<QString, DecodedPicture>(16 * 1024 * 1024);
    return *cache;
}

bool covers(const QSize& decodedFor, const QSize& wanted) {
    if (decodedFor.isEmpty())
        return true;
    return !wanted.isEmpty() && decodedFor.width() >= wanted.width() && decodedFor.height() >= wanted.height();
}

// What covers both: an empty size (the budget decides) covers any.
QSize coverOfBoth(const QSize& a, const QSize& b) {
    return a.isEmpty() || b.isEmpty() ? QSize() : a.expandedTo(b);
}

bool headerReads(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size().isValid();
}

bool knownRefused(const QString& address) {
    const DecodedPicture* hit = decodedPictures().object(address);
    return hit && hit->image.isNull();
}

class KVWebImageLoader;

using DecodeGate = std::function<void(const QString&, std::stop_token)>;

// One decode of one address's bytes; every view that asks for the same bytes at no larger a size while it
// waits or runs waits for it instead of decoding them again. The worker reads only what is set when it is
// made; the views waiting are the main thread's.
struct Decode {
    Decode(QUrl url, QByteArray data, QSize cover, DecodeGate gate)
        : url(std::move(url)), data(std::move(data)), cover(cover), gate(std::move(gate)) {}

    const QUrl url;
    const QByteArray data;
    const QSize cover;
    const DecodeGate gate;
    std::stop_source stop;   // asked when nobody waits for it any more, or the application goes
    QList<QPointer<KVWebImageLoader>> waiting;
};

QHash<QString, std::shared_ptr<Decode>>& decodesUnderWay() {
    static QHash<QString, std::shared_ptr<Decode>> decodes;
    return decodes;
}

DecodeGate& decodeGate() {
    static DecodeGate gate;
    return gate;
}

void finishDecode(const std::shared_ptr<Decode>& decode, const ui::Image& image, bool isPicture);

// A picture from outside may take a second or more to decode however small it is drawn (a large JPEG
// decoded at 1/8 still reads every block), so none is decoded on the main thread. Two threads: one slow
// picture does not hold back the rest. The decodes waiting for a thread are served newest first: a list
// flung through asks for every row it passes, and the rows it comes to rest on ask last. A decode nobody
// waits for any more leaves the queue, or is stopped where it is (a JPEG within a row of blocks; other
// formats decode to their end) and reports nothing. Owned by the application object: when it goes, the
// waiting decodes are dropped and the running ones stopped before it waits for them.
class DecodeQueue : public QObject {
public:
    explicit DecodeQueue(QObject* parent) : QObject(parent) { pool_.setMaxThreadCount(2); }
    ~DecodeQueue() override {
        std::vector<std::shared_ptr<Decode>> running;
        {
            std::lock_guard lock(mutex_);
            queued_.clear();
            running = running_;
        }
        // Stopped outside the lock: a stop runs the token's callbacks here, and one may come back to the queue.
        for (const std::shared_ptr<Decode>& decode : running)
            decode->stop.request_stop();
        pool_.clear();
        pool_.waitForDone();
    }

    void push(std::shared_ptr<Decode> decode) {
        {
            std::lock_guard lock(mutex_);
            queued_.push_back(std::move(decode));
        }
        // Each task runs whichever decode is newest when a thread takes it; one dropped leaves a task that
        // finds nothing or another's.
        pool_.start([this] { runNewest(); });
    }

    void abandon(const std::shared_ptr<Decode>& decode) {
        bool wasQueued = false;
        {
            std::lock_guard lock(mutex_);
            wasQueued = std::erase(queued_, decode) > 0;
        }
        // A stop runs the token's callbacks on this thread; one may come back to the queue.
        if (!wasQueued)
            decode->stop.request_stop();
    }

private:
    void runNewest() {
        std::shared_ptr<Decode> decode;
        {
            std::lock_guard lock(mutex_);
            if (queued_.empty())
                return;
            decode = std::move(queued_.back());
            queued_.pop_back();
            running_.push_back(decode);
        }
        run(decode);
        std::lock_guard lock(mutex_);
        std::erase(running_, decode);
    }

    static void run(const std::shared_ptr<Decode>& decode) {
        const std::stop_token stop = decode->stop.get_token();
        if (decode->gate)
            decode->gate(decode->url.toString(), stop);
        const ui::Image image = ui::Image::fromData(decode->data, 1.0, decode->cover, stop);
        // Stopped, it says nothing of the bytes: they are neither remembered as refused nor dropped.
        if (stop.stop_requested())
            return;
        const bool isPicture = !image.isNull() || headerReads(decode->data);
        platform::main_thread::post([decode, image, isPicture] { finishDecode(decode, image, isPicture); });
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<Decode>> queued_;   // the newest last
    std::vector<std::shared_ptr<Decode>> running_;
    QThreadPool pool_;
};

QPointer<DecodeQueue>& queueHolder() {
    static QPointer<DecodeQueue> queue;
    return queue;
}

DecodeQueue& decodeQueue() {
    QPointer<DecodeQueue>& queue = queueHolder();
    if (!queue)
        queue = new DecodeQueue(QCoreApplication::instance());
    return *queue;
}

// Nobody waits for the decode any more: a later request for its address starts afresh.
void abandon(const std::shared_ptr<Decode>& decode) {
    auto& underWay = decodesUnderWay();
    const QString address = decode->url.toString();
    if (underWay.value(address) == decode)
        underWay.remove(address);
    if (DecodeQueue* queue = queueHolder())
        queue->abandon(decode);
}

// The view's requester: a child of the view, so it goes (and leaves the manager and its decode) with it.
class KVWebImageLoader : public QObject, public KVWebDataManagerDelegate {
public:
    explicit KVWebImageLoader(ui::ImageView* view) : QObject(view), view_(view) {}
    ~KVWebImageLoader() override { stopAwaiting(); }

    QUrl current;
    std::function<ui::Image(const ui::Image&)> shape;

    void webDataFinishWithData(const QByteArray& data, const QVariant& context, bool) override;

    // The decode of `current` the view waits for.
    const std::shared_ptr<Decode>& awaited() const { return awaited_; }
    void await(const std::shared_ptr<Decode>& decode) {
        if (decode == awaited_)
            return;
        stopAwaiting();
        awaited_ = decode;
        awaited_->waiting.append(this);
    }
    // The last view to stop waiting for a decode drops it, or stops it if it runs.
    void stopAwaiting() {
        const std::shared_ptr<Decode> decode = std::exchange(awaited_, nullptr);
        if (!decode)
            return;
        decode->waiting.removeIf(
            [this](const QPointer<KVWebImageLoader>& loader) { return !loader || loader == this; });
        if (decode->waiting.isEmpty())
            abandon(decode);
    }
    // The decode finished: the view waits for nothing.
    void decoded() { awaited_.reset(); }

    // The picture of the address the view asks for, decoded or refused.
    void show(const ui::Image& image, bool isPicture) {
        if (!view_)
            return;
        if (image.isNull()) {
            // A picture refused or broken keeps the placeholder; bytes that are no picture at all clear the view.
            if (!isPicture)
                view_->setImage(ui::Image());
            return;
        }
        view_->setImage(shape ? shape(image) : image);
    }

    void webDataCurrentProgress(float progress) override {
        auto* withProgress = qobject_cast<UIImageViewWithProgress*>(view_.data());
        if (!withProgress || !withProgress->progress())
            return;
        withProgress->progress()->setHidden(false);
        UILabelDownProgress::setProgress(withProgress->progress(), progress);
    }

    void webDataFailWithError(const QString&, const QVariant&) override {}   // the placeholder stays

private:
    QPointer<ui::ImageView> view_;
    std::shared_ptr<Decode> awaited_;
};

// The bytes of a picture refused or broken do not stay in the data cache as if they were a picture.
void forgetData(const QUrl& url) {
    KVDataCacheManager::sharedManager().removeDataForKey(KVWebDataManager::cacheKeyForURL(url));
}

// Back on the main thread: the decode is remembered (unless a decode of the same bytes that covers more
// came first) and shown by every view still waiting for it.
void finishDecode(const std::shared_ptr<Decode>& decode, const ui::Image& image, bool isPicture) {
    const QString address = decode->url.toString();
    auto& underWay = decodesUnderWay();
    if (underWay.value(address) == decode)
        underWay.remove(address);
    auto& cache = decodedPictures();
    const DecodedPicture* held = cache.object(address);
    if (!held || held->data != decode->data || held->image.isNull() || !covers(held->cover, decode->cover)) {
        const qsizetype cost = std::max<qsizetype>(1, image.byteCount() + decode->data.size());
        cache.insert(address, new DecodedPicture{decode->data, image, decode->cover, isPicture}, cost);
    }
    if (image.isNull())
        forgetData(decode->url);
    const QList<QPointer<KVWebImageLoader>> waiting = std::exchange(decode->waiting, {});
    for (const QPointer<KVWebImageLoader>& loader : waiting) {
        if (loader && loader->awaited() == decode) {
            loader->decoded();
            loader->show(image, isPicture);
        }
    }
}

// The decode under way for these bytes that covers `cover`, else a new one, covering also what an earlier
// decode of them covered.
std::shared_ptr<Decode> decodeFor(const QUrl& url, const QByteArray& data, const QSize& cover) {
    const QString address = url.toString();
    auto& underWay = decodesUnderWay();
    const std::shared_ptr<Decode> running = underWay.value(address);
    if (running && running->data == data && covers(running->cover, cover))
        return running;
    QSize wanted = cover;
    if (const DecodedPicture* hit = decodedPictures().object(address); hit && hit->data == data)
        wanted = coverOfBoth(wanted, hit->cover);   // drawn larger than before: decoded again, to cover both
    if (running && running->data == data)
        wanted = coverOfBoth(wanted, running->cover);
    auto decode = std::make_shared<Decode>(url, data, wanted, decodeGate());
    underWay.insert(address, decode);
    decodeQueue().push(decode);
    return decode;
}

void KVWebImageLoader::webDataFinishWithData(const QByteArray& data, const QVariant& context, bool) {
    // A late answer for an address the view no longer asks for is dropped.
    if (!view_ || current.isEmpty() || context.toString() != current.toString())
        return;
    const QSize cover = drawnPixels(view_);
    // Decoded before, at a size that covers this view, or refused: shown at once.
    if (const DecodedPicture* hit = decodedPictures().object(current.toString());
        hit && hit->data == data && (hit->image.isNull() || covers(hit->cover, cover))) {
        stopAwaiting();
        if (hit->image.isNull())
            forgetData(current);
        show(hit->image, hit->isPicture);
        return;
    }
    await(decodeFor(current, data, cover));
}

KVWebImageLoader* loaderFor(const ui::ImageView* view) {
    if (!view)
        return nullptr;
    for (QObject* child : view->children()) {
        if (auto* loader = dynamic_cast<KVWebImageLoader*>(child))
            return loader;
    }
    return nullptr;
}

KVWebImageLoader* ensureLoader(ui::ImageView* view) {
    KVWebImageLoader* loader = loaderFor(view);
    return loader ? loader : new KVWebImageLoader(view);
}

void load(ui::ImageView* view, const QUrl& url, bool refreshCache, const ui::Image& placeholder) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!view)
        return;
    KVWebImageLoader* loader = ensureLoader(view);
    KVWebDataManager& manager = KVWebDataManager::sharedManager();
    manager.cancelForDelegate(loader);
    // Only web addresses are fetched: a reply naming file:, qrc: or data: must not read local data.
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const QUrl asked = web && url.isValid() && !url.isEmpty() && !url.host().isEmpty() ? url : QUrl();
    // Asked again for the same address (a table reloaded), the view keeps its decode until the bytes answer
    // and picks it up again, instead of stopping it and starting over.
    if (refreshCache || asked.isEmpty() || asked != loader->current)
        loader->stopAwaiting();
    loader->current = asked;
    view->setImage(placeholder);
    if (loader->current.isEmpty())
        return;
    // A picture refused in this run is not fetched again unless the caller asks for a fresh copy.
    if (!refreshCache && knownRefused(loader->current.toString()))
        return;
    // The address goes along as the context, so the answer says which address it is for.
    manager.downloadWithURL(loader->current, loader, loader->current.toString(), refreshCache);
}

}  // namespace

namespace UIImageViewKVWebCache {

void setImageWithString(ui::ImageView* view, const QString& address) {
    setImageWithString(view, address, ui::Image());
}

void setImageWithString(ui::ImageView* view, const QString& address, const ui::Image& placeholder) {
    const std::optional<QUrl> url = platform::urlWithString(address);
    setImageWithURL(view, url.value_or(QUrl()), false, placeholder);
}

void setImageWithURL(ui::ImageView* view, const QUrl& url) { setImageWithURL(view, url, false, ui::Image()); }

void setImageWithURL(ui::ImageView* view, const QUrl& url, const ui::Image& placeholder) {
    setImageWithURL(view, url, false, placeholder);
}

void setImageWithURL(ui::ImageView* view, const QUrl& url, bool refreshCache) {
    setImageWithURL(view, url, refreshCache, ui::Image());
}

void setImageWithURL(ui::ImageView* view, const QUrl& url, bool refreshCache, const ui::Image& placeholder) {
    if (KVWebImageLoader* loader = loaderFor(view))
        loader->shape = nullptr;
    load(view, url, refreshCache, placeholder);
}

void setImageWithURL(ui::ImageView* view, const QUrl& url, const ui::Image& placeholder,
                     std::function<ui::Image(const ui::Image&)> shape) {
    if (!view)
        return;
    ensureLoader(view)->shape = std::move(shape);
    load(view, url, false, placeholder);
}

void cancelCurrentImageLoad(ui::ImageView* view) {
    YOQUEL_ASSERT_MAIN_THREAD();
    KVWebImageLoader* loader = loaderFor(view);
    if (!loader)
        return;
    KVWebDataManager::sharedManager().cancelForDelegate(loader);
    loader->stopAwaiting();
    loader->current = QUrl();
}

void setDecodeGateForTesting(std::function<void(const QString& address, std::stop_token stop)> gate) {
    YOQUEL_ASSERT_MAIN_THREAD();
    decodeGate() = std::move(gate);
}

QUrl currentImageURL(const ui::ImageView* view) {
    const KVWebImageLoader* loader = loaderFor(view);
    return loader ? loader->current : QUrl();
}

}  // namespace UIImageViewKVWebCache

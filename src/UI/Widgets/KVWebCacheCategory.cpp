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
#include <QImageReader>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <cmath>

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
    QSize cover;   // what it was decoded to cover; empty: no more than the budget asked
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

ui::Image decodedImage(const QString& address, const QByteArray& data, const QSize& cover) {
    auto& cache = decodedPictures();
    QSize wanted = cover;
    if (const DecodedPicture* hit = cache.object(address); hit && hit->data == data) {
        if (hit->image.isNull() || covers(hit->cover, cover))
            return hit->image;
        // Drawn larger than before: decoded again, to cover both.
        wanted = wanted.expandedTo(hit->cover);
    }
    const ui::Image image = ui::Image::fromData(data, 1.0, wanted);
    const qsizetype cost = std::max<qsizetype>(1, image.byteCount() + data.size());
    cache.insert(address, new DecodedPicture{data, image, wanted}, cost);
    return image;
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

// The view's requester: a child of the view, so it goes (and leaves the manager) with it.
class KVWebImageLoader : public QObject, public KVWebDataManagerDelegate {
public:
    explicit KVWebImageLoader(ui::ImageView* view) : QObject(view), view_(view) {}

    QUrl current;
    std::function<ui::Image(const ui::Image&)> shape;

    void webDataFinishWithData(const QByteArray& data, const QVariant& context, bool) override {
        // A late answer for an address the view no longer asks for is dropped.
        if (!view_ || current.isEmpty() || context.toString() != current.toString())
            return;
        const ui::Image image = decodedImage(current.toString(), data, drawnPixels(view_));
        if (image.isNull()) {
            // The bytes do not stay cached as if they were a picture. A picture refused or broken keeps the
            // placeholder; bytes that are no picture at all clear the view.
            KVDataCacheManager::sharedManager().removeDataForKey(KVWebDataManager::cacheKeyForURL(current));
            if (!headerReads(data)) view_->setImage(ui::Image());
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
};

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
    loader->current = web && url.isValid() && !url.isEmpty() && !url.host().isEmpty() ? url : QUrl();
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
    loader->current = QUrl();
}

QUrl currentImageURL(const ui::ImageView* view) {
    const KVWebImageLoader* loader = loaderFor(view);
    return loader ? loader->current : QUrl();
}

}  // namespace UIImageViewKVWebCache

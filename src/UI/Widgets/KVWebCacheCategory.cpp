#include "UI/Widgets/KVWebCacheCategory.h"

#include "Platform/Core/MainThread.h"
#include "Platform/Core/Url.h"
#include "Service/KVWebDataManager.h"
#include "UI/Widgets/UIImageViewWithProgress.h"

#include <QCache>
#include <QObject>
#include <QPointer>

#include <algorithm>

namespace {

// Decoded pictures of recent addresses. A list scrolled back and forth shows the same icons again and
// again; decoding each anew for every row it fills costs more than drawing the row. Kept for the process
// (never destroyed: its pixmaps must not outlive the application object), main thread only.
ui::Image decodedImage(const QString& address, const QByteArray& data) {
    struct Entry {
        QByteArray data;
        ui::Image image;
    };
    static auto* cache = new QCache<QString, Entry>(16 * 1024 * 1024);
    if (const Entry* hit = cache->object(address); hit && hit->data == data)
        return hit->image;
    const ui::Image image = ui::Image::fromData(data);
    const qsizetype cost = std::max<qsizetype>(1, image.byteCount());
    cache->insert(address, new Entry{data, image}, cost);
    return image;
}

// The view's requester: a child of the view, so it goes (and leaves the manager) with it.
class KVWebImageLoader : public QObject, public KVWebDataManagerDelegate {
public:
    explicit KVWebImageLoader(ui::ImageView* view) : QObject(view), view_(view) {}

    QUrl current;

    void webDataFinishWithData(const QByteArray& data, const QVariant& context, bool) override {
        // A late answer for an address the view no longer asks for is dropped.
        if (!view_ || current.isEmpty() || context.toString() != current.toString())
            return;
        view_->setImage(decodedImage(current.toString(), data));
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
    // The address goes along as the context, so the answer says which address it is for.
    manager.downloadWithURL(loader->current, loader, loader->current.toString(), refreshCache);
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

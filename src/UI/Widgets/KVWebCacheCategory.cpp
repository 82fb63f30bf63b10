#include "UI/Widgets/KVWebCacheCategory.h"

#include "Platform/Core/Url.h"
#include "Service/KVWebDataManager.h"
#include "UI/Widgets/UIImageViewWithProgress.h"

#include <QObject>
#include <QPointer>

namespace {

// The view's requester: a child of the view, so it goes (and leaves the manager) with it.
class KVWebImageLoader : public QObject, public KVWebDataManagerDelegate {
public:
    explicit KVWebImageLoader(ui::ImageView* view) : QObject(view), view_(view) {}

    QUrl current;

    void webDataFinishWithData(const QByteArray& data, const QVariant& context, bool) override {
        // A late answer for an address the view no longer asks for is dropped.
        if (!view_ || current.isEmpty() || context.toString() != current.toString())
            return;
        view_->setImage(ui::Image::fromData(data));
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

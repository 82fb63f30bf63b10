/*
 * Two paged picture strips. UIGalleryView turns a list of UIGalleryModel items into one image page
 * each, loading the portrait or landscape address through the web cache, putting a play badge on
 * video items and an optional blend mask over the lower part, with a title and page bar that
 * follows the resting page; taps go to its delegate. UIGalleryView::galleryItems hands the
 * pictures its pages currently show, with their addresses, in the form
 * UIMTGalleryView::setGalleryItems takes. UIMTGalleryView shows such a list full size, turning
 * wide pictures upright, and on tap removes itself under a ripple transition on the key window.
 * Any change of items, orientation or insets rebuilds every page from scratch.
 */
#include "UI/Detail/UIGalleryView.h"

#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/Window.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Core/Url.h"
#include "UI/Widgets/KVWebCacheCategory.h"

UIGalleryModel::UIGalleryModel(const QString& imageUrl, const QString& imageUrlLandscape, const QString& title,
                               const QVariant& userObject)
    : imageUrl_(imageUrl), imageUrlLandscape_(imageUrlLandscape), title_(title), userObject_(userObject) {}

// Only a string user object ending in kVideoSuffix marks a video; a user object of any other type
// never does, even when it converts to such a string.
bool UIGalleryModel::isVideo() const {
    return userObject_.typeId() == QMetaType::QString &&
           userObject_.toString().endsWith(QLatin1String(UIGalleryView::kVideoSuffix));
}

// ---- UIGalleryView

UIGalleryView::UIGalleryView(const QRectF& frame) : ui::View(frame) {
    const QRectF b = bounds();
    itemsContainer_ = new ui::ScrollView(b);
    itemsContainer_->setPagingEnabled(true);
    itemsContainer_->setShowsHorizontalScrollIndicator(false);
    itemsContainer_->setShowsVerticalScrollIndicator(false);
    itemsContainer_->setBackgroundColor(Qt::transparent);
    itemsContainer_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    itemsContainer_->setDelegate(this);
    addSubview(itemsContainer_);

    // A 20-point bar along the bottom edge, black at alpha 102 of 255; the pager takes its right
    // 120 points and the title starts 5 points from the left.
    pageAndTitleContainer_ = new ui::View(QRectF(0, b.height() - 20, b.width(), 20));
    pageAndTitleContainer_->setBackgroundColor(QColor(0, 0, 0, 102));
    pageAndTitleContainer_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    addSubview(pageAndTitleContainer_);
    itemsPager_ = new ui::PageControl(QRectF(b.width() - 120, 0, 120, 20));
    itemsPager_->setBackgroundColor(Qt::transparent);
    itemsPager_->setAutoresizingMask(ui::FlexibleLeftMargin);
    pageAndTitleContainer_->addSubview(itemsPager_);
    itemTitle_ = new ui::Label(QRectF(5, 0, b.width() - 5, 20));
    itemTitle_->setTextAlignment(ui::TextAlignment::Left);
    itemTitle_->setFont(platform::text::systemFont(12));
    itemTitle_->setTextColor(Qt::white);
    itemTitle_->setBackgroundColor(Qt::transparent);
    itemTitle_->setAutoresizingMask(ui::FlexibleRightMargin);
    pageAndTitleContainer_->addSubview(itemTitle_);

    itemsContainer_->addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer* g) {
        if (g->state() == ui::GestureRecognizer::Recognized) itemTapped();
    }));
}

UIGalleryView::~UIGalleryView() = default;

void UIGalleryView::setGalleryItems(const QList<UIGalleryModelPtr>& items) {
    std::lock_guard guard(lock_);
    // Null entries are dropped here, so layoutItems, itemTapped and galleryItems may dereference
    // every stored model without checking.
    items_.clear();
    for (const UIGalleryModelPtr& item : items) {
        if (item) items_.append(item);
    }
    layoutItems();
}

void UIGalleryView::setBlendMaskImage(const ui::Image& mask) { blendMask_ = mask; }

void UIGalleryView::setPagerHidden(bool hidden) { pageAndTitleContainer_->setHidden(hidden); }

// Each of these setters rebuilds all pages at once.
void UIGalleryView::setLandscape(bool landscape) {
    landscape_ = landscape;
    layoutItems();
}

void UIGalleryView::setGalleryItemEdgeInset(const ui::EdgeInsets& insets) {
    insets_ = insets;
    layoutItems();
}

void UIGalleryView::layoutItems() {
    std::lock_guard guard(lock_);
    // Every page is deleted and built again; afterwards pages_ and overlays_ run parallel to
    // items_, one entry per item, with a null overlay for items that are not videos.
    for (ui::View* v : itemsContainer_->subviews()) delete v;
    pages_.clear();
    overlays_.clear();
    const QSizeF size = itemsContainer_->bounds().size();
    for (int i = 0; i < items_.size(); ++i) {
        const UIGalleryModelPtr& item = items_.at(i);
        // Page i starts at width * i plus the left inset; with width 320 and insets of 10 left and
        // right, page 1 sits at x 330 and is 300 wide.
        auto* page = new ui::ImageView(QRectF(size.width() * i + insets_.left, insets_.top,
                                              size.width() - insets_.left - insets_.right,
                                              size.height() - insets_.top - insets_.bottom));
        page->setContentMode(ui::ContentMode::ScaleAspectFill);
        page->setClipsToBounds(true);
        itemsContainer_->addSubview(page);
        // The landscape flag picks which address of the model is loaded.
        const QString address = landscape_ ? item->imageUrlLandscape() : item->imageUrl();
        if (address.isEmpty())
            page->setImage(ui::Image::named(QStringLiteral("placeHolder.png")));   // a page with no picture of its own
        else
            UIImageViewKVWebCache::setImageWithString(page, address);
        pages_.append(page);
        ui::ImageView* overlay = nullptr;
        if (item->isVideo()) {
            const ui::Image play = ui::Image::named(QStringLiteral("app_detail_video_defalt"));
            const QSizeF s = play.size();
            const QRectF pb = page->bounds();
            // The play badge is centred across the page and raised 10 points above its vertical
            // centre.
            overlay = new ui::ImageView(QRectF((pb.width() - s.width()) / 2, (pb.height() - s.height()) / 2 - 10,
                                               s.width(), s.height()));
            overlay->setImage(play);
            page->addSubview(overlay);
        }
        overlays_.append(overlay);
        if (!blendMask_.isNull()) {
            const QRectF pb = page->bounds();
            // The mask covers the lower three quarters of the page.
            auto* mask = new ui::ImageView(QRectF(0, pb.height() / 4, pb.width(), pb.height() * 3 / 4));
            mask->setImage(blendMask_);
            page->addSubview(mask);
        }
    }
    // A rebuild always returns to the first page: title, pager and content offset are reset
    // together.
    itemTitle_->setText(items_.isEmpty() ? QString() : items_.first()->title());
    itemsPager_->setNumberOfPages(int(items_.size()));
    itemsPager_->setCurrentPage(0);
    // The content is exactly one container width per item, so no items give zero width and nothing
    // to scroll.
    itemsContainer_->setContentSize(QSizeF(items_.size() * size.width(), size.height()));
    itemsContainer_->setContentOffset(QPointF(0, 0));
}

ui::ImageView* UIGalleryView::pageImageView(int page) const {
    return page >= 0 && page < pages_.size() ? pages_.at(page) : nullptr;
}

ui::ImageView* UIGalleryView::playOverlay(int page) const {
    return page >= 0 && page < overlays_.size() ? overlays_.at(page) : nullptr;
}

// The page is the whole number of container widths scrolled; with width 320 and offset 650 it is
// page 2. A zero width returns page 0 rather than dividing by it.
int UIGalleryView::currentPage() const {
    const qreal width = itemsContainer_->bounds().width();
    if (width <= 0) return 0;
    return int(std::floor(itemsContainer_->contentOffset().x() / width));
}

void UIGalleryView::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    Q_UNUSED(scrollView);
    const int page = currentPage();
    // An offset outside the items, such as with an empty gallery, leaves title and pager
    // unchanged.
    if (page < 0 || page >= items_.size()) return;
    itemTitle_->setText(items_.at(page)->title());
    itemsPager_->setCurrentPage(page);
}

void UIGalleryView::itemTapped() {
    const int page = currentPage();
    UIGalleryViewDelegate* d = delegate_.get();
    if (page < 0 || page >= items_.size() || !d) return;
    // When the first item is a video, page 0 plays it with the user object string as its address,
    // and later pages are reported one lower, so the index counts from the first picture, as
    // galleryItems does when only the first item is a video.
    if (items_.first()->isVideo()) {
        if (page == 0)
            d->uiGalleryViewShouldPlayVideo(this, items_.first()->userObject().toString());
        else
            d->uiGalleryViewTappedAtItem(this, items_.at(page), page - 1);
        return;
    }
    // Without a leading video the page number is passed through unchanged.
    d->uiGalleryViewTappedAtItem(this, items_.at(page), page);
}

QList<UIGalleryPicture> UIGalleryView::galleryItems() const {
    std::lock_guard guard(lock_);
    QList<UIGalleryPicture> out;
    // Bounded by both lists; video items are skipped. The image is whatever the page holds now
    // (placeholder, loaded picture or none), and the address is always the portrait one, even in
    // landscape mode.
    for (int i = 0; i < pages_.size() && i < items_.size(); ++i) {
        const UIGalleryModelPtr& item = items_.at(i);
        if (item->isVideo()) continue;
        out.append({pages_.at(i)->image(), item->imageUrl()});
    }
    return out;
}

// ---- UIMTGalleryView

UIMTGalleryView::UIMTGalleryView(const QRectF& frame) : ui::View(frame) {
    setBackgroundColor(Qt::black);
    itemsContainer_ = new ui::ScrollView(bounds());
    itemsContainer_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    itemsContainer_->setBackgroundColor(QColor(0x80, 0x80, 0x80));
    itemsContainer_->setShowsHorizontalScrollIndicator(false);
    itemsContainer_->setShowsVerticalScrollIndicator(false);
    itemsContainer_->setPagingEnabled(true);
    addSubview(itemsContainer_);
    itemsContainer_->addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer* g) {
        if (g->state() == ui::GestureRecognizer::Recognized) itemTapped();
    }));
}

UIMTGalleryView::~UIMTGalleryView() = default;

// An index outside the list leaves the strip on its first page.
void UIMTGalleryView::setGalleryItems(const QList<UIGalleryPicture>& items, int curIndex) {
    std::lock_guard guard(lock_);
    for (ui::View* v : itemsContainer_->subviews()) delete v;
    pages_.clear();
    const QRectF b = itemsContainer_->bounds();
    for (int i = 0; i < items.size(); ++i) {
        // Each page fills the whole container and stretches its picture to it.
        auto* page = new ui::ImageView(QRectF(b.width() * i, 0, b.width(), b.height()));
        page->setClipsToBounds(true);
        page->setContentMode(ui::ContentMode::ScaleToFill);
        const UIGalleryPicture& item = items.at(i);
        // A wide screenshot fills the upright screen turned on its side.
        const auto upright = [](const ui::Image& picture) {
            const QSizeF s = picture.size();
            // A picture wider than tall is turned by 90 degrees; the same function is handed to
            // the cache call for the picture it loads.
            return s.width() > s.height() ? picture.rotatedBy90() : picture;
        };
        // A missing picture stays empty instead of being measured.
        const ui::Image shown = item.image.isNull() ? ui::Image() : upright(item.image);
        if (item.address.isEmpty()) {
            page->setImage(shown);
        } else {
            // The small gallery's picture was decoded for its own size: it stands in while the page loads
            // the picture at the size it fills.
            UIImageViewKVWebCache::setImageWithURL(page, platform::urlWithString(item.address).value_or(QUrl()), shown,
                                                   upright);
        }
        itemsContainer_->addSubview(page);
        pages_.append(page);
    }
    itemsContainer_->setContentSize(QSizeF(items.size() * b.width(), b.height()));
    itemsContainer_->setContentOffset(QPointF(0, 0));
    if (curIndex >= 0 && curIndex < items.size())
        itemsContainer_->scrollRectToVisible(QRectF(b.width() * curIndex, 0, b.width(), b.height()), false);
}

void UIMTGalleryView::itemTapped() {
    // With dismissWhenTap_ unset, taps do nothing.
    if (!dismissWhenTap_) return;
    // The view leaves its superview first so the window transition plays over its removal;
    // deletion is deferred because this runs inside the callback of a gesture recognizer on one of
    // its own subviews.
    removeFromSuperview();
    addGalleryTransition();
    deleteLater();
}

void addGalleryTransition(std::function<void(bool)> didStop) {
    ui::Window* window = ui::Application::shared().keyWindow();
    // Without a key window no transition is added, and didStop is never called.
    if (!window) return;
    auto transition = ui::Transition::animation();
    transition->duration = 1.0;
    transition->timingFunction = ui::AnimationCurve::EaseInOut;
    transition->type = QStringLiteral("rippleEffect");
    transition->subtype = QStringLiteral("fromLeft");
    transition->didStop = std::move(didStop);
    // A one-second ease-in-out ripple from the left, added to the window's layer under the key
    // "animation".
    window->layer()->addAnimation(transition, QStringLiteral("animation"));
}

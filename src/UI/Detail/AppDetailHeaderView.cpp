/*
 * Builds the detail screen's header: a gallery sent behind everything, the icon, a title that runs
 * as a marquee when too long, the English title and three tab buttons. The tab buttons carry tags
 * 0 to 2 and are found again by scanning subviews for buttons. Tapping one stores selectedIndex_,
 * moves the selected mark and tells the weak delegate; gallery events are relayed to the same
 * delegate. setSelectedIndex goes through the tap path and notifies, while setSelectedIndexTin
 * only moves the marks and index without notifying.
 */
#include "UI/Detail/AppDetailHeaderView.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "UI/Widgets/ViewExtensions.h"

namespace {

// Tab titles in tag order 0, 1, 2.
const QStringList kTabTitles{QStringLiteral("简介"), QStringLiteral("相关"), QStringLiteral("评论")};

}  // namespace

// This constructor builds only the grey background; loadFromLayout adds the parts, which is why
// every setter checks its outlet for null first.
AppDetailHeaderView::AppDetailHeaderView(qreal width) : ui::View(QRectF(0, 0, width, kHeight)) {
    setBackgroundColor(QColor(0x80, 0x80, 0x80));
}

AppDetailHeaderView::~AppDetailHeaderView() = default;

AppDetailHeaderView* AppDetailHeaderView::loadFromLayout() {
    auto* header = new AppDetailHeaderView(320);
    header->setBackgroundColor(QColor(0x22, 0x22, 0x22));
    // Clipping keeps the marquee, gallery and other parts inside the 200-high header.
    header->setClipsToBounds(true);

    header->iconView = new ui::ImageView(QRectF(10, 98, 57, 57));
    header->iconView->setImage(ui::Image::named(QStringLiteral("placeHolder.png")));
    header->addSubview(header->iconView);

    // The title runs inside a clipping strip; the marquee moves the label within it.
    auto* titleStrip = new ui::View(QRectF(76, 100, 236, 24));
    titleStrip->setClipsToBounds(true);
    titleStrip->setBackgroundColor(Qt::transparent);
    titleStrip->setUserInteractionEnabled(false);
    header->addSubview(titleStrip);
    header->titleView = new ui::Label(QRectF(0, 0, 236, 24));
    header->titleView->setFont(platform::text::boldSystemFont(18));
    header->titleView->setTextColor(Qt::white);
    header->titleView->setBackgroundColor(Qt::transparent);
    header->titleView->setShadowColor(QColor(0, 0, 0, 200));
    header->titleView->setShadowOffset(QSizeF(0, 1));
    titleStrip->addSubview(header->titleView);

    header->enTitleView = new ui::Label(QRectF(76, 126, 236, 18));
    header->enTitleView->setFont(platform::text::systemFont(13));
    header->enTitleView->setTextColor(QColor(0xe0, 0xe0, 0xe0));
    header->enTitleView->setBackgroundColor(Qt::transparent);
    header->enTitleView->setShadowColor(QColor(0, 0, 0, 200));
    header->enTitleView->setShadowOffset(QSizeF(0, 1));
    header->addSubview(header->enTitleView);

    // Each tab takes a third of 320. Edges are rounded and each width is the difference of rounded
    // edges, so the three fill 320 without gaps: edges 0, 107, 213, 320 give widths 107, 106, 107.
    const qreal w = 320.0 / 3;
    for (int i = 0; i < 3; ++i) {
        auto* b = new ui::Button(QRectF(std::round(w * i), 165, std::round(w * (i + 1)) - std::round(w * i), 35));
        b->setTag(i);
        b->setTitle(kTabTitles.at(i));
        b->titleLabel()->setFont(platform::text::boldSystemFont(15));
        b->setTitleColor(QColor(0xdd, 0xdd, 0xdd));
        b->setTitleColor(QColor(0xff, 0x8a, 0x00), ui::ControlStateSelected);
        b->setBackgroundImage(ui::Image::named(QStringLiteral("app_detail_tab_normal")));
        b->setBackgroundImage(ui::Image::named(QStringLiteral("app_detail_tab_selected")), ui::ControlStateSelected);
        b->setAdjustsImageWhenHighlighted(false);
        // Tab 0 starts selected, matching the initial selectedIndex_ of 0.
        b->setSelected(i == 0);
        // The lambda routes every tap through TabButtonTapped with the tapped button.
        b->addTarget(header, ui::ControlEventTouchUpInside,
                     [header](ui::Control* sender) { header->TabButtonTapped(static_cast<ui::Button*>(sender)); });
        header->addSubview(b);
    }
    return header;
}

// The address is loaded through the cache with the placeholder shown meanwhile; the icon is
// rounded at radius 12 in both overloads.
void AppDetailHeaderView::setIcon(const QString& address) {
    if (!iconView) return;
    UIImageViewKVWebCache::setImageWithString(iconView, address, ui::Image::named(QStringLiteral("placeHolder.png")));
    iconView->layer()->setCornerRadius(12);
    iconView->setClipsToBounds(true);
}

void AppDetailHeaderView::setIcon(const ui::Image& image) {
    if (!iconView) return;
    // A pending address load from the other overload is cancelled so it cannot later replace the
    // given picture.
    UIImageViewKVWebCache::cancelCurrentImageLoad(iconView);
    iconView->setImage(image);
    iconView->layer()->setCornerRadius(12);
    iconView->setClipsToBounds(true);
}

void AppDetailHeaderView::setTitle(const QString& title) {
    if (!titleView) return;
    titleView->setText(title);
    // Clip mode keeps the full text unshortened; labelWithPaoMa then decides whether it has to
    // move.
    titleView->setLineBreakMode(platform::text::LineBreakMode::Clip);
    labelWithPaoMa(titleView);
}

void AppDetailHeaderView::setTitleEn(const QString& title) {
    if (enTitleView) enTitleView->setText(title);
}

// Cancels any running marquee and resets the label to x 0 at the strip's width, so repeated calls
// start fresh. If the single-line text fits, it stays still. Otherwise the label is widened to the
// text, set at x 60 and animated linearly over 5 seconds to x -textWidth, repeating 999999 times
// without reversing. A 400-wide title in the 236 strip runs from 60 to -400.
void AppDetailHeaderView::labelWithPaoMa(ui::Label* label) {
    if (!label) return;
    ui::cancelAnimations(label);
    const QRectF frame = label->frame();
    // The label spans its strip; a run before widened it.
    const qreal width = label->superview() ? label->superview()->bounds().width() : frame.width();
    label->setFrame(QRectF(0, frame.y(), width, frame.height()));
    // The 2000 bound lets a long title measure at its full single-line width.
    const qreal textWidth = platform::text::sizeWithFont(label->text(), label->font(), QSizeF(2000, 0),
                                                         platform::text::LineBreakMode::CharacterWrap).width();
    if (textWidth <= width) return;
    label->setFrame(QRectF(60, frame.y(), textWidth, frame.height()));
    ui::ViewAnimation::begin(QString::fromLatin1(kPaoMaAnimation));
    ui::ViewAnimation::setDuration(5.0);
    ui::ViewAnimation::setCurve(ui::AnimationCurve::Linear);
    ui::ViewAnimation::setRepeatAutoreverses(false);
    ui::ViewAnimation::setRepeatCount(999999);
    label->setFrame(QRectF(-textWidth, frame.y(), textWidth, frame.height()));
    ui::ViewAnimation::commit();
}

void AppDetailHeaderView::setGalleryData(const QStringList& list) {
    // Each call replaces the previous gallery; QPointer turns the check into null if that gallery
    // was already destroyed.
    if (gallery_) delete gallery_.data();
    auto* gallery = new UIGalleryView(QRectF(QPointF(0, 0), bounds().size()));
    gallery->setBackgroundColor(Qt::transparent);
    gallery->setDelegate(this);
    addSubview(gallery);
    // Sent to the back so the icon, titles and tabs stay above the gallery.
    UIViewHierarchy::sendToBack(gallery);
    gallery_ = gallery;
    gallery->setBlendMaskImage(ui::Image::named(QStringLiteral("GalleryMask.png")));
    gallery->setPagerHidden(true);

    QList<UIGalleryModelPtr> models;
    for (int i = 0; i < list.size(); ++i) {
        const QString& entry = list.at(i);
        // Entries ending with the video suffix become video pages; every other entry becomes a
        // picture page with its address as the picture.
        if (entry.endsWith(QLatin1String(UIGalleryView::kVideoSuffix))) {
            // The video page shows the first screenshot; without one it keeps the placeholder look.
            const QString picture = list.size() > 1 ? list.at(1) : QString();
            models.append(std::make_shared<UIGalleryModel>(picture, QString(), QString(), entry));
        } else {
            models.append(std::make_shared<UIGalleryModel>(entry, QString(), QString(), QVariant()));
        }
    }
    gallery->setGalleryItems(models);
}

// Only direct subviews that are buttons count, so their order in subviews gives the tab order used
// by setSelectedIndex.
QList<ui::Button*> AppDetailHeaderView::tabButtons() const {
    QList<ui::Button*> out;
    for (ui::View* v : subviews()) {
        if (auto* b = qobject_cast<ui::Button*>(v)) out.append(b);
    }
    return out;
}

void AppDetailHeaderView::TabButtonTapped(ui::Button* button) {
    // A null button or the already selected tab is ignored, so tapping the current tab again does
    // not notify the delegate.
    if (!button || button->tag() == selectedIndex_) return;
    selectedIndex_ = button->tag();
    for (ui::Button* b : tabButtons()) b->setSelected(false);
    button->setSelected(true);
    // The delegate is held weakly; get() gives null once it is gone, and then nothing is sent.
    if (AppDetailHeaderViewDelegate* d = delegate_.get()) d->appDetailHeaderViewSelectionChanged(this, selectedIndex_);
}

void AppDetailHeaderView::setSelectedIndex(int index) {
    // An out-of-range index is ignored; a valid one takes the tap path, so the delegate hears of
    // it.
    if (index == selectedIndex_) return;
    const QList<ui::Button*> buttons = tabButtons();
    if (index < 0 || index >= buttons.size()) return;
    TabButtonTapped(buttons.at(index));
}

// Sets the index and marks even when it equals the current one, and never notifies the delegate.
void AppDetailHeaderView::setSelectedIndexTin(int index) {
    const QList<ui::Button*> buttons = tabButtons();
    if (index < 0 || index >= buttons.size()) return;
    selectedIndex_ = index;
    for (int i = 0; i < buttons.size(); ++i) buttons.at(i)->setSelected(i == index);
}

void AppDetailHeaderView::uiGalleryViewShouldPlayVideo(UIGalleryView* gallery, const QString& videoUrl) {
    Q_UNUSED(gallery);
    if (AppDetailHeaderViewDelegate* d = delegate_.get()) d->appDetailHeaderViewShouldPlayVideo(this, videoUrl);
}

void AppDetailHeaderView::uiGalleryViewTappedAtItem(UIGalleryView* gallery, const UIGalleryModelPtr& item, int index) {
    Q_UNUSED(item);
    // Passes the gallery's whole item list with the tapped index so the delegate can open a viewer
    // at that picture.
    if (AppDetailHeaderViewDelegate* d = delegate_.get())
        d->appDetailHeaderViewShouldShowImageGallery(this, gallery->galleryItems(), index);
}

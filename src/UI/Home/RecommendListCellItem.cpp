/*
 * Builds one app tile of a section: a 65-point rounded icon, a name of up to two lines and a size
 * label. setImage sizes the tile to its name, so the cell can lay out rows by item height.
 */
#include "UI/Home/RecommendListCellItem.h"

#include <cmath>
#include <cstdint>

#include "Platform/Core/TextMeasure.h"
#include "Service/SharedFunctions.h"
#include "UI/Widgets/KVWebCacheCategory.h"

RecommendListCellItem::RecommendListCellItem() : ui::View(QRectF(0, 0, kItemWidth, 0)) {
    setBackgroundColor(Qt::transparent);
    iconView_ = new ui::ImageView(QRectF(0, 6, kItemWidth, kItemWidth));
    iconView_->layer()->setCornerRadius(10);
    iconView_->setClipsToBounds(true);
    addSubview(iconView_);

    titleView_ = new ui::Label();
    titleView_->setFont(platform::text::systemFont(12));
    titleView_->setNumberOfLines(2);
    titleView_->setBackgroundColor(Qt::transparent);
    titleView_->setTextColor(QColor(230, 230, 230));
    addSubview(titleView_);

    sizeView_ = new ui::Label();
    sizeView_->setBackgroundColor(Qt::transparent);
    sizeView_->setFont(platform::text::systemFont(10));
    sizeView_->setTextColor(QColor(172, 172, 172));
    addSubview(sizeView_);
}

RecommendListCellItem::~RecommendListCellItem() = default;

QString RecommendListCellItem::sizeText(double megabytes) {
    // Sizes from 2048 MB on do not fit 32 bits of bytes.
    const double bytes = megabytes * 1024.0 * 1024.0;
    // A non-finite or non-positive product, NaN included, shows as zero bytes.
    const std::int64_t whole = std::isfinite(bytes) && bytes > 0 ? static_cast<std::int64_t>(bytes) : 0;
    return formatByteSize(whole);
}

void RecommendListCellItem::setImage(const QString& iconUrl, const QString& title, double sizeMegabytes) {
    UIImageViewKVWebCache::setImageWithString(iconView_, iconUrl, ui::Image::named(QStringLiteral("app_icon_placeholder")));
    iconView_->setFrame(QRectF(0, 6, kItemWidth, kItemWidth));
    titleView_->setText(title);
    const QSizeF needed = platform::text::sizeWithFont(title, titleView_->font(), QSizeF(kItemWidth, 10000),
                                                       platform::text::LineBreakMode::WordWrap);
    // The name's height is capped at 30 points, which is the room for its two lines.
    const qreal h = std::min(kMaxTitleHeight, needed.height());
    titleView_->setFrame(QRectF(0, 77, kItemWidth, h));
    sizeView_->setText(sizeText(sizeMegabytes));
    sizeView_->setFrame(QRectF(0, h + 78, kItemWidth, 10));
    // The tile height follows the name: with a 30-point name it is 30 + 89 = 119, and the size
    // label ends one point above the bottom.
    setFrame(QRectF(0, 0, kItemWidth, h + 89));
}

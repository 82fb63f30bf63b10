#include "Platform/Ui/Button.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace ui {

namespace {

constexpr int kDarkenedCacheSize = 4;

Image darkenedCopy(const Image& source) {
    QImage pixels = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&pixels);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pixels.rect(), QColor(0, 0, 0, 96));
    }
    Image out = source.withPixels(pixels);
    if (source.isStretchable()) out = out.resizableImage(source.capInsets());
    return out;
}

qreal alignedX(ContentHorizontalAlignment a, const QRectF& region, qreal width) {
    switch (a) {
        case ContentHorizontalAlignment::Left:
        case ContentHorizontalAlignment::Fill:
            return region.x();
        case ContentHorizontalAlignment::Right:
            return region.right() - width;
        case ContentHorizontalAlignment::Center:
            break;
    }
    return region.x() + (region.width() - width) / 2;
}

qreal alignedY(ContentVerticalAlignment a, const QRectF& region, qreal height) {
    switch (a) {
        case ContentVerticalAlignment::Top:
        case ContentVerticalAlignment::Fill:
            return region.y();
        case ContentVerticalAlignment::Bottom:
            return region.bottom() - height;
        case ContentVerticalAlignment::Center:
            break;
    }
    return region.y() + (region.height() - height) / 2;
}

}  // namespace

Button::Button(const QRectF& frame, ButtonType type) : Control(frame), type_(type) {}

Button::~Button() = default;

const Button::StateContent* Button::contentFor(unsigned state) const {
    auto it = content_.constFind(state);
    return it == content_.constEnd() ? nullptr : &it.value();
}

// The state's own value, else the normal state's.
template <class T, class Pred>
T Button::lookup(T StateContent::*field, Pred isSet) const {
    if (const StateContent* c = contentFor(state()); c && isSet(c->*field)) return c->*field;
    if (const StateContent* c = contentFor(ControlStateNormal); c && isSet(c->*field)) return c->*field;
    return T();
}

void Button::setTitle(const QString& title, unsigned state) {
    content_[state].title = title;
    refresh();
}

void Button::setTitleColor(const QColor& color, unsigned state) {
    content_[state].titleColor = color;
    refresh();
}

void Button::setTitleShadowColor(const QColor& color, unsigned state) {
    content_[state].titleShadowColor = color;
    refresh();
}

void Button::setImage(const Image& image, unsigned state) {
    content_[state].image = image;
    refresh();
}

void Button::setBackgroundImage(const Image& image, unsigned state) {
    content_[state].background = image;
    refresh();
}

QString Button::titleForState(unsigned state) const {
    const StateContent* c = contentFor(state);
    return c ? c->title : QString();
}

QColor Button::titleColorForState(unsigned state) const {
    const StateContent* c = contentFor(state);
    return c ? c->titleColor : QColor();
}

QColor Button::titleShadowColorForState(unsigned state) const {
    const StateContent* c = contentFor(state);
    return c ? c->titleShadowColor : QColor();
}

Image Button::imageForState(unsigned state) const {
    const StateContent* c = contentFor(state);
    return c ? c->image : Image();
}

Image Button::backgroundImageForState(unsigned state) const {
    const StateContent* c = contentFor(state);
    return c ? c->background : Image();
}

QString Button::currentTitle() const {
    return lookup(&StateContent::title, [](const QString& s) { return !s.isNull(); });
}

QColor Button::currentTitleColor() const {
    const QColor c = lookup(&StateContent::titleColor, [](const QColor& v) { return v.isValid(); });
    if (c.isValid()) return c;
    if (type_ == ButtonType::RoundedRect) {
        return isHighlighted() ? QColor(Qt::white) : QColor::fromRgbF(0.196f, 0.31f, 0.522f);
    }
    return Qt::white;
}

Image Button::currentImage() const {
    return lookup(&StateContent::image, [](const Image& v) { return !v.isNull(); });
}

Image Button::currentBackgroundImage() const {
    return lookup(&StateContent::background, [](const Image& v) { return !v.isNull(); });
}

Label* Button::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = new Label;
        titleLabel_->setBackgroundColor(Qt::transparent);
        titleLabel_->setFont(platform::text::boldSystemFont(15));
        titleLabel_->setLineBreakMode(LineBreakMode::MiddleTruncation);
        titleLabel_->setShadowOffset(QSizeF(0, 0));
        addSubview(titleLabel_);
        refresh();
    }
    return titleLabel_;
}

ImageView* Button::imageView() {
    if (!imageView_) {
        imageView_ = new ImageView;
        if (titleLabel_) {
            insertSubviewBelow(imageView_, titleLabel_);
        } else {
            addSubview(imageView_);
        }
        refresh();
    }
    return imageView_;
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentInsets_ = insets;
    layoutSubviews();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
    titleInsets_ = insets;
    layoutSubviews();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageInsets_ = insets;
    layoutSubviews();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
    adjustsWhenHighlighted_ = adjusts;
    refresh();
}

void Button::setAdjustsImageWhenDisabled(bool adjusts) {
    adjustsWhenDisabled_ = adjusts;
    refresh();
}

void Button::setShowsTouchWhenHighlighted(bool shows) {
    showsTouch_ = shows;
    update();
}

Image Button::shownImage(const Image& image, Image StateContent::*field) {
    if (image.isNull() || !isHighlighted() || !adjustsWhenHighlighted_) return image;
    // A picture given for the highlighted state shows as it is.
    if (const StateContent* own = contentFor(state()); own && !(own->*field).isNull()) return image;
    for (const auto& pair : std::as_const(darkened_)) {
        if (pair.first == image) return pair.second;
    }
    Image dark = darkenedCopy(image);
    darkened_.prepend({image, dark});
    while (darkened_.size() > kDarkenedCacheSize) darkened_.removeLast();
    return dark;
}

void Button::refresh() {
    const QString title = currentTitle();
    if (titleLabel_ || !title.isEmpty()) {
        Label* label = titleLabel();
        label->setText(title);
        label->setTextColor(currentTitleColor());
        const QColor shadow =
            lookup(&StateContent::titleShadowColor, [](const QColor& v) { return v.isValid(); });
        label->setShadowColor(shadow);
    }
    const Image image = currentImage();
    if (imageView_ || !image.isNull()) {
        ImageView* view = imageView();
        view->setImage(shownImage(image, &StateContent::image));
        const StateContent* own = contentFor(state());
        const bool dim = !isEnabled() && adjustsWhenDisabled_ && !(own && !own->image.isNull());
        view->setAlpha(dim ? 0.5 : 1.0);
    }
    layoutSubviews();
    update();
}

void Button::stateChanged() {
    refresh();
}

void Button::boundsSizeChanged(const QSizeF&) {
    layoutSubviews();
}

QSizeF Button::titleSize(qreal maxWidth) const {
    const QString title = currentTitle();
    if (title.isEmpty() || maxWidth <= 0) return QSizeF(0, 0);
    const QFont font = titleLabel_ ? titleLabel_->font() : platform::text::boldSystemFont(15);
    const LineBreakMode mode = titleLabel_ ? titleLabel_->lineBreakMode() : LineBreakMode::MiddleTruncation;
    return textlayout::layout(title, font, maxWidth, 0, 1, mode).size;
}

QRectF Button::contentRectForBounds(const QRectF& bounds) const {
    return insetRect(bounds, contentInsets_);
}

QRectF Button::titleRectForContentRect(const QRectF& contentRect) const {
    const QRectF region = insetRect(contentRect, titleInsets_);
    const Image image = currentImage();
    const qreal imageWidth = image.isNull() ? 0 : image.size().width();
    QSizeF size = titleSize(region.width() - imageWidth);
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill) {
        size.setWidth(std::max<qreal>(0, region.width() - imageWidth));
    }
    if (contentVerticalAlignment() == ContentVerticalAlignment::Fill) size.setHeight(region.height());
    const qreal x = alignedX(contentHorizontalAlignment(), region, imageWidth + size.width()) + imageWidth;
    return QRectF(x, alignedY(contentVerticalAlignment(), region, size.height()), size.width(),
                  size.height());
}

QRectF Button::imageRectForContentRect(const QRectF& contentRect) const {
    const Image image = currentImage();
    if (image.isNull()) return QRectF(contentRect.center(), QSizeF(0, 0));
    const QRectF region = insetRect(contentRect, imageInsets_);
    QSizeF size = image.size();
    size = size.boundedTo(QSizeF(std::max<qreal>(0, region.width()), std::max<qreal>(0, region.height())));
    const qreal titleWidth = titleSize(region.width() - size.width()).width();
    const qreal x = alignedX(contentHorizontalAlignment(), region, size.width() + titleWidth);
    return QRectF(x, alignedY(contentVerticalAlignment(), region, size.height()), size.width(),
                  size.height());
}

QSizeF Button::sizeThatFits(const QSizeF&) const {
    const Image image = currentImage();
    const QSizeF imageSize = image.isNull() ? QSizeF(0, 0) : image.size();
    const QSizeF title = titleSize(1.0e6);
    QSizeF size(imageSize.width() + title.width() + contentInsets_.left + contentInsets_.right,
                std::max(imageSize.height(), title.height()) + contentInsets_.top + contentInsets_.bottom);
    const Image background = currentBackgroundImage();
    if (!background.isNull()) size = size.expandedTo(background.size());
    return size;
}

void Button::layoutSubviews() {
    const QRectF content = contentRectForBounds(bounds());
    if (titleLabel_) {
        titleLabel_->setHidden(currentTitle().isEmpty());
        titleLabel_->setFrame(titleRectForContentRect(content));
    }
    if (imageView_) {
        imageView_->setHidden(currentImage().isNull());
        imageView_->setFrame(imageRectForContentRect(content));
    }
}

void Button::drawRect(QPainter* painter, const QRectF&) {
    const QRectF b = bounds();
    const Image background = currentBackgroundImage();
    const StateContent* own = contentFor(state());
    const bool dim = !isEnabled() && adjustsWhenDisabled_ && !(own && !own->background.isNull());
    if (!background.isNull()) {
        shownImage(background, &StateContent::background).drawInRect(painter, b, dim ? 0.5 : 1.0);
    } else if (type_ == ButtonType::RoundedRect) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r = b.adjusted(0.5, 0.5, -0.5, -0.5);
        if (isHighlighted()) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, QColor(5, 140, 245));
            g.setColorAt(1, QColor(1, 93, 230));
            painter->setBrush(g);
        } else {
            painter->setBrush(Qt::white);
        }
        painter->setPen(QPen(QColor(140, 140, 140), 1));
        painter->drawRoundedRect(r, 9, 9);
        painter->restore();
    }
    if (showsTouch_ && isHighlighted()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QRadialGradient glow(b.center(), 20);
        glow.setColorAt(0, QColor(255, 255, 255, 230));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter->setPen(Qt::NoPen);
        painter->setBrush(glow);
        painter->drawEllipse(b.center(), 20, 20);
        painter->restore();
    }
}

}  // namespace ui

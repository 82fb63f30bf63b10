/*
 * Places a picture inside a view's bounds according to a content mode, and runs frame animations
 * that take the place of that picture. contentRectFor computes the target rectangle, and drawRect
 * passes it, with the picture chosen by displayedImage, to Image::drawInRect. Each setter returns
 * early when the value is unchanged and otherwise calls update to repaint. startAnimating records
 * the start time and starts the timer at frameIntervalMs. Each tick works out the frame from the
 * clock and stops the animation once the repeat count has run out.
 */
#include "Platform/Ui/ImageView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

// Aspect fit scales by the smaller ratio and aspect fill by the larger. For example, a 100x50
// picture in 200x200 bounds gives sx=2 and sy=4: fit makes it 200x100 at y=50, and fill makes it
// 400x200 at x=-100. The fixed-position modes keep the picture's own size, so the picture may
// overflow the bounds.
QRectF contentRectFor(ContentMode mode, const QSizeF& image, const QRectF& b) {
    const qreal w = image.width(), h = image.height();
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            // A picture with no area would divide by zero, so it simply takes the whole bounds.
            if (w <= 0 || h <= 0) return b;
            const qreal sx = b.width() / w, sy = b.height() / h;
            const qreal s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            const QSizeF size(w * s, h * s);
            return QRectF(QPointF(b.center().x() - size.width() / 2, b.center().y() - size.height() / 2),
                          size);
        }
        case ContentMode::Center:
            return QRectF(b.center().x() - w / 2, b.center().y() - h / 2, w, h);
        case ContentMode::Top:
            return QRectF(b.center().x() - w / 2, b.top(), w, h);
        case ContentMode::Bottom:
            return QRectF(b.center().x() - w / 2, b.bottom() - h, w, h);
        case ContentMode::Left:
            return QRectF(b.left(), b.center().y() - h / 2, w, h);
        case ContentMode::Right:
            return QRectF(b.right() - w, b.center().y() - h / 2, w, h);
        case ContentMode::TopLeft:
            return QRectF(b.left(), b.top(), w, h);
        case ContentMode::TopRight:
            return QRectF(b.right() - w, b.top(), w, h);
        case ContentMode::BottomLeft:
            return QRectF(b.left(), b.bottom() - h, w, h);
        case ContentMode::BottomRight:
            return QRectF(b.right() - w, b.bottom() - h, w, h);
    }
    // Reached only for a value outside the listed modes.
    return b;
}

ImageView::ImageView(const QRectF& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Image& image)
    : View(QRectF(QPointF(0, 0), image.isNull() ? QSizeF() : image.size())) {
    setUserInteractionEnabled(false);
    image_ = image;
}

ImageView::~ImageView() = default;

void ImageView::setImage(const Image& image) {
    if (image_ == image) return;
    image_ = image;
    update();
}

void ImageView::setHighlightedImage(const Image& image) {
    if (highlightedImage_ == image) return;
    highlightedImage_ = image;
    update();
}

void ImageView::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
}

void ImageView::setContentMode(ContentMode mode) {
    if (contentMode_ == mode) return;
    contentMode_ = mode;
    update();
}

void ImageView::setAnimationImages(const QList<Image>& images) {
    animationImages_ = images;
    // Like the phone, new frames stop a running animation.
    if (animating_) stopAnimating();
    update();
}

void ImageView::setAnimationDuration(double seconds) {
    animationDuration_ = std::max(0.0, seconds);
}

void ImageView::setAnimationRepeatCount(int count) {
    animationRepeatCount_ = std::max(0, count);
}

std::int64_t ImageView::frameIntervalMs() const {
    const int count = int(animationImages_.size());
    if (count == 0) return 0;
    // With no duration set, each frame gets 1/30 s. For example, 10 frames give 333 ms in total,
    // which rounds to 33 ms each, and 2 s over 4 frames gives 500 ms. The floor of 1 ms keeps tick
    // from ever dividing by zero.
    const double total = animationDuration_ > 0 ? animationDuration_ : count / 30.0;
    return std::max<std::int64_t>(1, std::llround(total * 1000.0 / count));
}

void ImageView::startAnimating() {
    // A second start while running is ignored, so the start time and frame are not reset.
    if (animating_ || animationImages_.isEmpty()) return;
    animating_ = true;
    frame_ = 0;
    animationStartMs_ = platform::Scheduler::shared().nowMs();
    const std::int64_t interval = frameIntervalMs();
    timer_.start(
        interval, true, [this] { tick(); }, platform::RunLoopMode::Common);
    update();
}

void ImageView::stopAnimating() {
    // The timer is invalidated before the animating check, so it is cancelled even when the
    // animation is already off.
    timer_.invalidate();
    if (!animating_) return;
    animating_ = false;
    frame_ = 0;
    update();
}

void ImageView::tick() {
    const int count = int(animationImages_.size());
    const std::int64_t interval = frameIntervalMs();
    // Frames that were cleared while the timer was still pending end the animation here instead of
    // dividing by zero.
    if (!animating_ || count == 0 || interval <= 0) {
        stopAnimating();
        return;
    }
    // The frame follows the clock, not the number of ticks, so a late tick does not slow the animation.
    const std::int64_t step = (platform::Scheduler::shared().nowMs() - animationStartMs_) / interval;
    // For example, with 4 frames and a repeat count of 2, step 7 still shows frame 3, and step 8
    // stops the animation, so the still picture shows again.
    if (animationRepeatCount_ > 0 && step >= std::int64_t(count) * animationRepeatCount_) {
        stopAnimating();
        return;
    }
    const int frame = int(step % count);
    if (frame != frame_) {
        frame_ = frame;
        update();
    }
}

Image ImageView::displayedImage() const {
    // value() gives an absent picture if frame_ is out of range, and drawRect then draws nothing.
    if (animating_ && !animationImages_.isEmpty()) return animationImages_.value(frame_);
    if (highlighted_ && !highlightedImage_.isNull()) return highlightedImage_;
    return image_;
}

QSizeF ImageView::sizeThatFits(const QSizeF&) const {
    const Image shown = displayedImage();
    return shown.isNull() ? QSizeF(0, 0) : shown.size();
}

void ImageView::drawRect(QPainter* painter, const QRectF&) {
    const Image shown = displayedImage();
    if (shown.isNull()) return;
    const QRectF target = contentRectFor(contentMode_, shown.size(), bounds());
    // Aspect fill may overflow the bounds; like the phone, it is cut only when the view clips.
    shown.drawInRect(painter, target);
}

}  // namespace ui

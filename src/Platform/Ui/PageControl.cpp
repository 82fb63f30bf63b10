#include "Platform/Ui/PageControl.h"

#include <QPainter>

#include <algorithm>

namespace ui {

PageControl::PageControl(const QRectF& frame) : Control(frame) {}

PageControl::~PageControl() = default;

void PageControl::setNumberOfPages(int pages) {
    pages_ = std::max(0, pages);
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    displayed_ = std::clamp(displayed_, 0, std::max(0, pages_ - 1));
    update();
}

void PageControl::setCurrentPage(int page) {
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    displayed_ = current_;
    update();
}

void PageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    update();
}

void PageControl::updateCurrentPageDisplay() {
    displayed_ = current_;
    update();
}

void PageControl::setPageIndicatorTintColor(const QColor& color) {
    dotColor_ = color;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor& color) {
    currentDotColor_ = color;
    update();
}

QSizeF PageControl::sizeForNumberOfPages(int pages) const {
    if (pages <= 0) return QSizeF(0, 36);
    return QSizeF((pages - 1) * kDotPitch + kDotDiameter, 36);
}

QSizeF PageControl::sizeThatFits(const QSizeF&) const {
    return sizeForNumberOfPages(pages_);
}

void PageControl::endTrackingWithTouch(Touch* touch, Event*) {
    if (!isTouchInside() || pages_ == 0) return;
    const QPointF p = touch->locationInView(this);
    const int page = std::clamp(p.x() < bounds().center().x() ? current_ - 1 : current_ + 1, 0, pages_ - 1);
    if (page == current_) return;
    current_ = page;
    if (!defers_) displayed_ = current_;
    update();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void PageControl::drawRect(QPainter* painter, const QRectF&) {
    if (pages_ == 0 || (hidesForSinglePage_ && pages_ == 1)) return;
    const QSizeF size = sizeForNumberOfPages(pages_);
    const QRectF b = bounds();
    qreal x = b.center().x() - size.width() / 2;
    const qreal y = b.center().y() - kDotDiameter / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < pages_; ++i) {
        painter->setBrush(i == displayed_ ? currentDotColor_ : dotColor_);
        painter->drawEllipse(QRectF(x, y, kDotDiameter, kDotDiameter));
        x += kDotPitch;
    }
    painter->restore();
}

}  // namespace ui

#include "Platform/Ui/PaintBands.h"

#include <cmath>

namespace ui::paint {

namespace {

constexpr int kBandRows = 80;

// Only a painter that scales and translates maps bands onto whole device rows.
bool banding(const QPainter* painter, const QRectF& rect, qreal* scaleY, qreal* dy) {
    const QTransform t = painter->transform();
    if (t.type() > QTransform::TxScale || t.m22() <= 0)
        return false;
    *scaleY = t.m22();
    *dy = t.dy();
    return rect.height() * t.m22() > kBandRows;
}

}  // namespace

void fillRect(QPainter* painter, const QRectF& rect, const QBrush& brush) {
    qreal sy = 1, dy = 0;
    if (!banding(painter, rect, &sy, &dy)) {
        painter->fillRect(rect, brush);
        return;
    }
    const qreal top = rect.top() * sy + dy;
    const qreal bottom = rect.bottom() * sy + dy;
    qreal y = top;
    while (y < bottom) {
        const qreal next = std::min(bottom, std::floor(y / kBandRows) * kBandRows + kBandRows);
        painter->fillRect(QRectF(rect.x(), (y - dy) / sy, rect.width(), (next - y) / sy), brush);
        y = next;
    }
}

void drawPixmap(QPainter* painter, const QRectF& target, const QPixmap& pixmap, const QRectF& source) {
    qreal sy = 1, dy = 0;
    // Bands only where device pixels meet source pixels one to one, so no filtering seams show.
    const bool oneToOne = std::abs(target.height() * painter->transform().m22() - source.height()) < 0.01 &&
                          std::abs(target.width() * painter->transform().m11() - source.width()) < 0.01;
    if (!oneToOne || !banding(painter, target, &sy, &dy)) {
        painter->drawPixmap(target, pixmap, source);
        return;
    }
    const qreal top = target.top() * sy + dy;
    const qreal bottom = target.bottom() * sy + dy;
    qreal y = top;
    while (y < bottom) {
        const qreal next = std::min(bottom, std::floor(y / kBandRows) * kBandRows + kBandRows);
        const QRectF band(target.x(), (y - dy) / sy, target.width(), (next - y) / sy);
        const QRectF src(source.x(), source.y() + (y - top), source.width(), next - y);
        painter->drawPixmap(band, pixmap, src);
        y = next;
    }
}

}  // namespace ui::paint

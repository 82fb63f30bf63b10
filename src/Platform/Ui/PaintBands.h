#pragma once

#include <QBrush>
#include <QPainter>
#include <QPixmap>
#include <QRectF>

namespace ui::paint {

// Qt's raster engine hands a fill taller than about 96 device rows to its GUI thread pool and waits for
// the pieces. On a busy machine (or the 2-core CI) those hand-offs cost far more than the fill itself
// and make frame times jumpy, so tall fills and 1:1 pixmap draws go out in bands that stay on the
// painting thread. Other cases pass straight to QPainter.
void fillRect(QPainter* painter, const QRectF& rect, const QBrush& brush);
void drawPixmap(QPainter* painter, const QRectF& target, const QPixmap& pixmap, const QRectF& source);

}  // namespace ui::paint

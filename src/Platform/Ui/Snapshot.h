#pragma once

#include <QImage>
#include <QString>

class QGraphicsItem;
class QPainter;

namespace ui {

class View;

// Renders a view and its subviews (not what lies around it) at its bounds' size times scale, on a
// transparent image. Pending layout runs first.
QImage snapshotView(const View* view, qreal scale = 2.0);
// Writes a snapshot as PNG; false when the view is absent or the file cannot be written.
bool saveSnapshot(const View* view, const QString& path, qreal scale = 2.0);

namespace detail {
// Paints item and its visible children with painter's current transform as the item's local
// coordinates (used by snapshots and transitions).
void renderItemTree(QPainter* painter, QGraphicsItem* item);
}  // namespace detail

}  // namespace ui

/*
 * Draws a view's item tree into an offscreen image by hand, and can write that image to disk as a
 * PNG. snapshotView lays the view out, makes a transparent premultiplied image and a painter
 * scaled so the view's bounds fill it, then hands both to renderItemTree. renderItemTree recurses
 * through the children and saves and restores the painter around every item, so clips, opacity and
 * transforms never leak between siblings.
 */
#include "Platform/Ui/Snapshot.h"

#include "Platform/Ui/View.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace ui {

namespace detail {

// Returns without drawing for a null item, a hidden item or an item at zero opacity, and that
// item's children are skipped along with it.
void renderItemTree(QPainter* painter, QGraphicsItem* item) {
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * item->opacity());
    QStyleOptionGraphicsItem option;
    option.exposedRect = item->boundingRect();
    option.rect = option.exposedRect.toAlignedRect();
    // This clip is set before any child is drawn, so it limits the item's own paint and every
    // child, whether the child is drawn behind or in front.
    if (item->flags() & QGraphicsItem::ItemClipsToShape)
        painter->setClipPath(item->shape(), Qt::IntersectClip);

    const QList<QGraphicsItem*> children = item->childItems();   // in stacking order
    auto drawChild = [&](QGraphicsItem* child) {
        painter->save();
        if (item->flags() & QGraphicsItem::ItemClipsChildrenToShape)
            painter->setClipPath(item->shape(), Qt::IntersectClip);
        // Maps the child's coordinates into the parent's and then through the parent's painter
        // transform. The parent clip above is added before this call, while the painter still uses
        // the parent's coordinates.
        painter->setTransform(child->itemTransform(item) * painter->transform());
        // The item's own opacity was applied above; children multiply their own.
        renderItemTree(painter, child);
        painter->restore();
    };
    for (QGraphicsItem* child : children) {
        if (child->flags() & QGraphicsItem::ItemStacksBehindParent)
            drawChild(child);
    }
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents))
        item->paint(painter, &option, nullptr);
    for (QGraphicsItem* child : children) {
        if (!(child->flags() & QGraphicsItem::ItemStacksBehindParent))
            drawChild(child);
    }
    painter->restore();
}

}  // namespace detail

QImage snapshotView(const View* view, qreal scale) {
    if (!view)
        return {};
    auto* v = const_cast<View*>(view);
    v->layoutIfNeeded();
    const QRectF b = v->bounds();
    // Rounds each side and keeps it at least 1 pixel. Bounds of 100 x 40 at scale 2 give 200 x 80,
    // and empty bounds give a 1 x 1 image rather than a null one.
    const QSize px(std::max(1, qRound(b.width() * scale)), std::max(1, qRound(b.height() * scale)));
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(scale, scale);
    painter.translate(-b.topLeft());
    // The view itself without its own transform and alpha: a snapshot shows the view as laid out.
    const qreal opacity = v->opacity();
    const bool visible = v->isVisible();
    // renderItemTree skips hidden or transparent items, so both are forced on for the draw and put
    // back afterwards. The qualified calls use QGraphicsItem's own setters rather than any View
    // version of them.
    v->QGraphicsItem::setOpacity(1.0);
    v->QGraphicsItem::setVisible(true);
    detail::renderItemTree(&painter, v);
    v->QGraphicsItem::setOpacity(opacity);
    v->QGraphicsItem::setVisible(visible);
    painter.end();
    return image;
}

bool saveSnapshot(const View* view, const QString& path, qreal scale) {
    const QImage image = snapshotView(view, scale);
    if (image.isNull() || path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

}  // namespace ui

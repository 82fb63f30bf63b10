/*
 * Lays out and draws a toolbar of BarButtonItems. setItems takes ownership of the items, deletes
 * the ones that were dropped, and connects each item's changed signal to rebuild. rebuild discards
 * the old item views and builds new ones in item order: the item's custom view where it has one, a
 * private ToolbarItemView otherwise, and a null entry for a space. This keeps itemViews_
 * index-parallel to items_, which layoutSubviews and viewForItem rely on. ToolbarItemView paints
 * one item, tracks its pressed state and triggers the item when a touch is released on it.
 */
#include "Platform/Ui/Toolbar.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Label.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace ui {

namespace {

// Margin at each end of the bar.
constexpr qreal kEdge = 12;
// Space left between neighbouring items.
constexpr qreal kGap = 10;
// Height of every item view, centered vertically in the bar.
constexpr qreal kItemHeight = 30;

// A valid tint color wins; otherwise there is one fixed color for the Default style and another
// for every other style.
QColor toolbarTint(BarStyle style, const QColor& tint) {
    if (tint.isValid()) return tint;
    return style == BarStyle::Default ? QColor(0x6d, 0x84, 0xa2) : QColor(0x14, 0x14, 0x14);
}

// One item of the bar: plain items are bare text or picture, the others a capsule.
class ToolbarItemView : public View {
public:
    // The width is the image width plus 16, or the title width plus 20 measured on one clipped
    // line in the item's font. An explicit positive item width replaces it, and the result is
    // clamped to 32 to 200. A title 10 wide gives 30, which is raised to 32.
    ToolbarItemView(BarButtonItem* item, QColor tint) : item_(item), tint_(tint) {
        qreal w = 0;
        if (!item->image().isNull()) {
            w = item->image().size().width() + 16;
        } else {
            w = platform::text::sizeWithFont(item->title(), font(), QSizeF(0, 0),
                                             platform::text::LineBreakMode::Clip)
                    .width() +
                20;
        }
        if (item->width() > 0) w = item->width();
        setFrame(QRectF(0, 0, std::clamp<qreal>(w, 32, 200), kItemHeight));
    }

    // Plain items use 15 pt bold and the other styles 12 pt; an item that is gone also gets 12.
    QFont font() const {
        return platform::text::boldSystemFont(item_ && item_->style() == BarButtonItem::Style::Plain ? 15
                                                                                                     : 12);
    }
    bool isPressed() const { return pressed_; }

    void touchesBegan(const TouchSet&, Event*) override { setPressed(true); }
    void touchesMoved(const TouchSet& touches, Event*) override { setPressed(inside(touches)); }
    // The hit is judged before the press is cleared, using the same 20 pt slack as touchesMoved.
    void touchesEnded(const TouchSet& touches, Event*) override {
        const bool hit = inside(touches);
        setPressed(false);
        // The action may delete the bar and this view with it: keep the item alive through a guard.
        QPointer<BarButtonItem> item(item_);
        // The item must still exist and be enabled when the finger lifts.
        if (hit && item && item->isEnabled()) item->trigger();
    }
    void touchesCancelled(const TouchSet&, Event*) override { setPressed(false); }
    bool pointInside(const QPointF& p, const Event*) const override {
        // The hit area grows 6 pt sideways and 7 pt up and down, so a 30 pt item takes taps across
        // a 44 pt band. Disabled or deleted items take none.
        return item_ && item_->isEnabled() && bounds().adjusted(-6, -7, 6, 7).contains(p);
    }

protected:
    void drawRect(QPainter* p, const QRectF& r) override {
        if (!item_) return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        const bool plain = item_->style() == BarButtonItem::Style::Plain;
        // A disabled item is drawn at 40% opacity, and that includes its image.
        const qreal opacity = item_->isEnabled() ? 1.0 : 0.4;
        p->setOpacity(opacity);
        if (plain) {
            // A plain item has no border; it shows only a white radial glow while pressed.
            if (pressed_) {
                QRadialGradient glow(r.center(), r.height() * 0.9);
                glow.setColorAt(0, QColor(255, 255, 255, 150));
                glow.setColorAt(1, QColor(255, 255, 255, 0));
                p->fillRect(r, glow);
            }
        } else {
            QColor base = item_->tintColor().isValid() ? item_->tintColor() : tint_;
            // Done items ignore any tint and use a fixed color; pressing darkens whichever base
            // applies.
            if (item_->style() == BarButtonItem::Style::Done) base = QColor(0x2f, 0x6b, 0xd8);
            if (pressed_) base = base.darker(130);
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, base.lighter(140));
            g.setColorAt(1, base.darker(110));
            QPainterPath path;
            // The path is inset half a point so the 1 pt outline falls on whole pixels.
            path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            p->fillPath(path, g);
            p->setPen(QPen(base.darker(170), 1));
            p->drawPath(path);
        }
        if (!item_->image().isNull()) {
            const QSizeF s = item_->image().size();
            // The image is centered and its origin rounded to whole points.
            item_->image().drawAtPoint(p,
                                       QPointF(std::round(r.center().x() - s.width() / 2),
                                               std::round(r.center().y() - s.height() / 2)),
                                       opacity);
        } else {
            p->setFont(textlayout::unitFont(font()));
            // The title is drawn twice, first as a translucent dark copy 1 pt higher and then in
            // white on top, for an embossed look.
            p->setPen(QColor(0, 0, 0, 120));
            p->drawText(r.translated(0, -1), Qt::AlignCenter, item_->title());
            p->setPen(Qt::white);
            p->drawText(r, Qt::AlignCenter, item_->title());
        }
        p->restore();
    }

private:
    bool inside(const TouchSet& touches) const {
        // Touches count as inside within 20 pt of the bounds, so a slightly drifting finger keeps
        // the press.
        return !touches.isEmpty() &&
               bounds().adjusted(-20, -20, 20, 20).contains(touches.first()->locationInView(this));
    }
    void setPressed(bool on) {
        // Repaints only when the state actually changes.
        if (on == pressed_) return;
        pressed_ = on;
        update();
    }

    // A deleted item reads as null here, and every method checks for that.
    QPointer<BarButtonItem> item_;
    QColor tint_;
    bool pressed_ = false;
};

}  // namespace

Toolbar::Toolbar(const QRectF& frame) : View(frame) {}

// The toolbar owns its items, so it deletes those that are still alive after dropping its signal
// connections.
Toolbar::~Toolbar() {
    for (const auto& c : connections_) disconnect(c);
    for (const QPointer<BarButtonItem>& item : items_) delete item.data();
}

void Toolbar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    rebuild();
}

void Toolbar::setTintColor(const QColor& color) {
    tint_ = color;
    rebuild();
}

QList<BarButtonItem*> Toolbar::items() const {
    QList<BarButtonItem*> out;
    for (const QPointer<BarButtonItem>& item : items_) {
        if (item) out.append(item.data());
    }
    return out;
}

void Toolbar::setItems(const QList<BarButtonItem*>& items, bool animated) {
    Q_UNUSED(animated);
    // Old connections go first so a rebuilt list is not connected twice.
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    for (const QPointer<BarButtonItem>& old : items_) {
        // Old items missing from the new list are deleted; items passed again are kept.
        if (old && !items.contains(old.data())) delete old.data();
    }
    items_.clear();
    for (BarButtonItem* item : items) {
        if (!item) continue;
        // Null entries are skipped, and each item is reparented to the toolbar, which takes
        // ownership.
        item->setParent(this);
        items_.append(item);
        // Any change to any item rebuilds the whole bar.
        connections_.append(connect(item, &BarButtonItem::changed, this, [this] { rebuild(); }));
    }
    rebuild();
}

View* Toolbar::viewForItem(const BarButtonItem* item) const {
    for (int i = 0; i < items_.size(); ++i) {
        // value(i) yields null past the end of itemViews_, and spaces hold null, so both give no
        // view.
        if (items_.at(i).data() == item) return itemViews_.value(i).data();
    }
    return nullptr;
}

void Toolbar::rebuild() {
    for (const QPointer<View>& v : itemViews_) {
        if (!v) continue;
        // Views carrying this property are custom views and are only detached; views the toolbar
        // made itself are deleted.
        if (v->property("yoquelItemView").toBool()) {
            v->removeFromSuperview();
        } else {
            delete v.data();
        }
    }
    itemViews_.clear();
    const QColor tint = toolbarTint(barStyle_, tint_);
    for (const QPointer<BarButtonItem>& item : items_) {
        View* v = nullptr;
        // Dead items and spaces still get a null entry so the two lists stay index-parallel.
        if (item && !item->isSpace()) {
            if (View* custom = item->customView()) {
                custom->setProperty("yoquelItemView", true);
                v = custom;
            } else {
                v = new ToolbarItemView(item.data(), tint);
            }
            addSubview(v);
        }
        itemViews_.append(v);
    }
    // Lays out at once, without waiting for a scheduled pass, and then repaints.
    layoutSubviews();
    update();
}

// The first pass sums fixed widths and counts flexible spaces; the second places views from the
// left. At width 320 with a 60 pt button, a flexible space and another 60 pt button: gaps are 20,
// used is 120, and the share is 320 - 24 - 20 - 120 = 156. The first button sits at 12 and the
// second at 248, ending 12 pt from the right edge.
void Toolbar::layoutSubviews() {
    const QRectF b = bounds();
    qreal used = 0;
    int flexible = 0;
    int placed = 0;
    for (int i = 0; i < items_.size(); ++i) {
        BarButtonItem* item = items_.at(i).data();
        if (!item) continue;
        ++placed;
        if (item->systemItem() == BarButtonItem::SystemItem::FlexibleSpace) {
            ++flexible;
        } else if (item->systemItem() == BarButtonItem::SystemItem::FixedSpace) {
            used += item->width();
        } else if (View* v = itemViews_.value(i).data()) {
            used += v->frame().width();
        }
    }
    const qreal gaps = placed > 1 ? kGap * (placed - 1) : 0;
    // Floored at zero, so an overfull bar gives flexible spaces no width rather than a negative
    // one.
    const qreal spare = std::max<qreal>(0, b.width() - 2 * kEdge - gaps - used);
    const qreal share = flexible > 0 ? spare / flexible : 0;
    qreal x = kEdge;
    for (int i = 0; i < items_.size(); ++i) {
        BarButtonItem* item = items_.at(i).data();
        if (!item) continue;
        if (item->systemItem() == BarButtonItem::SystemItem::FlexibleSpace) {
            x += share + kGap;
        } else if (item->systemItem() == BarButtonItem::SystemItem::FixedSpace) {
            x += item->width() + kGap;
        } else if (View* v = itemViews_.value(i).data()) {
            const QSizeF s = v->frame().size();
            v->setFrame(
                QRectF(std::round(x), std::round((b.height() - s.height()) / 2), s.width(), s.height()));
            x += s.width() + kGap;
        }
    }
}

void Toolbar::drawRect(QPainter* p, const QRectF& r) {
    const QColor base = toolbarTint(barStyle_, tint_);
    // The translucent style is a flat, half-transparent black; every other style gets a gradient.
    if (barStyle_ == BarStyle::BlackTranslucent) {
        p->fillRect(r, QColor(0, 0, 0, 150));
    } else {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, base.lighter(150));
        g.setColorAt(0.5, base.lighter(115));
        // Two stops almost together make a hard step halfway down, splitting the bar into a
        // lighter upper band and a plain lower band.
        g.setColorAt(0.5001, base);
        g.setColorAt(1, base.darker(110));
        p->fillRect(r, g);
    }
    // A darker 1 pt line runs along the top edge in every style.
    p->fillRect(QRectF(r.left(), r.top(), r.width(), 1), base.darker(170));
}

}  // namespace ui

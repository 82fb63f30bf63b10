/*
 * Implements the view tree on top of QGraphicsItem. A view holds its bounds, center and transform,
 * and its frame is derived from them. Geometry, alpha and background setters first record a
 * possible animation, and presentation values, where present, override the model values in
 * placement, painting and hit-free display. applyGeometry turns the current geometry into the
 * item's position and transform. The order of the subview list sets each child's z-value.
 * Attaching or detaching a view resigns first responder where needed, updates every window pointer
 * in the subtree and schedules layout, which runs later through one queued call per view.
 */
#include "Platform/Ui/View.h"

#include "Platform/Ui/Animation.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/PaintBands.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/Window.h"

#include <QGraphicsScene>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Local (bounds) coordinates -> superview bounds coordinates, for the given geometry.
QTransform toSuperviewTransform(const QPointF& center, const QRectF& bounds, const QTransform& t) {
    // Maps the bounds center to the view's center in the superview. For bounds (0,0,100,40) at
    // center (200,100) with no transform, this is a translation by (150,80). With a transform, the
    // bounds center is moved to the origin, transformed, and then moved to center.
    const QPointF bc = bounds.center();
    if (t.isIdentity())
        return QTransform::fromTranslate(center.x() - bc.x(), center.y() - bc.y());
    return QTransform::fromTranslate(-bc.x(), -bc.y()) * t * QTransform::fromTranslate(center.x(), center.y());
}

// Shares a size change among the flexible parts of one axis, in proportion to their sizes.
void autoresizeAxis(qreal& pos, qreal& size, qreal oldExtent, qreal delta, bool flexLead, bool flexSize,
                    bool flexTrail) {
    // With nothing flexible on the axis, the frame stays as it is.
    if (!flexLead && !flexSize && !flexTrail)
        return;
    const qreal lead = pos;
    const qreal trail = oldExtent - pos - size;
    qreal total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
    const int count = int(flexLead) + int(flexSize) + int(flexTrail);
    // Each flexible part takes the change in proportion to its size, or an equal share when all of
    // them are zero. Example: the superview grows 60 from 300, and a child has x 50 and width 100,
    // with a flexible left margin and width. The total is 150, x gains 20 and the width gains 40;
    // the trailing margin takes what is left, here nothing.
    auto share = [&](bool flex, qreal part) -> qreal {
        if (!flex)
            return 0;
        return total > 0 ? delta * part / total : delta / count;
    };
    const qreal dLead = share(flexLead, lead);
    const qreal dSize = share(flexSize, size);
    pos += dLead;
    // The size never drops below zero.
    size = std::max<qreal>(0, size + dSize);
}

}  // namespace

// ---- Layer ----

void Layer::setCornerRadius(qreal r) {
    // The shape follows the corner radius, so the geometry change is announced before the repaint.
    if (cornerRadius_ == r)
        return;
    cornerRadius_ = r;
    view_->prepareGeometryChange();
    view_->update();
}
// Masking is the view's own clipping; the layer stores no separate flag.
bool Layer::masksToBounds() const { return view_->clipsToBounds(); }
void Layer::setMasksToBounds(bool m) { view_->setClipsToBounds(m); }
void Layer::setBorderWidth(qreal w) {
    borderWidth_ = w;
    view_->update();
}
void Layer::setBorderColor(const QColor& c) {
    borderColor_ = c;
    view_->update();
}
void Layer::setShadowColor(const QColor& c) {
    shadowColor_ = c;
    view_->update();
}
void Layer::setShadowOpacity(qreal o) {
    // Shadow settings widen paintRect, so the geometry change is announced before the value
    // changes. Opacity is clamped to 0 to 1 and the radius to at least 0.
    view_->prepareGeometryChange();
    shadowOpacity_ = std::clamp<qreal>(o, 0, 1);
    view_->update();
}
void Layer::setShadowOffset(const QSizeF& o) {
    view_->prepareGeometryChange();
    shadowOffset_ = o;
    view_->update();
}
void Layer::setShadowRadius(qreal r) {
    view_->prepareGeometryChange();
    shadowRadius_ = std::max<qreal>(0, r);
    view_->update();
}

// ---- View ----

View::View(const QRectF& frame) : layer_(this) {
    // Bounds always start at the origin; the frame supplies only the size and the center.
    bounds_ = QRectF(QPointF(0, 0), frame.size());
    center_ = frame.center();
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, false);
    // Places the item in its parent straight away.
    applyGeometry();
}

View::~View() {
    // This flag stops each subview's destructor below from calling willRemoveSubview on this dying
    // view.
    destroying_ = true;
    if (Responder* fr = Responder::currentFirstResponder()) {
        // A focused descendant gives up first responder before the tree under it goes away.
        if (auto* v = dynamic_cast<View*>(fr); v && v != this && v->isDescendantOfView(this))
            v->resignFirstResponder();
    }
    detail::forgetView(this);
    qDeleteAll(recognizers_);
    recognizers_.clear();
    // takeLast empties the list one view at a time, so each child's own removeOne finds nothing
    // left to remove.
    while (!subviews_.isEmpty())
        delete subviews_.takeLast();
    // When the superview is still alive, it drops this view and hears of the removal.
    if (View* sv = superview_.data()) {
        sv->subviews_.removeOne(this);
        if (!sv->destroying_)
            sv->willRemoveSubview(this);
    }
    superview_.clear();
}

QRectF View::frame() const {
    const QSizeF s = bounds_.size();
    // With no transform the frame is the bounds size centered on center. Otherwise it is the
    // bounding box of the transformed rect, so a 100x40 view turned 90 degrees has a 40x100 frame.
    if (transform_.isIdentity())
        return QRectF(center_.x() - s.width() / 2, center_.y() - s.height() / 2, s.width(), s.height());
    return transform_.mapRect(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height())).translated(center_);
}

void View::setFrame(const QRectF& frame) {
    // The bounds origin is kept; only its size comes from the frame. Center is set before bounds.
    const QRectF newBounds(bounds_.topLeft(), frame.size());
    const QPointF newCenter = frame.center();
    if (newBounds == bounds_ && newCenter == center_)
        return;
    setCenter(newCenter);
    setBounds(newBounds);
}

template <class T>
void View::noteAnimatedChange(Animatable property, std::optional<T>& presentation, const T& current, const T& next) {
    // The recorded change starts from the value on screen, which is the presentation value while
    // one is in flight. When an animation is taken on and no presentation value exists yet, it
    // starts at the old value, so the display keeps showing it until the animation moves it.
    const bool animated = detail::recordAnimatedChange(this, int(property),
                                                       QVariant::fromValue(presentation.value_or(current)),
                                                       QVariant::fromValue(next));
    if (animated && !presentation)
        presentation = current;
}

void View::setBounds(const QRectF& b) {
    QRectF bounds = b;
    // Negative sizes become zero before comparing.
    if (bounds.width() < 0)
        bounds.setWidth(0);
    if (bounds.height() < 0)
        bounds.setHeight(0);
    if (bounds == bounds_)
        return;
    const QRectF old = bounds_;
    noteAnimatedChange(Animatable::Bounds, presBounds_, old, bounds);
    // Must come before bounds_ changes, because boundingRect is derived from it.
    prepareGeometryChange();
    bounds_ = bounds;
    applyGeometry();
    // Only a real size change autoresizes subviews, calls the size hook and schedules layout; a
    // change of origin alone does none of these.
    if (old.size() != bounds.size()) {
        if (autoresizesSubviews_)
            resizeSubviews(old.size());
        boundsSizeChanged(old.size());
        setNeedsLayout();
    }
    emit frameChanged();
}

void View::setCenter(const QPointF& c) {
    if (c == center_)
        return;
    noteAnimatedChange(Animatable::Center, presCenter_, center_, c);
    center_ = c;
    applyGeometry();
    emit frameChanged();
}

void View::setTransform(const QTransform& t) {
    if (t == transform_)
        return;
    noteAnimatedChange(Animatable::Transform, presTransform_, transform_, t);
    transform_ = t;
    applyGeometry();
    emit frameChanged();
}

void View::applyGeometry() {
    // Presentation values win while an animation drives them.
    const QRectF b = presBounds_.value_or(bounds_);
    const QPointF c = presCenter_.value_or(center_);
    const QTransform t = presTransform_.value_or(transform_);
    const QTransform full = toSuperviewTransform(c, b, t);
    // Position carries the translation, the item transform only the rest (cheaper updates when moving).
    if (t.isIdentity()) {
        if (!QGraphicsItem::transform().isIdentity())
            QGraphicsItem::setTransform(QTransform());
        setPos(full.dx(), full.dy());
    } else {
        QTransform linear = full;
        // Clears the translation terms and keeps only the linear part; the translation is carried
        // by the position instead.
        linear.setMatrix(full.m11(), full.m12(), full.m13(), full.m21(), full.m22(), full.m23(), 0, 0, full.m33());
        QGraphicsItem::setTransform(linear);
        setPos(full.dx(), full.dy());
    }
}

View* View::superview() const { return superview_.data(); }

void View::addSubview(View* view) {
    // Null views and the view itself are ignored, and a view that is already a subview is only
    // brought to the front.
    if (!view || view == this)
        return;
    if (view->superview_ == this) {
        bringSubviewToFront(view);
        return;
    }
    attachSubview(view, int(subviews_.size()));
}

void View::insertSubview(View* view, int index) {
    if (!view || view == this)
        return;
    if (view->superview_ == this) {
        subviews_.removeOne(view);
        // The index is clamped, and an existing subview is moved instead of attached again.
        subviews_.insert(std::clamp<int>(index, 0, int(subviews_.size())), view);
        restack();
        return;
    }
    attachSubview(view, std::clamp<int>(index, 0, int(subviews_.size())));
}

void View::insertSubviewAbove(View* view, View* sibling) {
    if (!view || view == sibling)
        return;
    // Without a sibling that belongs here, the view goes to the front.
    if (!sibling || sibling->superview_ != this) {
        addSubview(view);
        return;
    }
    // The view is removed before the index is taken. For [A,B,C], putting A above C gives [B,C]
    // and index 2, so the result is [B,C,A].
    if (view->superview_ == this)
        subviews_.removeOne(view);
    const int at = int(subviews_.indexOf(sibling)) + 1;
    if (view->superview_ == this) {
        subviews_.insert(at, view);
        restack();
    } else {
        attachSubview(view, at);
    }
}

void View::insertSubviewBelow(View* view, View* sibling) {
    if (!view || view == sibling)
        return;
    if (!sibling || sibling->superview_ != this) {
        addSubview(view);
        return;
    }
    if (view->superview_ == this)
        subviews_.removeOne(view);
    const int at = int(subviews_.indexOf(sibling));
    if (view->superview_ == this) {
        subviews_.insert(at, view);
        restack();
    } else {
        attachSubview(view, at);
    }
}

void View::bringSubviewToFront(View* view) {
    // The superview check comes first, so the list is known to be non-empty when last() is read.
    if (!view || view->superview_ != this || subviews_.last() == view)
        return;
    subviews_.removeOne(view);
    subviews_.append(view);
    restack();
}

void View::sendSubviewToBack(View* view) {
    if (!view || view->superview_ != this || subviews_.first() == view)
        return;
    subviews_.removeOne(view);
    subviews_.prepend(view);
    restack();
}

void View::exchangeSubview(int index1, int index2) {
    const int n = int(subviews_.size());
    // Indices out of range, or the same index twice, do nothing.
    if (index1 < 0 || index2 < 0 || index1 >= n || index2 >= n || index1 == index2)
        return;
    subviews_.swapItemsAt(index1, index2);
    restack();
}

void View::restack() {
    // Stacking among siblings follows the subview order; extra items of the kit (overlays) sit above.
    for (int i = 0; i < subviews_.size(); ++i) {
        // z-value equals the list index, and it is set only where it differs.
        if (subviews_[i]->zValue() != i)
            subviews_[i]->setZValue(i);
    }
}

void View::attachSubview(View* view, int index) {
    // Refuses to attach one of this view's own ancestors.
    if (isDescendantOfView(view))   // would make a cycle
        return;
    // The old window is captured before the move so the window walk can tell whether it changed.
    // The hooks then run in this order: will-move, removal from the old parent, insertion,
    // restack, did-move, did-add, window, and finally layout of both views.
    Window* oldWindow = view->window();
    View* old = view->superview_.data();
    view->willMoveToSuperview(this);
    if (old) {
        old->willRemoveSubview(view);
        old->subviews_.removeOne(view);
        old->restack();
    }
    subviews_.insert(index, view);
    view->superview_ = this;
    view->setParentItem(this);
    restack();
    view->didMoveToSuperview();
    didAddSubview(view);
    view->notifyMovedToWindow(oldWindow);
    view->setNeedsLayout();
    setNeedsLayout();
}

void View::removeFromSuperview() {
    View* sv = superview_.data();
    if (!sv)
        return;
    Window* oldWindow = window();
    // The subtree, this view included, gives up first responder before it leaves.
    if (Responder* fr = Responder::currentFirstResponder()) {
        if (auto* v = dynamic_cast<View*>(fr); v && v->isDescendantOfView(this))
            v->resignFirstResponder();
    }
    willMoveToSuperview(nullptr);
    sv->willRemoveSubview(this);
    sv->subviews_.removeOne(this);
    superview_.clear();
    setParentItem(nullptr);
    // A view without a parent item would otherwise stay in the scene as a top-level item.
    if (QGraphicsScene* s = scene())
        s->removeItem(this);
    sv->restack();
    didMoveToSuperview();
    if (oldWindow)
        notifyMovedToWindow(oldWindow);
}

void View::notifyMovedToWindow(Window* oldWindow) {
    Window* now = nullptr;
    // The nearest Window at or above this view, itself included.
    for (const View* v = this; v; v = v->superview_.data()) {
        if (auto* w = qobject_cast<Window*>(const_cast<View*>(v))) {
            now = w;
            break;
        }
    }
    // Nothing is sent when both the window and the stored pointer are unchanged.
    if (now == oldWindow && window_ == now)
        return;
    // Depth first; each view learns after its window pointer is set.
    std::function<void(View*)> walk = [&](View* v) {
        // A Window keeps its own window pointer; every other view gets the new one before its hook
        // runs.
        if (!qobject_cast<Window*>(v))
            v->window_ = now;
        v->didMoveToWindow();
        for (View* s : v->subviews_)
            walk(s);
    };
    walk(this);
}

Window* View::window() const { return window_.data(); }

bool View::isDescendantOfView(const View* view) const {
    if (!view)
        return false;
    // A view counts as a descendant of itself.
    for (const View* v = this; v; v = v->superview_.data()) {
        if (v == view)
            return true;
    }
    return false;
}

View* View::viewWithTag(int tag) {
    // Searches depth first, this view before its subviews, so the first match in subview order
    // wins.
    if (tag_ == tag)
        return this;
    for (View* s : std::as_const(subviews_)) {
        if (View* found = s->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

void View::setHidden(bool hidden) {
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    setVisible(!hidden);
    // Hiding resigns first responder anywhere in the subtree, this view included.
    if (hidden) {
        if (Responder* fr = Responder::currentFirstResponder()) {
            if (auto* v = dynamic_cast<View*>(fr); v && v->isDescendantOfView(this))
                v->resignFirstResponder();
        }
    }
}

void View::setAlpha(qreal alpha) {
    // Clamped to 0 to 1; the opacity follows the presentation value while one is animating.
    alpha = std::clamp<qreal>(alpha, 0, 1);
    if (alpha == alpha_)
        return;
    noteAnimatedChange(Animatable::Alpha, presAlpha_, alpha_, alpha);
    alpha_ = alpha;
    setOpacity(presAlpha_.value_or(alpha_));
}

void View::setBackgroundColor(const QColor& color) {
    // The early return applies only when no pattern is set, so passing the same color still clears
    // a pattern.
    if (color == backgroundColor_ && backgroundImage_.isNull())
        return;
    const QColor current = backgroundColor_.isValid() ? backgroundColor_ : QColor(Qt::transparent);
    // Invalid colors animate as transparent.
    const QColor to = color.isValid() ? color : QColor(Qt::transparent);
    noteAnimatedChange(Animatable::BackgroundColor, presBackground_, current, to);
    backgroundColor_ = color;
    backgroundImage_ = Image();
    update();
}

void View::setBackgroundImage(const Image& pattern) {
    // A pattern clears the color, and no animation is recorded.
    backgroundImage_ = pattern;
    backgroundColor_ = QColor();
    update();
}

void View::setClipsToBounds(bool clips) {
    if (clipsToBounds_ == clips)
        return;
    clipsToBounds_ = clips;
    // Clips both the children and the view's own painting to its shape, including rounded corners.
    setFlag(QGraphicsItem::ItemClipsChildrenToShape, clips);
    setFlag(QGraphicsItem::ItemClipsToShape, clips);
    update();
}

// Composes the transforms from the view up to, but not including, the root view, which gives
// coordinates in the root's bounds space; with QTransform's row-vector order, the view's own step
// applies first.
static QTransform transformToRoot(const View* view) {
    QTransform t;
    for (const View* v = view; v && v->superview(); v = v->superview())
        t = t * toSuperviewTransform(v->center(), v->bounds(), v->transform());
    return t;
}

QPointF View::convertPointToView(const QPointF& point, const View* view) const {
    const QPointF root = transformToRoot(this).map(point);
    // A null view means root coordinates.
    return view ? transformToRoot(view).inverted().map(root) : root;
}

QPointF View::convertPointFromView(const QPointF& point, const View* view) const {
    const QPointF root = view ? transformToRoot(view).map(point) : point;
    return transformToRoot(this).inverted().map(root);
}

QRectF View::convertRectToView(const QRectF& rect, const View* view) const {
    QTransform t = transformToRoot(this);
    if (view)
        t = t * transformToRoot(view).inverted();
    return t.mapRect(rect);
}

QRectF View::convertRectFromView(const QRectF& rect, const View* view) const {
    QTransform t = view ? transformToRoot(view) : QTransform();
    t = t * transformToRoot(this).inverted();
    return t.mapRect(rect);
}

bool View::pointInside(const QPointF& point, const Event*) const {
    // Tests the model bounds, not the presentation bounds.
    return bounds_.contains(point);
}

View* View::hitTest(const QPointF& point, const Event* event) {
    // Hidden views, views with alpha below 0.01 and views that take no interaction hit nothing,
    // and neither does anything beneath them.
    if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_)
        return nullptr;
    // A point outside this view's bounds is never passed to its subviews, even ones that stick
    // out.
    if (!pointInside(point, event))
        return nullptr;
    // Front-most subviews are tried first, each with the point mapped through the inverse of its
    // geometry.
    for (auto it = subviews_.crbegin(); it != subviews_.crend(); ++it) {
        View* s = *it;
        const QPointF local = toSuperviewTransform(s->center_, s->bounds_, s->transform_).inverted().map(point);
        if (View* hit = s->hitTest(local, event))
            return hit;
    }
    return this;
}

void View::setNeedsLayout() {
    needsLayout_ = true;
    // Many calls in one turn of the event loop coalesce into a single queued layout pass.
    if (layoutScheduled_)
        return;
    layoutScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            layoutScheduled_ = false;
            layoutIfNeeded();
        },
        Qt::QueuedConnection);
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    // Iterates a copy, because layoutSubviews may change the list; children that moved elsewhere
    // meanwhile are skipped.
    const QList<View*> subs = subviews_;
    for (View* s : subs) {
        if (s->superview_ == this)
            s->layoutIfNeeded();
    }
}

QSizeF View::sizeThatFits(const QSizeF&) const { return bounds_.size(); }

void View::sizeToFit() {
    // The top-left of the frame is kept and the fitted size applied.
    const QSizeF s = sizeThatFits(bounds_.size());
    const QRectF f = frame();
    setFrame(QRectF(f.topLeft(), s));
}

void View::resizeSubviews(const QSizeF& oldSize) {
    const qreal dw = bounds_.width() - oldSize.width();
    const qreal dh = bounds_.height() - oldSize.height();
    for (View* s : std::as_const(subviews_)) {
        const unsigned m = s->autoresizingMask_;
        if (m == AutoresizingNone)
            continue;
        // Works on frames, so for a transformed subview the bounding box is resized.
        QRectF f = s->frame();
        qreal x = f.x(), w = f.width(), y = f.y(), h = f.height();
        autoresizeAxis(x, w, oldSize.width(), dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin);
        autoresizeAxis(y, h, oldSize.height(), dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin);
        s->setFrame(QRectF(x, y, w, h));
    }
}

ViewController* View::viewController() const {
    // The nearest controller at or above this view.
    for (const View* v = this; v; v = v->superview_.data()) {
        if (v->controller_)
            return v->controller_.data();
    }
    return nullptr;
}

void View::addGestureRecognizer(GestureRecognizer* recognizer) {
    if (!recognizer || recognizers_.contains(recognizer))
        return;
    // A recognizer moves over from its old view, and adding one already attached does nothing.
    if (View* old = recognizer->view())
        old->recognizers_.removeOne(recognizer);
    recognizers_.append(recognizer);
    recognizer->view_ = this;
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
    if (!recognizer || !recognizers_.removeOne(recognizer))
        return;
    // Removing deletes the recognizer; one that is not attached is left alone.
    delete recognizer;
}

QList<GestureRecognizer*> View::gestureRecognizers() const { return recognizers_; }

Responder* View::nextResponder() const {
    // A view's controller answers before its superview.
    if (controller_)
        return controller_.data();
    return superview_.data();
}

QRectF View::presentationFrame() const {
    const QRectF b = presBounds_.value_or(bounds_);
    const QPointF c = presCenter_.value_or(center_);
    const QTransform t = presTransform_.value_or(transform_);
    // Like frame, but built from the geometry on screen.
    return t.mapRect(QRectF(-b.width() / 2, -b.height() / 2, b.width(), b.height())).translated(c);
}

qreal View::presentationAlpha() const { return presAlpha_.value_or(alpha_); }

QRectF View::paintRect() const {
    QRectF r = presBounds_.value_or(bounds_);
    // Grows by twice the shadow radius around the offset rect. Bounds (0,0,100,50) with offset
    // (0,3) and radius 4 give (-8,-5,116,66).
    if (layer_.shadowOpacity() > 0) {
        const qreal spread = layer_.shadowRadius() * 2;
        QRectF shadow = r.translated(layer_.shadowOffset().width(), layer_.shadowOffset().height())
                            .adjusted(-spread, -spread, spread, spread);
        r = r.united(shadow);
    }
    return r;
}

QRectF View::boundingRect() const { return paintRect(); }

QPainterPath View::boundsPath() const {
    QPainterPath path;
    const QRectF b = presBounds_.value_or(bounds_);
    if (layer_.cornerRadius() > 0)
        path.addRoundedRect(b, layer_.cornerRadius(), layer_.cornerRadius());
    else
        path.addRect(b);
    return path;
}

QPainterPath View::shape() const { return boundsPath(); }

void View::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF b = presBounds_.value_or(bounds_);
    const qreal radius = layer_.cornerRadius();
    const QColor bg = presBackground_.value_or(backgroundColor_);
    const bool hasBg = bg.isValid() && bg.alpha() > 0;
    const bool hasPattern = !backgroundImage_.isNull();

    // A shadow is drawn only when the view paints a background color or pattern.
    if (layer_.shadowOpacity() > 0 && layer_.shadowColor().alpha() > 0 && (hasBg || hasPattern)) {
        // A soft shadow without a blur pass: a few widening translucent outlines.
        painter->save();
        painter->setPen(Qt::NoPen);
        const QRectF base = b.translated(layer_.shadowOffset().width(), layer_.shadowOffset().height());
        // Draws ceil(radius) + 1 rects, widest first, each carrying an equal slice of the total
        // alpha, so they pile up toward the middle. Radius 3 gives 4 rects at a quarter of the
        // alpha each.
        const int steps = std::max(1, int(std::ceil(layer_.shadowRadius())));
        QColor c = layer_.shadowColor();
        const qreal total = layer_.shadowOpacity() * c.alphaF();
        for (int i = steps; i >= 0; --i) {
            const qreal grow = i;
            c.setAlphaF(std::clamp<qreal>(total / (steps + 1), 0, 1));
            painter->setBrush(c);
            const QRectF r = base.adjusted(-grow, -grow, grow, grow);
            painter->drawRoundedRect(r, radius + grow, radius + grow);
        }
        painter->restore();
    }

    if (hasBg || hasPattern) {
        painter->save();
        painter->setPen(Qt::NoPen);
        if (hasPattern) {
            const QPixmap tile = backgroundImage_.pixmap();
            QBrush brush(tile);
            // Qt already shrinks a texture by its device pixel ratio (set from an "@2x" file name); only
            // what remains of the image's scale is applied here.
            const qreal f = tile.devicePixelRatio() / backgroundImage_.scale();
            brush.setTransform(QTransform::fromScale(f, f) * QTransform::fromTranslate(b.x(), b.y()));
            painter->setBrush(brush);
        } else {
            painter->setBrush(bg);
        }
        if (radius > 0) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->drawRoundedRect(b, radius, radius);
        } else {
            paint::fillRect(painter, b, painter->brush());
        }
        painter->restore();
    }

    // Custom drawing comes after the background and before the border, so the border lies on top
    // of it.
    drawRect(painter, b);

    if (layer_.borderWidth() > 0 && layer_.borderColor().alpha() > 0) {
        painter->save();
        const qreal w = layer_.borderWidth();
        QPen pen(layer_.borderColor(), w);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // The stroke is inset by half its width so it stays inside the bounds, and the corner
        // radius shrinks to match: width 2 and radius 8 give an inset of 1 and a radius of 7.
        const QRectF r = b.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        if (radius > 0) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->drawRoundedRect(r, std::max<qreal>(0, radius - w / 2), std::max<qreal>(0, radius - w / 2));
        } else {
            painter->drawRect(r);
        }
        painter->restore();
    }
}

void View::drawRect(QPainter*, const QRectF&) {}

void View::applyAnimatedValue(int property, const QVariant& value) {
    // Sets the value on screen without touching the model value.
    switch (Animatable(property)) {
    case Animatable::Center:
        presCenter_ = value.toPointF();
        applyGeometry();
        break;
    case Animatable::Bounds:
        // Presentation bounds drive boundingRect, so the change is announced first.
        prepareGeometryChange();
        presBounds_ = value.toRectF();
        applyGeometry();
        break;
    case Animatable::Alpha:
        presAlpha_ = value.toReal();
        setOpacity(*presAlpha_);
        break;
    case Animatable::Transform:
        presTransform_ = value.value<QTransform>();
        applyGeometry();
        break;
    case Animatable::BackgroundColor:
        presBackground_ = value.value<QColor>();
        update();
        break;
    }
}

void View::clearAnimatedValue(int property) {
    // Drops the presentation value, and the model value shows again.
    switch (Animatable(property)) {
    case Animatable::Center:
        presCenter_.reset();
        applyGeometry();
        break;
    case Animatable::Bounds:
        prepareGeometryChange();
        presBounds_.reset();
        applyGeometry();
        break;
    case Animatable::Alpha:
        presAlpha_.reset();
        setOpacity(alpha_);
        break;
    case Animatable::Transform:
        presTransform_.reset();
        applyGeometry();
        break;
    case Animatable::BackgroundColor:
        presBackground_.reset();
        update();
        break;
    }
}

}  // namespace ui

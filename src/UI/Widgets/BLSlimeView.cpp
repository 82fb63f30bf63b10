/*
 * Draws and animates a stretchy drop. Setters move its ends or change its look, and redraw() marks
 * it dirty and schedules one display pass in the scheduler's common mode, where display() checks
 * the stretch. When the stretch reaches `viscous`, the state goes from Normal to Shrinking and the
 * pull-apart action runs. A 20 ms timer then pulls the end point back by a fifth each step, until
 * the stretch is at most 1% and the drop hides as Gone. Painting only turns the current state into
 * a path. Both timers hold a QPointer, so a step for a deleted view does nothing.
 */
#include "UI/Widgets/BLSlimeView.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

qreal distance(const QPointF& a, const QPointF& b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

}  // namespace

// Both ends start at the frame's centre, so a new drop has no stretch and draws as a plain circle
// of radius_.
BLSlimeView::BLSlimeView(const QRectF& frame) : ui::View(frame) {
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
    startPoint_ = QPointF(frame.width() / 2, frame.height() / 2);
    toPoint_ = startPoint_;
}

BLSlimeView::~BLSlimeView() {
    auto& scheduler = platform::Scheduler::shared();
    if (scalingTimer_ != 0)
        scheduler.cancel(scalingTimer_);
    if (displayTimer_ != 0)
        scheduler.cancel(displayTimer_);
}

// Once torn, scroll updates no longer move the points, so only scaling() drives the shrink. An
// unchanged point skips the redraw.
void BLSlimeView::setStartPoint(const QPointF& point) {
    if (state_ != Normal || point == startPoint_)
        return;
    startPoint_ = point;
    redraw();
}

void BLSlimeView::setToPoint(const QPointF& point) {
    if (state_ != Normal || point == toPoint_)
        return;
    toPoint_ = point;
    redraw();
}

// Viscosity and radius change where and how the drop tears, so they go through redraw() and its
// tear check. Colours, widths and shadow only repaint.
void BLSlimeView::setViscous(qreal v) {
    viscous_ = v;
    redraw();
}

void BLSlimeView::setRadius(qreal r) {
    radius_ = r;
    redraw();
}

void BLSlimeView::setBodyColor(const QColor& c) {
    bodyColor_ = c;
    update();
}

void BLSlimeView::setSkinColor(const QColor& c) {
    skinColor_ = c;
    update();
}

void BLSlimeView::setLineWith(qreal w) {
    lineWith_ = w;
    update();
}

void BLSlimeView::setShadowType(int type) {
    shadowType_ = type;
    update();
}

void BLSlimeView::setShadowBlur(qreal blur) {
    // paintRect() grows with shadowBlur_, so the change of painted area is announced before the
    // value changes.
    prepareGeometryChange();
    shadowBlur_ = blur;
    update();
}

void BLSlimeView::setShadowColor(const QColor& c) {
    shadowColor_ = c;
    update();
}

void BLSlimeView::setState(int state) {
    state_ = state;
    // Cancelling the timer stops a pending shrink step from running after the caller has reset the
    // state, for example to Normal for a new pull.
    if (scalingTimer_ != 0) {
        platform::Scheduler::shared().cancel(scalingTimer_);
        scalingTimer_ = 0;
    }
    update();
}

void BLSlimeView::setPullApartTarget(const QObject* target, std::function<void(BLSlimeView*)> action) {
    target_ = target;
    // With no target the action runs unconditionally; with one, it runs only while that object
    // still exists.
    hasTarget_ = target != nullptr;
    action_ = std::move(action);
}

qreal BLSlimeView::stretchRatio() const {
    // A drop without viscosity tears at a 1 pt stretch (and shrinks away like any other).
    const qreal v = viscous_ > 0 ? viscous_ : 1.0;
    // Example: with viscous 45, a start of (16,16) and an end of (16,43) are 27 apart, giving 0.6;
    // any distance of 45 or more clamps to 1.
    return std::clamp(distance(startPoint_, toPoint_) / v, 0.0, 1.0);
}

void BLSlimeView::redraw() {
    needsDisplay_ = true;
    update();
    // The display pass of this turn: the next scheduler pass, also while a list is dragged.
    if (displayTimer_ == 0) {
        QPointer<BLSlimeView> self(this);
        displayTimer_ = platform::Scheduler::shared().schedule(
            0,
            [self] {
                if (!self)
                    return;
                self->displayTimer_ = 0;
                self->displayIfNeeded();
            },
            platform::RunLoopMode::Common);
    }
}

void BLSlimeView::displayIfNeeded() {
    if (!needsDisplay_)
        return;
    // The flag is cleared before display() runs, so a redraw() made from inside the tear action
    // schedules a fresh pass.
    needsDisplay_ = false;
    display();
}

void BLSlimeView::display() {
    if (state_ == Normal) {
        // Only a ratio clamped to exactly 1 gets past this, so the drop tears at the first display
        // where the stretch reaches `viscous`.
        if (1.0 - stretchRatio() > 0)
            return;
        // Stretched to the limit: the drop tears.
        state_ = Shrinking;
        QPointer<BLSlimeView> self(this);
        // The state is set before the action runs, so a re-entrant display cannot tear twice. The
        // action may delete the view or change its state, which is why both are checked before
        // shrinking starts.
        if (action_ && (!hasTarget_ || target_))
            action_(this);
        if (self && state_ == Shrinking)
            scheduleScaling();
    } else if (state_ == Shrinking) {
        if (stretchRatio() <= 0.01) {
            setHidden(true);
            state_ = Gone;
        }
    }
}

void BLSlimeView::scheduleScaling() {
    if (scalingTimer_ != 0)
        platform::Scheduler::shared().cancel(scalingTimer_);
    QPointer<BLSlimeView> self(this);
    scalingTimer_ = platform::Scheduler::shared().schedule(
        kScalingIntervalMs,
        [self] {
            if (!self)
                return;
            self->scalingTimer_ = 0;
            self->scaling();
        },
        platform::RunLoopMode::Common);
}

// Example: a stretch of 45 becomes 36 after one step. The stretch falls as 0.8^n, so it drops
// below 1% (0.45) after 21 steps, about 420 ms. The flag is cleared so that a pending display pass
// does not repeat this step's check.
void BLSlimeView::scaling() {
    if (state_ != Shrinking)
        return;
    // Each frame the end point goes a fifth of the way back.
    toPoint_ = startPoint_ + (toPoint_ - startPoint_) * 0.8;
    needsDisplay_ = false;
    update();
    display();
    if (state_ == Shrinking)
        scheduleScaling();
}

QPainterPath BLSlimeView::bodyPath(qreal startRadius, qreal endRadius, qreal percent) const {
    const QPointF s = startPoint_;
    const QPointF e = toPoint_;
    const qreal r1 = startRadius;
    const qreal r2 = endRadius;
    // The start arc's half-opening a1 grows from 60° at percent 0 to 90° at percent 1. The waist
    // points mp1 and mp2 lie 40% of the way from the start circle's side points towards the
    // opposite side points of the end circle.
    const qreal a1 = M_PI / 3 + percent * M_PI / 6;
    const qreal ts = std::atan2(e.y() - s.y(), e.x() - s.x());
    const qreal te = std::atan2(s.y() - e.y(), s.x() - e.x());

    const QPointF sp1 = s + r1 * QPointF(std::cos(ts + a1), std::sin(ts + a1));
    const QPointF sp2 = s + r1 * QPointF(std::cos(ts - a1), std::sin(ts - a1));
    const QPointF ep1 = e + r2 * QPointF(std::cos(te + M_PI / 2), std::sin(te + M_PI / 2));
    const QPointF ep2 = e + r2 * QPointF(std::cos(te - M_PI / 2), std::sin(te - M_PI / 2));
    const QPointF mp1 = 0.6 * sp2 + 0.4 * ep1;
    const QPointF mp2 = 0.6 * sp1 + 0.4 * ep2;
    const QPointF mm = (mp1 + mp2) / 2;

    // The waist's control points; a vanishing end radius or waist keeps them on the waist itself rather
    // than dividing by zero.
    QPointF c1 = mm;
    QPointF c2 = mm;
    if (r2 > 1e-6) {
        // k compares half the waist width with the end radius, scaled by 0.9 to 1.0. A waist wider
        // than r2 gives k > 1 and pulls the control points in towards the waist centre.
        const qreal k = (distance(mp1, mp2) / 2 / r2) * (percent / 10 + 0.9);
        if (k > 1e-6) {
            c1 = mm + (mp1 - mm) / k;
            c2 = mm + (mp2 - mm) / k;
        }
    }

    // The arcs run the way of growing angles on the y-down surface (round the far side of each circle);
    // QPainterPath counts degrees the other way round.
    auto arc = [](QPainterPath& path, const QPointF& c, qreal r, qreal from, qreal to) {
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        // Sweeps of zero or less are wrapped into (0, 2π], so equal angles draw a whole circle;
        // the start arc sweeps 2π − 2·a1.
        qreal sweep = to - from;
        while (sweep <= 0)
            sweep += 2 * M_PI;
        path.arcTo(box, -qRadiansToDegrees(from), -qRadiansToDegrees(sweep));
    };

    QPainterPath path;
    path.moveTo(sp1);
    arc(path, s, r1, ts + a1, ts + 2 * M_PI - a1);
    path.quadTo(c1, ep1);
    arc(path, e, r2, te + M_PI / 2, te + 3 * M_PI / 2);
    path.quadTo(c2, sp1);
    path.closeSubpath();
    return path;
}

QPainterPath BLSlimeView::currentPath() const {
    const qreal r = radius_;
    if (state_ == Normal) {
        // p is the slack left. Example with r = 13 and a ratio of 0.6 (p = 0.4): the start radius
        // is 13·0.82 ≈ 10.7 and the end radius is 13·0.49 ≈ 6.4.
        const qreal p = 1.0 - stretchRatio();
        if (p >= 1.0) {
            QPainterPath circle;
            // A rounded rect whose corner radius is half its side is a circle.
            circle.addRoundedRect(QRectF(startPoint_.x() - r, startPoint_.y() - r, 2 * r, 2 * r), r, r);
            return circle;
        }
        return bodyPath(r * (p * 0.3 + 0.7), r * (p * 0.85 + 0.15), p);
    }
    if (state_ == Shrinking) {
        const qreal f = stretchRatio();
        if (f <= 0.01)
            return {};
        const qreal l = 1.0 - f;
        // Both radii also scale with f, so the drop shrinks as it returns. Example with f = 0.5
        // and r = 13: the start radius is about 5.5 and the end radius about 4.7.
        return bodyPath(f * r * (l * 0.3 + 0.7), (l * 0.5 + 1) * f * r * (l * 0.85 + 0.15), l);
    }
    return {};
}

void BLSlimeView::paintPath(QPainter* painter, const QPainterPath& path) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (shadowColor_.isValid() && shadowColor_.alpha() > 0) {
        if (shadowType_ == 1) {
            painter->setPen(QPen(shadowColor_, shadowBlur_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(path);
        } else if (shadowBlur_ > 0) {
            // A blurred shadow without a blur pass: widening strokes, fainter outwards.
            const int steps = std::max(1, int(std::ceil(shadowBlur_)));
            painter->setBrush(Qt::NoBrush);
            for (int i = steps; i >= 1; --i) {
                QColor c = shadowColor_;
                // The alpha works out to a·(1 − (i−1)/steps)/steps. Example with blur 3: widths 6,
                // 4 and 2 get a/9, 2a/9 and a/3, so the overlapping strokes darken towards the
                // outline.
                c.setAlphaF(shadowColor_.alphaF() * 0.5 * (1.0 - qreal(i - 1) / steps) / steps * 2);
                painter->setPen(QPen(c, 2.0 * i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter->drawPath(path);
            }
        }
    }
    // An invalid body colour leaves the drop unfilled, and a zero line width leaves it without an
    // outline.
    painter->setBrush(bodyColor_.isValid() ? QBrush(bodyColor_) : QBrush(Qt::NoBrush));
    painter->setPen(lineWith_ > 0 ? QPen(skinColor_, lineWith_) : QPen(Qt::NoPen));
    painter->drawPath(path);
    painter->restore();
}

void BLSlimeView::drawRect(QPainter* painter, const QRectF&) {
    const QPainterPath path = currentPath();
    if (!path.isEmpty())
        paintPath(painter, path);
}

QRectF BLSlimeView::paintRect() const {
    // Example: with no blur and a line width of 2, the painted area grows by 4 on each side to
    // make room for strokes drawn along the outline.
    const qreal m = std::max<qreal>(shadowBlur_, 0) + lineWith_ + 2;
    return ui::View::paintRect().adjusted(-m, -m, m, m);
}

void BLSlimeView::setHidden(bool hidden) {
    const bool wasHidden = isHidden();
    ui::View::setHidden(hidden);
    // Only a change from hidden to shown resets the transform and schedules the tear check again.
    if (wasHidden && !hidden) {
        setTransform(QTransform());
        redraw();
    }
}

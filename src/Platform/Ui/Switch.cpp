/*
 * Implements a fixed-size on/off switch whose knob position runs from 0 (off) to 1 (on). setOn and
 * commit change the state and hand the movement to moveKnob, which either jumps the knob or starts
 * a timer that eases it toward the target. Touch tracking either drags the knob directly or
 * records a tap, and the end of tracking turns the drag or tap into a commit. drawRect derives the
 * fills, the side marks and the knob's place from the knob position alone.
 */
#include "Platform/Ui/Switch.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr std::int64_t kKnobMs = 200;
constexpr std::int64_t kFrameMs = 16;
// A finger that moved less than this counts as a tap.
constexpr qreal kDragThreshold = 4;
}  // namespace

// The frame's size is replaced by kWidth x kHeight, and only the origin is kept. setFrame does the
// same.
Switch::Switch(const QRectF& frame) : Control(QRectF(frame.topLeft(), QSizeF(kWidth, kHeight))) {}

Switch::~Switch() = default;

void Switch::setFrame(const QRectF& frame) {
    Control::setFrame(QRectF(frame.topLeft(), QSizeF(kWidth, kHeight)));
}

void Switch::setOn(bool on, bool animated) {
    // on_ changes at once, and only the drawn knob follows over time. Reads of isOn() during the
    // animation already return the new state.
    on_ = on;
    moveKnob(on ? 1.0 : 0.0, animated);
}

void Switch::setOnTintColor(const QColor& color) {
    onTint_ = color;
    update();
}

void Switch::setTintColor(const QColor& color) {
    offTint_ = color;
    update();
}

void Switch::setThumbTintColor(const QColor& color) {
    thumbTint_ = color;
    update();
}

void Switch::moveKnob(qreal to, bool animated) {
    // Stops any running animation first, so a new target never competes with an old timer
    // callback.
    knobTimer_.invalidate();
    if (!animated || knob_ == to) {
        knob_ = to;
        update();
        return;
    }
    knobFrom_ = knob_;
    knobTo_ = to;
    knobStartMs_ = platform::Scheduler::shared().nowMs();
    knobTimer_.start(
        kFrameMs, true,
        [this] {
            // t comes from elapsed time, not from the number of ticks, so late ticks catch up. For
            // example, 100 ms into a move from 0 to 1 puts the knob at 0.5, and from 200 ms on t
            // stays at 1.
            const qreal t =
                std::min<qreal>(1.0, qreal(platform::Scheduler::shared().nowMs() - knobStartMs_) / kKnobMs);
            knob_ = knobFrom_ + (knobTo_ - knobFrom_) * t;
            update();
            if (t >= 1.0) knobTimer_.invalidate();
        },
        platform::RunLoopMode::Common);
}

void Switch::commit(bool on) {
    // Compared before setOn, because setOn overwrites on_.
    const bool changed = on != on_;
    setOn(on, true);
    if (changed) sendActionsForControlEvents(ControlEventValueChanged);
}

bool Switch::beginTrackingWithTouch(Touch* touch, Event*) {
    // Stopping the animation here lets a drag start from wherever the knob stands mid-move.
    // knobAtTouch_ records that position.
    knobTimer_.invalidate();
    touchStartX_ = touch->locationInView(this).x();
    knobAtTouch_ = knob_;
    dragged_ = false;
    return true;
}

bool Switch::continueTrackingWithTouch(Touch* touch, Event*) {
    const qreal dx = touch->locationInView(this).x() - touchStartX_;
    // Once the finger moves more than 4 units from where it started, the touch stays a drag until
    // the next touch begins, even if the finger comes back.
    if (std::abs(dx) > kDragThreshold) dragged_ = true;
    if (dragged_) {
        const qreal travel = kWidth - kHeight;
        // The knob travels kWidth minus kHeight, which is 52 units. Dragging 26 units right from 0
        // puts it at 0.5, and the result is clamped to 0..1.
        knob_ = std::clamp(knobAtTouch_ + dx / travel, 0.0, 1.0);
        update();
    }
    return true;
}

void Switch::endTrackingWithTouch(Touch*, Event*) {
    if (dragged_) {
        // A drag decides by the knob's side: exactly 0.5 counts as on. A tap released inside
        // toggles the switch. A tap released outside only slides the knob back to the current
        // state.
        commit(knob_ >= 0.5);
    } else if (isTouchInside()) {
        commit(!on_);
    } else {
        moveKnob(on_ ? 1.0 : 0.0, true);
    }
}

void Switch::cancelTrackingWithEvent(Event*) {
    moveKnob(on_ ? 1.0 : 0.0, true);
}

void Switch::drawRect(QPainter* painter, const QRectF&) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Inset by half a unit, so the 1-unit outline lies on whole pixels.
    const QRectF track = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(track, radius, radius);

    // The on colour fills up to the knob, the off colour after it.
    const qreal knobX = track.left() + knob_ * (track.width() - track.height());
    // With a 78 x 26 track the knob travels 52 units, so at 0.5 the knob's left edge is 26 units
    // in and its centre is 39 units in.
    const qreal knobCenter = knobX + track.height() / 2;
    painter->setClipPath(pill);
    painter->fillRect(QRectF(track.left(), track.top(), knobCenter - track.left(), track.height()), onTint_);
    painter->fillRect(QRectF(knobCenter, track.top(), track.right() - knobCenter, track.height()), offTint_);
    painter->setClipping(false);
    painter->setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(pill);

    // The marks of the two sides slide with the knob: a bar on the on side, a ring on the off side.
    const qreal travel = track.width() - track.height();
    const qreal markY = track.center().y();
    painter->setClipPath(pill);
    painter->setPen(QPen(QColor(255, 255, 255, 230), 2));
    // The bar sits half the travel left of the knob. At knob 1 that is the centre of the on side,
    // and at 0 it slides out of the pill and is clipped.
    const qreal onCenter = knobX - travel / 2;
    painter->drawLine(QPointF(onCenter, markY - 6), QPointF(onCenter, markY + 6));
    painter->setPen(QPen(QColor(140, 140, 140), 2));
    // The ring sits half the travel right of the knob's right edge. At knob 0 that is the centre
    // of the off side.
    painter->drawEllipse(QPointF(knobX + track.height() + travel / 2, markY), 5, 5);
    painter->setClipping(false);

    // The knob.
    const QRectF knob(knobX, track.top(), track.height(), track.height());
    // The gradient's centre is raised 3 units and it reaches 2 units past the knob's edge. The
    // edge darkens more while the control is highlighted.
    QRadialGradient shade(knob.center() - QPointF(0, 3), knob.height() / 2 + 2);
    const QColor base = thumbTint_.isValid() ? thumbTint_ : QColor(250, 250, 250);
    shade.setColorAt(0, base);
    shade.setColorAt(1, base.darker(isHighlighted() ? 125 : 110));
    painter->setBrush(shade);
    painter->setPen(QPen(QColor(0, 0, 0, 70), 1));
    painter->drawEllipse(knob);
    painter->restore();
}

}  // namespace ui

/*
 * Drives the content offset, which is the bounds origin, from two gesture recognizers and a
 * repeating scheduler timer. The Stopper recognizes a touch only while a post-drag motion runs.
 * The Pan's touch-down, begin, change and end callbacks go through touchDown, panBegan, panChanged
 * and panEnded, which settle the view or hand off to startDeceleration or startPaging. tick
 * advances code animations with easeInOut, paging with easeOut, and free motion one millisecond at
 * a time through stepAxis. The flags tracking_, dragging_, decelerating_ and animating_ gate
 * clamping, indicators and the scheduler hold; every offset change passes through setBounds, which
 * notifies subclasses and the delegate.
 */
#include "Platform/Ui/ScrollView.h"

#include "Platform/Ui/GestureRecognizer.h"

#include <QGraphicsItem>
#include <QLineF>
#include <QPainter>

#include <cmath>

namespace ui {

namespace {

// Spring that brings an overscrolled offset back to the edge: critically damped, per millisecond.
constexpr qreal kSpringOmega = 0.018;
// Stiffness omega squared with damping 2 * omega is the critically damped pair, so the offset
// returns to the edge without swinging around it.
constexpr qreal kSpringK = kSpringOmega * kSpringOmega;
constexpr qreal kSpringC = 2 * kSpringOmega;
// Below this speed (points per millisecond) motion stops.
constexpr qreal kStopSpeed = 0.01;
// A release faster than this (points per millisecond) decelerates.
constexpr qreal kFlickSpeed = 0.05;
// Duration of an animated setContentOffset; paging computes its own duration in startPaging.
constexpr std::int64_t kScrollAnimationMs = 300;
// An offset this close to a page stands on it (half a device pixel).
constexpr qreal kOnPageTolerance = 0.25;

// Moves pos by the finger's delta d, at full speed inside [lo, hi] and at the rubber-band fraction
// outside it, splitting the move where it crosses an edge. Incremental, so an edge that moves mid-drag
// (new insets) does not make the content jump.
qreal rubberBand(qreal pos, qreal d, qreal lo, qreal hi, qreal factor) {
    // A move crosses at most both edges, which takes three passes; the guard caps the loop at four
    // whatever the input.
    for (int guard = 0; guard < 4 && d != 0; ++guard) {
        if (d > 0) {
            if (pos >= hi) {   // moving further out past the end
                pos += d * factor;
                d = 0;
            } else if (pos < lo) {   // coming back in from before the start
                // Finger travel needed to bring pos back to lo at the reduced rate. Example: with
                // pos -10, lo 0 and factor 0.5, need is 20. A d of 30 sets pos to 0 and leaves 10,
                // which the next pass moves at full speed to 10.
                const qreal need = (lo - pos) / factor;
                if (d <= need) {
                    pos += d * factor;
                    d = 0;
                } else {
                    pos = lo;
                    d -= need;
                }
            } else {
                const qreal room = hi - pos;
                if (d <= room) {
                    pos += d;
                    d = 0;
                } else {
                    pos = hi;
                    d -= room;
                }
            }
        } else {
            // Mirror of the positive branch for a move toward lo; d is negative here, so consumed
            // amounts are added back to it.
            if (pos <= lo) {
                pos += d * factor;
                d = 0;
            } else if (pos > hi) {
                const qreal need = (pos - hi) / factor;
                if (-d <= need) {
                    pos += d * factor;
                    d = 0;
                } else {
                    pos = hi;
                    d += need;
                }
            } else {
                const qreal room = pos - lo;
                if (-d <= room) {
                    pos += d;
                    d = 0;
                } else {
                    pos = lo;
                    d += room;
                }
            }
        }
    }
    return pos;
}

// One millisecond of free motion on one axis. Returns whether the axis still moves.
bool stepAxis(qreal& pos, qreal& vel, qreal lo, qreal hi, qreal rate, bool bounces) {
    // Without bounce, motion is friction only, and reaching an edge pins the offset there and
    // drops the velocity.
    if (!bounces) {
        pos += vel;
        vel *= rate;
        if (pos < lo) {
            pos = lo;
            vel = 0;
        } else if (pos > hi) {
            pos = hi;
            vel = 0;
        }
        if (std::abs(vel) < kStopSpeed)
            vel = 0;
        return vel != 0;
    }
    // Outside the range the spring pulls toward the edge that was passed, and the friction rate
    // does not apply.
    if (pos < lo || pos > hi) {
        const qreal edge = pos < lo ? lo : hi;
        const qreal x = pos - edge;
        vel += -kSpringK * x - kSpringC * vel;
        pos += vel;
        // Ends on the edge once a step reaches or crosses it (the displacement changes sign), or
        // once it is within a quarter point and nearly still.
        if ((pos - edge) * x <= 0 || (std::abs(pos - edge) < 0.25 && std::abs(vel) < kStopSpeed)) {
            pos = edge;
            vel = 0;
            return false;
        }
        return true;
    }
    // Inside the range only friction acts. Example: at rate 0.998, a speed of 1 point/ms falls to
    // about 0.135 after 1000 steps.
    vel *= rate;
    pos += vel;
    if (std::abs(vel) < kStopSpeed) {
        vel = 0;
        // It keeps moving only if friction left it past an edge, where the spring takes over on
        // the next step.
        return pos < lo || pos > hi;
    }
    return true;
}

// Cubic curves that map t in [0, 1] onto [0, 1]: easeOut starts fast and is used for settling on a
// page, easeInOut is symmetric and used for code-started animations.
qreal easeOut(qreal t) { return 1 - (1 - t) * (1 - t) * (1 - t); }
qreal easeInOut(qreal t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

}  // namespace

// The drag: begins when the finger moved past its hysteresis along an axis this view can scroll.
class ScrollView::Pan : public PanGestureRecognizer {
public:
    explicit Pan(ScrollView* sv) : sv_(sv) {
        // Maps recognizer states onto the scroll view's drag handlers; a cancelled drag ends with
        // zero velocity.
        addTarget([this](GestureRecognizer*) {
            switch (state()) {
            case State::Began:
                sv_->panBegan();
                break;
            case State::Changed:
                sv_->panChanged();
                break;
            case State::Ended:
                sv_->panEnded(false);
                break;
            case State::Cancelled:
                sv_->panEnded(true);
                break;
            default:
                break;
            }
        });
    }
    // With scrolling disabled, neither this recognizer nor the Stopper takes touches.
    bool wantsTouch(View*) const override { return sv_->scrollEnabled_; }
    void touchesBegan(const TouchSet& touches, Event* event) override {
        PanGestureRecognizer::touchesBegan(touches, event);
        // Records the press position in window coordinates and marks the view as tracking, which
        // also stops a deceleration under way.
        sv_->lastFinger_ = touches.first()->locationInView(nullptr);
        sv_->touchDown();
    }
    void reset() override {
        // A touch that ends without a drag still clears tracking and settles any motion it
        // stopped, before the base state is reset.
        if (sv_->tracking_ && !sv_->dragging_)
            sv_->touchUpWithoutDrag();
        PanGestureRecognizer::reset();
    }
    QPointF finger() const { return locationInView(nullptr); }

protected:
    // A swipe of a view inside the scroll view (a row's reveal swipe in a table on a paging strip) gets
    // the move first while it can still recognize it; the scroll view pans once it has failed.
    bool waitsWithMovement(const QPointF& delta) const override {
        // Walks from the view the touch began in up to, but not including, this scroll view; any
        // swipe recognizer on that path that could still recognize this movement holds the pan
        // back.
        Touch* t = touch();
        for (View* v = t ? t->view() : nullptr; v && v != sv_; v = v->superview()) {
            for (GestureRecognizer* r : v->gestureRecognizers()) {
                auto* swipe = qobject_cast<SwipeGestureRecognizer*>(r);
                if (swipe && swipe->couldRecognizeWithMovement(delta))
                    return true;
            }
        }
        return false;
    }
    bool canBeginWithMovement(const QPointF& delta) const override {
        // When both axes scroll, any movement may begin. Otherwise the movement's dominant axis
        // must be scrollable: a delta of (3, 10) on a horizontal-only view does not begin.
        const bool x = sv_->canScrollX(), y = sv_->canScrollY();
        if (x && y)
            return true;
        return std::abs(delta.x()) > std::abs(delta.y()) ? x : y;
    }

private:
    ScrollView* sv_;
};

// A touch that lands on a scroll view still moving from a drag (decelerating, bouncing, settling on a
// page) stops it and does not reach the content. An offset animation code started (a tab sliding into
// place) goes on under the finger, and the touch reaches the content the screen shows there.
class ScrollView::Stopper : public GestureRecognizer {
public:
    explicit Stopper(ScrollView* sv) : sv_(sv) {
        // Runs alongside every other recognizer, so the Pan can still start a drag from the touch
        // that stopped the motion.
        shouldRecognizeSimultaneously = [](GestureRecognizer*, GestureRecognizer*) { return true; };
    }
    bool wantsTouch(View*) const override { return sv_->scrollEnabled_; }
    void touchesBegan(const TouchSet&, Event*) override {
        // decelerating_ covers momentum, bounce and paging but not a code-started animation, so a
        // tap during such an animation fails here and reaches the content.
        if (sv_->decelerating_)
            setState(Recognized);
        else
            setState(State::Failed);
    }

private:
    ScrollView* sv_;
};

// Thin bars showing where the visible part lies in the content, while it moves.
class ScrollView::Indicators : public QGraphicsItem {
public:
    explicit Indicators(ScrollView* sv) : sv_(sv) {
        // Drawn above the content and hidden until updateIndicators shows it; it accepts no mouse
        // buttons, so presses pass through it.
        setZValue(1e5);
        setVisible(false);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override { return rect_; }
    void refresh() {
        prepareGeometryChange();
        // The item is a child of the scroll view, whose bounds move with the offset, so this rect
        // covers exactly the visible area.
        rect_ = sv_->bounds();
        update();
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QRectF b = sv_->bounds();
        const EdgeInsets in = sv_->indicatorInsets_;
        const QSizeF cs = sv_->contentSize_;
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(QColor(255, 255, 255, 110), 0.5));
        p->setBrush(QColor(0, 0, 0, 128));
        const qreal thick = 3.5;
        if (sv_->showsV_ && cs.height() > b.height()) {
            // The track is the height between the indicator insets, less 2 points at each end.
            const qreal track = b.height() - in.top - in.bottom - 4;
            qreal len = track * b.height() / cs.height();
            // Position maps the offset's share of the scrollable range onto the free track.
            // Example: a 200-point view over 800 points with a 100-point track gets a 25-point
            // bar, at 0 for offset 0 and at 75 for offset 600. In overscroll the bar shrinks by
            // the overshoot, down to 7 points, instead of leaving the track.
            qreal pos = (b.y() / (cs.height() - b.height())) * (track - len);
            if (pos < 0) {
                len = std::max<qreal>(7, len + pos);
                pos = 0;
            } else if (pos + len > track) {
                len = std::max<qreal>(7, track - pos);
                pos = track - len;
            }
            len = std::max<qreal>(7, len);
            p->drawRoundedRect(QRectF(b.right() - thick - 1, b.y() + in.top + 2 + pos, thick, len), 1.75, 1.75);
        }
        if (sv_->showsH_ && cs.width() > b.width()) {
            const qreal track = b.width() - in.left - in.right - 4;
            // The horizontal bar only clamps its position and keeps its length during overscroll.
            qreal len = std::max<qreal>(7, track * b.width() / cs.width());
            qreal pos = std::clamp<qreal>((b.x() / (cs.width() - b.width())) * (track - len), 0, track - len);
            p->drawRoundedRect(QRectF(b.x() + in.left + 2 + pos, b.bottom() - thick - 1, len, thick), 1.75, 1.75);
        }
        p->restore();
    }

private:
    ScrollView* sv_;
    QRectF rect_;
};

ScrollView::ScrollView(const QRectF& frame) : View(frame) {
    // Clipping hides content outside the offset window; both recognizers and the indicator item
    // are attached to this view.
    setClipsToBounds(true);
    stopper_ = new Stopper(this);
    pan_ = new Pan(this);
    addGestureRecognizer(stopper_);
    addGestureRecognizer(pan_);
    indicators_ = new Indicators(this);
    indicators_->setParentItem(this);
}

ScrollView::~ScrollView() {
    // Cancels the repeating tick and releases the scheduler hold, so default-mode timers are not
    // left waiting on a destroyed view.
    if (timer_)
        platform::Scheduler::shared().cancel(timer_);
    if (holding_)
        platform::Scheduler::shared().endTracking();
}

PanGestureRecognizer* ScrollView::panGestureRecognizer() const { return pan_; }

QPointF ScrollView::minimumContentOffset() const { return QPointF(-contentInset_.left, -contentInset_.top); }

// The maximum is the content end plus the bottom or right inset, minus the view size, but not
// below the minimum. Example: with no insets and a 600-point view, 1000 points of content give
// 400, and 300 points give 0.
QPointF ScrollView::maximumContentOffset() const {
    const QSizeF s = bounds().size();
    const QPointF lo = minimumContentOffset();
    return QPointF(std::max(lo.x(), contentSize_.width() + contentInset_.right - s.width()),
                   std::max(lo.y(), contentSize_.height() + contentInset_.bottom - s.height()));
}

bool ScrollView::canScrollX() const {
    if (!scrollEnabled_)
        return false;
    // With alwaysBounce, an axis scrolls even when the content fits, so it can be pulled and
    // spring back.
    if (alwaysBounceHorizontal_ && bounces_)
        return true;
    return contentSize_.width() + contentInset_.left + contentInset_.right > bounds().width();
}

bool ScrollView::canScrollY() const {
    if (!scrollEnabled_)
        return false;
    if (alwaysBounceVertical_ && bounces_)
        return true;
    return contentSize_.height() + contentInset_.top + contentInset_.bottom > bounds().height();
}

void ScrollView::setScrollEnabled(bool e) {
    scrollEnabled_ = e;
    if (!e && dragging_) {
        // Disabling cancels the drag under way.
        pan_->setEnabled(false);
        pan_->setEnabled(true);
    }
}

// Only a change of origin counts as scrolling; a size-only change sends nothing from here.
void ScrollView::setBounds(const QRectF& b) {
    const QPointF old = bounds().topLeft();
    View::setBounds(b);
    if (bounds().topLeft() != old) {
        contentOffsetDidChange();
        updateIndicators();
        if (ScrollViewDelegate* d = delegate_.get())
            d->scrollViewDidScroll(this);
    }
}

void ScrollView::boundsSizeChanged(const QSizeF&) { updateIndicators(); }

void ScrollView::setOffsetInternal(const QPointF& offset) {
    // An equal offset is skipped, so no didScroll is sent for a no-op.
    if (offset == contentOffset())
        return;
    setBounds(QRectF(offset, bounds().size()));
}

void ScrollView::setContentOffset(const QPointF& offset, bool animated) {
    // Any earlier motion stops first, so its timer and flags do not compete with the new offset.
    if (decelerating_ || animating_)
        stopMotion();
    if (animated && offset != contentOffset()) {
        animating_ = true;
        // Clearing pagingMotion_ makes tick run this as an easeInOut animation from the current
        // offset.
        pagingMotion_ = false;
        animFrom_ = contentOffset();
        animTo_ = offset;
        animStart_ = platform::Scheduler::shared().nowMs();
        animDuration_ = kScrollAnimationMs;
        ensureTimer();
        updateIndicators();
    } else {
        setOffsetInternal(offset);
    }
    // Stopping a deceleration may release the hold; an animation alone never takes it.
    updateHold();
}

void ScrollView::setContentSize(const QSizeF& size) {
    if (size == contentSize_)
        return;
    contentSize_ = size;
    clampIfIdle();
    updateIndicators();
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
    if (insets == contentInset_)
        return;
    contentInset_ = insets;
    clampIfIdle();
}

// Only a view at rest is pulled back into range; during a touch or a motion, the drag or the
// spring handles out-of-range offsets.
void ScrollView::clampIfIdle() {
    if (tracking_ || dragging_ || decelerating_ || animating_)
        return;
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    const QPointF o = contentOffset();
    const QPointF c(std::clamp(o.x(), lo.x(), hi.x()), std::clamp(o.y(), lo.y(), hi.y()));
    if (c != o)
        setOffsetInternal(c);
}

void ScrollView::scrollRectToVisible(const QRectF& rect, bool animated) {
    const QSizeF s = bounds().size();
    // Visible area in content coordinates: the bounds minus the insets.
    const QRectF visible(contentOffset().x() + contentInset_.left, contentOffset().y() + contentInset_.top,
                         s.width() - contentInset_.left - contentInset_.right,
                         s.height() - contentInset_.top - contentInset_.bottom);
    QPointF o = contentOffset();
    if (rect.right() > visible.right())
        o.rx() += rect.right() - visible.right();
    // Scrolls by the least amount that brings the far edge into view. If the near edge would then
    // be hidden, it aligns the near edge with the inset instead. Example: visible x 0..300, rect
    // 400..1000: o.x first becomes 700, then, since 400 < 700, it becomes 400.
    if (rect.left() < visible.left() + (o.x() - contentOffset().x()))
        o.rx() = rect.left() - contentInset_.left;
    if (rect.bottom() > visible.bottom())
        o.ry() += rect.bottom() - visible.bottom();
    if (rect.top() < visible.top() + (o.y() - contentOffset().y()))
        o.ry() = rect.top() - contentInset_.top;
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    o = QPointF(std::clamp(o.x(), lo.x(), hi.x()), std::clamp(o.y(), lo.y(), hi.y()));
    if (o != contentOffset())
        setContentOffset(o, animated);
}

void ScrollView::flashScrollIndicators() {
    if (!indicators_)
        return;
    // Indicators stay visible for 600 ms; the one-shot call rechecks them after that, and the
    // QPointer skips it if the view is gone.
    flashUntil_ = platform::Scheduler::shared().nowMs() + 600;
    updateIndicators();
    QPointer<ScrollView> self(this);
    platform::Scheduler::shared().schedule(
        600, [self] { if (self) self->updateIndicators(); }, platform::RunLoopMode::Common);
}

void ScrollView::updateIndicators() {
    if (!indicators_)
        return;
    const bool show = (dragging_ || decelerating_ || animating_ ||
                       platform::Scheduler::shared().nowMs() < flashUntil_) && (showsH_ || showsV_);
    indicators_->setVisible(show);
    if (show)
        indicators_->refresh();
}

void ScrollView::updateHold() {
    // The scheduler is held while a finger is down or the view decelerates; holding_ keeps begin
    // and end calls paired.
    const bool want = tracking_ || decelerating_;
    if (want == holding_)
        return;
    holding_ = want;
    if (want)
        platform::Scheduler::shared().beginTracking();
    else
        platform::Scheduler::shared().endTracking();
}

void ScrollView::ensureTimer() {
    // lastTick_ is reset on every start, so the first tick's dt excludes idle time; an already
    // scheduled timer is reused.
    lastTick_ = platform::Scheduler::shared().nowMs();
    if (timer_ && platform::Scheduler::shared().isScheduled(timer_))
        return;
    QPointer<ScrollView> self(this);
    timer_ = platform::Scheduler::shared().schedule(
        16, [self] { if (self) self->tick(); }, platform::RunLoopMode::Common, 16);
}

void ScrollView::stopMotion() {
    decelerating_ = false;
    animating_ = false;
    pagingMotion_ = false;
    velocity_ = QPointF();
    if (timer_) {
        platform::Scheduler::shared().cancel(timer_);
        timer_ = 0;
    }
    updateIndicators();
}

void ScrollView::touchDown() {
    tracking_ = true;
    // Remembers whether this touch stopped a deceleration, which decides in touchUpWithoutDrag
    // whether the view settles; a code animation alone is left running.
    movingAtTouchDown_ = decelerating_;
    if (movingAtTouchDown_)
        stopMotion();
    lockAxis_ = 0;
    updateHold();
}

void ScrollView::touchUpWithoutDrag() {
    tracking_ = false;
    // An offset animation under way ends where its code sent it.
    if (animating_) {
        updateHold();
        return;
    }
    // Left overscrolled by a touch that stopped a bounce, or between pages: settle without a drag's
    // calls. An offset out of range that code set on a view at rest (room for the keyboard) is kept: a
    // tap there is a tap on the content, not the end of a motion.
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    const QPointF o = contentOffset();
    const bool outside = o.x() < lo.x() || o.x() > hi.x() || o.y() < lo.y() || o.y() > hi.y();
    if (pagingEnabled_) {
        // A tap on a view resting on a page moves nothing and ends no deceleration. A touch that stopped
        // a page turn settles it and reports its end, even when the turn was all but done.
        if (movingAtTouchDown_ || QLineF(pageTarget(QPointF()), o).length() > kOnPageTolerance)
            startPaging(QPointF());
    } else if (outside && bounces_ && movingAtTouchDown_) {
        // Only a touch that interrupted a motion restarts the bounce, with zero velocity so the
        // spring alone brings the offset back.
        decelerating_ = true;
        startDeceleration(QPointF());
    }
    updateHold();
}

void ScrollView::panBegan() {
    // The finger takes over from an offset animation.
    if (animating_)
        stopMotion();
    dragging_ = true;
    tracking_ = true;
    lastFinger_ = pan_->finger();
    lockAxis_ = 0;
    // On a two-axis view with directional lock, the axis of the faster velocity at the start of
    // the pan is locked: 1 for horizontal, 2 for vertical; a tie locks vertical.
    if (directionalLock_ && canScrollX() && canScrollY()) {
        const QPointF t = pan_->velocityInView(nullptr);
        lockAxis_ = std::abs(t.x()) > std::abs(t.y()) ? 1 : 2;
    }
    updateHold();
    updateIndicators();
    if (ScrollViewDelegate* d = delegate_.get())
        d->scrollViewWillBeginDragging(this);
}

void ScrollView::panChanged() {
    const QPointF finger = pan_->finger();
    // Both points are converted with the same current bounds, so the offset cancels out and the
    // difference is the finger's travel in view points.
    const QPointF delta = convertPointFromView(finger, nullptr) - convertPointFromView(lastFinger_, nullptr);
    lastFinger_ = finger;
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    QPointF o = contentOffset();
    // The offset moves opposite to the finger, hence the negated delta; with bounces off, each
    // axis is clamped into range instead.
    const qreal factor = bounces_ ? kRubberBandFactor : 0;
    if (canScrollX() && lockAxis_ != 2) {
        o.rx() = bounces_ ? rubberBand(o.x(), -delta.x(), lo.x(), hi.x(), factor)
                          : std::clamp(o.x() - delta.x(), lo.x(), hi.x());
    }
    if (canScrollY() && lockAxis_ != 1) {
        o.ry() = bounces_ ? rubberBand(o.y(), -delta.y(), lo.y(), hi.y(), factor)
                          : std::clamp(o.y() - delta.y(), lo.y(), hi.y());
    }
    setOffsetInternal(o);
}

void ScrollView::panEnded(bool cancelled) {
    // Negated into content direction and scaled by 1/1000 to the per-millisecond units of
    // velocity_.
    QPointF v = cancelled ? QPointF() : -pan_->velocityInView(this) / 1000.0;
    if (!canScrollX() || lockAxis_ == 2)
        v.setX(0);
    if (!canScrollY() || lockAxis_ == 1)
        v.setY(0);
    tracking_ = false;
    dragging_ = false;
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    const QPointF o = contentOffset();
    const bool outside = o.x() < lo.x() || o.x() > hi.x() || o.y() < lo.y() || o.y() > hi.y();
    bool willDecelerate = false;
    if (pagingEnabled_) {
        willDecelerate = true;
    } else {
        // Example: a release at 0.04 points/ms inside the range just stops, while one at 0.06
        // decelerates; with paging enabled the view always settles on a page.
        willDecelerate = (outside && bounces_) || std::hypot(v.x(), v.y()) > kFlickSpeed;
    }
    if (willDecelerate)
        decelerating_ = true;   // held from here, so timers do not slip in between the calls
    updateHold();
    updateIndicators();
    QPointer<ScrollView> self(this);
    if (ScrollViewDelegate* d = delegate_.get())
        d->scrollViewDidEndDragging(this, willDecelerate);
    // The delegate may have destroyed the view or changed its state, so each callback is followed
    // by a check before going on.
    if (!self || !willDecelerate)
        return;
    if (!decelerating_)   // the delegate stopped it (e.g. set an offset)
        return;
    if (ScrollViewDelegate* d = delegate_.get())
        d->scrollViewWillBeginDecelerating(this);
    if (!self || !decelerating_)
        return;
    if (pagingEnabled_)
        startPaging(v);
    else
        startDeceleration(v);
}

void ScrollView::startDeceleration(const QPointF& velocity) {
    decelerating_ = true;
    pagingMotion_ = false;
    velocity_ = velocity;
    ensureTimer();
    updateHold();
    updateIndicators();
}

QPointF ScrollView::pageTarget(const QPointF& velocity) const {
    const QSizeF page = bounds().size();
    const QPointF o = contentOffset();
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    auto target = [](qreal pos, qreal v, qreal size, qreal lo, qreal hi) {
        if (size <= 0)
            return pos;
        const qreal cur = pos / size;
        qreal idx;
        // A fast flick (over 0.2 points/ms) targets the next page in its direction, and a slower
        // release targets the nearest page. Example: width 320, offset 400 (cur 1.25): velocity
        // 0.3 gives 640, and velocity 0 gives 320. When the offset sits exactly on a page, floor
        // and ceil agree and the target stays there.
        if (v > kFlickSpeed * 4)
            idx = std::floor(cur) + 1;
        else if (v < -kFlickSpeed * 4)
            idx = std::ceil(cur) - 1;
        else
            idx = std::round(cur);
        // Never more than one page from where the drag began.
        idx = std::clamp(idx, std::floor(cur), std::ceil(cur));
        // The page offset is clamped to the allowed range, widened to include 0.
        return std::clamp(idx * size, std::min(lo, 0.0), std::max(hi, 0.0));
    };
    // An axis that cannot scroll is clamped into range instead of paged.
    return QPointF(canScrollX() ? target(o.x(), velocity.x(), page.width(), lo.x(), hi.x()) : std::clamp(o.x(), lo.x(), hi.x()),
                   canScrollY() ? target(o.y(), velocity.y(), page.height(), lo.y(), hi.y()) : std::clamp(o.y(), lo.y(), hi.y()));
}

void ScrollView::startPaging(const QPointF& velocity) {
    const QPointF o = contentOffset();
    const QPointF to = pageTarget(velocity);
    decelerating_ = true;
    pagingMotion_ = true;
    animFrom_ = o;
    animTo_ = to;
    animStart_ = platform::Scheduler::shared().nowMs();
    const qreal dist = std::hypot(to.x() - o.x(), to.y() - o.y());
    // Duration grows with distance: 150 ms plus 0.6 ms per point, kept within 150 to 350. Example:
    // 320 points gives 342 ms.
    animDuration_ = std::clamp<std::int64_t>(std::llround(150 + dist * 0.6), 150, 350);
    ensureTimer();
    updateHold();
    updateIndicators();
}

void ScrollView::endDeceleration(bool notify) {
    decelerating_ = false;
    pagingMotion_ = false;
    velocity_ = QPointF();
    // The timer is kept while a code animation still needs it.
    if (!animating_ && timer_) {
        platform::Scheduler::shared().cancel(timer_);
        timer_ = 0;
    }
    // Settle on the device pixel grid.
    const QPointF o = contentOffset();
    setOffsetInternal(QPointF(alignToPixel(o.x()), alignToPixel(o.y())));
    updateHold();
    updateIndicators();
    if (notify) {
        if (ScrollViewDelegate* d = delegate_.get())
            d->scrollViewDidEndDecelerating(this);
    }
}

void ScrollView::tick() {
    const std::int64_t now = platform::Scheduler::shared().nowMs();
    // dt is capped at 100 ms, so a late tick does not run a long burst of steps, and it is floored
    // at 0.
    const std::int64_t dt = std::clamp<std::int64_t>(now - lastTick_, 0, 100);
    lastTick_ = now;
    QPointer<ScrollView> self(this);

    if (animating_) {
        // A zero duration jumps straight to the end.
        const qreal t = animDuration_ > 0 ? std::clamp<qreal>(qreal(now - animStart_) / animDuration_, 0, 1) : 1;
        setOffsetInternal(animFrom_ + (animTo_ - animFrom_) * easeInOut(t));
        if (!self)
            return;
        // animating_ is checked again because didScroll during setOffsetInternal may have stopped
        // or replaced the animation.
        if (t >= 1 && animating_) {
            animating_ = false;
            if (!decelerating_ && timer_) {
                platform::Scheduler::shared().cancel(timer_);
                timer_ = 0;
            }
            updateIndicators();
            if (ScrollViewDelegate* d = delegate_.get())
                d->scrollViewDidEndScrollingAnimation(this);
            if (!self)
                return;
        }
    }
    // A dt of 0, when two ticks fall in the same millisecond, skips the physics step.
    if (!decelerating_ || dt == 0)
        return;

    if (pagingMotion_) {
        const qreal t = animDuration_ > 0 ? std::clamp<qreal>(qreal(now - animStart_) / animDuration_, 0, 1) : 1;
        // Paging is a timed easeOut toward the target, not physics; it ends with the same calls as
        // a free deceleration.
        setOffsetInternal(animFrom_ + (animTo_ - animFrom_) * easeOut(t));
        if (self && t >= 1 && decelerating_)
            endDeceleration(true);
        return;
    }

    QPointF o = contentOffset();
    qreal vx = velocity_.x(), vy = velocity_.y();
    bool movingX = false, movingY = false;
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    const qreal px = o.x(), py = o.y();
    qreal x = px, y = py;
    // Stepping one millisecond at a time keeps friction and spring matched to their
    // per-millisecond constants whatever the tick spacing: a 16 ms gap runs 16 steps. An axis that
    // cannot scroll is still stepped while outside its range, so it springs back into range.
    for (std::int64_t i = 0; i < dt; ++i) {
        movingX = canScrollX() || x < lo.x() || x > hi.x() ? stepAxis(x, vx, lo.x(), hi.x(), decelerationRate_, bounces_) : false;
        movingY = canScrollY() || y < lo.y() || y > hi.y() ? stepAxis(y, vy, lo.y(), hi.y(), decelerationRate_, bounces_) : false;
        if (!movingX && !movingY)
            break;
    }
    velocity_ = QPointF(vx, vy);
    setOffsetInternal(QPointF(x, y));
    if (!self)
        return;
    // Ends only if the motion stopped on both axes and no callback already ended it.
    if (!movingX && !movingY && decelerating_)
        endDeceleration(true);
}

}  // namespace ui

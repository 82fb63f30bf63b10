/*
 * Runs the touch-driven state machines of the recognizers. The base setState asks shouldBegin
 * before a gesture starts and then calls every action for Began, Changed, Ended and Cancelled. The
 * tap, long-press, pan and swipe subclasses turn their touch callbacks into those moves, measuring
 * points in window coordinates. They time gestures with the Scheduler clock or the touch
 * timestamps. The long press begins from a scheduled timer instead of a touch callback.
 */
#include "Platform/Ui/GestureRecognizer.h"

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/View.h"

#include <QLineF>

#include <cmath>

namespace ui {

GestureRecognizer::GestureRecognizer(Action action) {
    // An empty action is not stored, so a recognizer built without one starts with no actions.
    if (action)
        actions_.append(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Disabling in the middle of a gesture moves it to Cancelled, which calls the actions once
    // more; a Possible gesture is left as it is.
    if (!enabled && (state_ == State::Began || state_ == State::Changed))
        setState(State::Cancelled);
}

QPointF GestureRecognizer::locationInView(const View* view) const {
    return touch_ ? touch_->locationInView(view) : QPointF();
}

void GestureRecognizer::touchesBegan(const TouchSet&, Event*) {}
void GestureRecognizer::touchesMoved(const TouchSet&, Event*) {}
void GestureRecognizer::touchesEnded(const TouchSet&, Event*) {
    if (state_ == State::Possible)
        setState(State::Failed);
}
// A gesture that had begun is Cancelled and its actions hear of it; one still Possible simply
// fails, without calling any action.
void GestureRecognizer::touchesCancelled(const TouchSet&, Event*) {
    if (state_ == State::Began || state_ == State::Changed)
        setState(State::Cancelled);
    else if (state_ == State::Possible)
        setState(State::Failed);
}

// Only the state goes back; subclasses clear their own tracking data in their overrides.
void GestureRecognizer::reset() { state_ = State::Possible; }

void GestureRecognizer::setState(State state) {
    // Ended is checked only when it comes straight from Possible (a discrete gesture recognizing
    // in one step), so a continuous gesture ending from Changed is not asked again. A refusal goes
    // to Failed without calling any action.
    if ((state == State::Began || (state == State::Ended && state_ == State::Possible)) && shouldBegin &&
        !shouldBegin(this)) {
        state_ = State::Failed;
        return;
    }
    state_ = state;
    if (state == State::Began || state == State::Changed || state == State::Ended || state == State::Cancelled) {
        QPointer<GestureRecognizer> self(this);
        // The actions run from a copy and stop once self is null, since an action may destroy this
        // recognizer or add targets while the loop runs.
        const auto actions = actions_;
        for (const auto& a : actions) {
            if (!self)
                return;
            a(this);
        }
    }
}

// ---- tap ----

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, Event*) {
    start_ = touches.first()->locationInView(nullptr);
    const std::int64_t now = platform::Scheduler::shared().nowMs();
    // The tap count restarts when a touch begins more than 350 ms after the last tap ended. For
    // example, a tap ending at 1000 ms followed by a touch down at 1400 ms (400 > 350) starts a
    // new count.
    if (taps_ > 0 && now - lastTapMs_ > 350)
        taps_ = 0;
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, Event*) {
    if (state() == State::Possible &&
        QLineF(start_, touches.first()->locationInView(nullptr)).length() > allowableMovement)
        setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, Event*) {
    if (state() != State::Possible)
        return;
    if (QLineF(start_, touches.first()->locationInView(nullptr)).length() > allowableMovement) {
        setState(State::Failed);
        return;
    }
    ++taps_;
    lastTapMs_ = platform::Scheduler::shared().nowMs();
    // With numberOfTapsRequired 2, the first tap leaves the state Possible with taps_ at 1; a
    // second tap in time raises it to 2 and recognizes.
    if (taps_ >= numberOfTapsRequired) {
        taps_ = 0;
        setState(Recognized);
    }
}

// taps_ is kept across reset so that the count of a multi-tap survives the reset between its
// touches.
void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
}

// ---- long press ----

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
    if (timer_)
        platform::Scheduler::shared().cancel(timer_);
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, Event*) {
    start_ = touches.first()->locationInView(nullptr);
    QPointer<LongPressGestureRecognizer> self(this);
    // 0.5 s becomes 500 ms. The callback may run after the recognizer is gone, hence the QPointer,
    // and it begins only if the gesture is still Possible and a touch is still tracked.
    timer_ = platform::Scheduler::shared().schedule(
        std::llround(minimumPressDuration * 1000),
        [self] {
            if (!self)
                return;
            self->timer_ = 0;
            if (self->state() == State::Possible && self->touch())
                self->setState(State::Began);
        },
        platform::RunLoopMode::Common);
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, Event*) {
    const QPointF p = touches.first()->locationInView(nullptr);
    // Before it begins, straying past allowableMovement fails the press; after that, every move
    // reports Changed, however far it goes.
    if (state() == State::Possible) {
        if (QLineF(start_, p).length() > allowableMovement)
            setState(State::Failed);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, Event*) {
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        setState(State::Failed);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet& touches, Event* event) {
    GestureRecognizer::touchesCancelled(touches, event);
}

void LongPressGestureRecognizer::reset() {
    // Cancelling the timer keeps a press that already ended from beginning later.
    if (timer_) {
        platform::Scheduler::shared().cancel(timer_);
        timer_ = 0;
    }
    GestureRecognizer::reset();
}

// ---- pan ----

QPointF PanGestureRecognizer::translationInView(const View* view) const {
    if (!touch())
        return {};
    const QPointF now = touch()->locationInView(nullptr);
    if (!view)
        return now - origin_;
    // With a view, both points go through the view's conversion, so a scaled or rotated view gets
    // the translation in its own units.
    return view->convertPointFromView(now, nullptr) - view->convertPointFromView(origin_, nullptr);
}

void PanGestureRecognizer::setTranslation(const QPointF& translation, const View* view) {
    if (!touch())
        return;
    QPointF t = translation;
    // The translation is a vector, so the converted origin is subtracted to leave out the view's
    // offset. origin_ is then placed so that the current translation equals the one given: with
    // the finger at (100,50), setting (0,0) puts origin_ at (100,50).
    if (view)
        t = view->convertPointToView(translation, nullptr) - view->convertPointToView(QPointF(0, 0), nullptr);
    origin_ = touch()->locationInView(nullptr) - t;
}

QPointF PanGestureRecognizer::velocityInView(const View* view) const {
    if (samples_.size() < 2)
        return {};
    const Sample& last = samples_.last();
    // The oldest sample within 100 ms of the last one.
    Sample first = samples_.first();
    // Samples are in time order, and the last sample always qualifies. With samples at 0, 80, 150
    // and 200 ms, first is the one at 150, dt is 0.05 s, and a 10-point move gives 200 points per
    // second.
    for (const Sample& s : samples_) {
        if (last.ms - s.ms <= 100) {
            first = s;
            break;
        }
    }
    const double dt = double(last.ms - first.ms) / 1000.0;
    // dt is zero when only the last sample lies within 100 ms or when the timestamps match, and
    // velocity is then zero.
    if (dt <= 0)
        return {};
    QPointF d = last.point - first.point;
    if (view)
        d = view->convertPointFromView(last.point, nullptr) - view->convertPointFromView(first.point, nullptr);
    return d / dt;
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, Event*) {
    start_ = touches.first()->locationInView(nullptr);
    origin_ = start_;
    samples_.clear();
    samples_.append({start_, touches.first()->timestamp()});
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, Event*) {
    Touch* t = touches.first();
    const QPointF p = t->locationInView(nullptr);
    samples_.append({p, t->timestamp()});
    // Samples older than 250 ms are dropped, but at least two are kept so that velocity always has
    // a pair.
    while (samples_.size() > 2 && samples_.last().ms - samples_.first().ms > 250)
        samples_.removeFirst();
    if (state() == State::Possible) {
        const QPointF delta = p - start_;
        // Moves within the hysteresis keep the pan Possible, so small jitter neither begins nor
        // fails it.
        if (std::hypot(delta.x(), delta.y()) < hysteresis)
            return;
        if (!canBeginWithMovement(delta)) {
            setState(State::Failed);
            return;
        }
        if (waitsWithMovement(delta))
            return;
        origin_ = p;   // translation counts from where the pan began
        setState(State::Began);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, Event*) {
    Touch* t = touches.first();
    const QPointF p = t->locationInView(nullptr);
    // The final point is appended unless it repeats the last sample, so velocity includes the last
    // movement without a zero-length pair.
    if (samples_.isEmpty() || samples_.last().point != p || samples_.last().ms != t->timestamp())
        samples_.append({p, t->timestamp()});
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        setState(State::Failed);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet& touches, Event* event) {
    GestureRecognizer::touchesCancelled(touches, event);
}

void PanGestureRecognizer::reset() {
    samples_.clear();
    GestureRecognizer::reset();
}

// ---- swipe ----

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, Event*) {
    start_ = touches.first()->locationInView(nullptr);
    startMs_ = touches.first()->timestamp();
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, Event*) {
    if (state() != State::Possible)
        return;
    const QPointF d = touches.first()->locationInView(nullptr) - start_;
    // A swipe must reach its distance within 500 ms of the touch starting, measured by the touch
    // timestamps.
    if (touches.first()->timestamp() - startMs_ > 500) {
        setState(State::Failed);
        return;
    }
    // Ties go horizontal. With d = (45,-30), the move is horizontal and 45 ≥ 40 gives Right; if
    // direction allows only Left, the swipe fails.
    const bool horizontal = std::abs(d.x()) >= std::abs(d.y());
    int dir = 0;
    if (horizontal && std::abs(d.x()) >= minimumDistance)
        dir = d.x() > 0 ? Right : Left;
    else if (!horizontal && std::abs(d.y()) >= minimumDistance)
        dir = d.y() > 0 ? Down : Up;
    if (!dir)
        return;
    setState((direction & dir) ? Recognized : State::Failed);
}

bool SwipeGestureRecognizer::couldRecognizeWithMovement(const QPointF& d) const {
    // No distance is checked here: only the dominant axis and its sign against direction, and only
    // while the recognizer is still Possible, enabled and tracking a touch.
    if (state() != State::Possible || !isEnabled() || !isTrackingTouch())
        return false;
    if (std::abs(d.x()) >= std::abs(d.y()))
        return (direction & (d.x() > 0 ? Right : Left)) != 0;
    return (direction & (d.y() > 0 ? Down : Up)) != 0;
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet&, Event*) {
    if (state() == State::Possible)
        setState(State::Failed);
}

}  // namespace ui

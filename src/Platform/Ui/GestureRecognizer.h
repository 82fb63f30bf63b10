#pragma once

#include "Platform/Ui/Responder.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <functional>

namespace ui {

class View;

// Gesture recognizers see the touches of their view (and its subviews) before the view does. When one
// recognizes its gesture (a discrete one) or begins (a continuous one), the other recognizers of the same
// touch fail and, with cancelsTouchesInView, the hit view gets touchesCancelled and no more touches.
class GestureRecognizer : public QObject {
    Q_OBJECT

public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    static constexpr State Recognized = State::Ended;
    using Action = std::function<void(GestureRecognizer*)>;

    explicit GestureRecognizer(Action action = {});
    ~GestureRecognizer() override;

    void addTarget(Action action) { actions_.append(std::move(action)); }
    View* view() const { return view_.data(); }
    State state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }

    // The centroid of the tracked touch in view's coordinates (null view: window).
    QPointF locationInView(const View* view) const;

    // Delegate hooks.
    std::function<bool(GestureRecognizer*)> shouldBegin;
    std::function<bool(GestureRecognizer*, Touch*)> shouldReceiveTouch;
    std::function<bool(GestureRecognizer*, GestureRecognizer*)> shouldRecognizeSimultaneously;

    // Called by the window.
    virtual void touchesBegan(const TouchSet& touches, Event* event);
    virtual void touchesMoved(const TouchSet& touches, Event* event);
    virtual void touchesEnded(const TouchSet& touches, Event* event);
    virtual void touchesCancelled(const TouchSet& touches, Event* event);
    // Back to Possible after a gesture ends or fails (the window calls it when the touch ends).
    virtual void reset();

    // Whether this recognizer wants a touch that begins in the given hit view (default: yes).
    virtual bool wantsTouch(View* hitView) const { Q_UNUSED(hitView); return true; }
    // Whether the window is feeding it a touch now.
    bool isTrackingTouch() const { return touch_ != nullptr; }

protected:
    // Moves the state; Began, Changed, Ended and Cancelled call the actions. A move to Began or Ended is
    // refused (goes to Failed) when shouldBegin answers no.
    void setState(State state);
    Touch* touch() const { return touch_; }

private:
    friend class View;
    friend class Window;
    QPointer<View> view_;
    QList<Action> actions_;
    State state_ = State::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    Touch* touch_ = nullptr;
};

class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired = 1;
    qreal allowableMovement = 10;
    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    QPointF start_;
    int taps_ = 0;
    std::int64_t lastTapMs_ = 0;
};

class LongPressGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration = 0.5;   // seconds
    qreal allowableMovement = 10;
    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void touchesCancelled(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    QPointF start_;
    std::uint64_t timer_ = 0;
};

class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    qreal hysteresis = 10;   // points moved before the pan begins

    QPointF translationInView(const View* view) const;
    void setTranslation(const QPointF& translation, const View* view);
    // Points per second in view's coordinates, over the last ~100 ms of movement.
    QPointF velocityInView(const View* view) const;

    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void touchesCancelled(const TouchSet& touches, Event* event) override;
    void reset() override;

protected:
    // Whether a move of `delta` (window coordinates) past the hysteresis may begin the pan.
    virtual bool canBeginWithMovement(const QPointF& delta) const { Q_UNUSED(delta); return true; }
    // Whether the pan should hold off for now (it stays possible and asks again on the next move).
    virtual bool waitsWithMovement(const QPointF& delta) const { Q_UNUSED(delta); return false; }

private:
    struct Sample {
        QPointF point;
        std::int64_t ms;
    };
    QPointF start_;
    QPointF origin_;   // location where translation is zero (window coordinates)
    QList<Sample> samples_;
};

class SwipeGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    enum Direction { Right = 1, Left = 2, Up = 4, Down = 8 };
    using GestureRecognizer::GestureRecognizer;
    int direction = Right;
    qreal minimumDistance = 40;
    // Whether a move of `delta` could still end in this swipe (it is mostly along one of its directions).
    bool couldRecognizeWithMovement(const QPointF& delta) const;
    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;

private:
    QPointF start_;
    std::int64_t startMs_ = 0;
};

}  // namespace ui

#pragma once

#include "Platform/Ui/Geometry.h"

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class View;

// Timing curves of the platform.
enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };
qreal applyCurve(AnimationCurve curve, qreal t);

// Block animations. Inside `animations`, changes of a view's frame, bounds, centre, alpha, transform and
// background colour (and a scroll view's offset and inset) take their new values at once (the getters
// answer them) while the screen moves from the old to the new value over `duration` seconds. All
// animation runs on the shared scheduler in the common mode (~60 Hz), so tests move it with advance().
// The completion gets finished = false when a later animation of the same property took over, and runs
// in a later turn when nothing was animated.
enum class ViewTransition { None, FlipFromLeft, FlipFromRight, CurlUp, CurlDown, CrossDissolve };

struct AnimationOptions {
    AnimationCurve curve = AnimationCurve::EaseInOut;
    ViewTransition transition = ViewTransition::None;   // transitionWithView only
    double delay = 0;             // seconds
    bool repeat = false;          // forever, until removed
    bool autoreverse = false;
    bool beginFromCurrentState = true;
    bool allowUserInteraction = false;
};

void animate(double duration, const std::function<void()>& animations,
             std::function<void(bool finished)> completion = {});
void animate(double duration, const AnimationOptions& options, const std::function<void()>& animations,
             std::function<void(bool finished)> completion = {});
// Runs `changes` without animation even inside an animation block.
void performWithoutAnimation(const std::function<void()>& changes);
void setAnimationsEnabled(bool enabled);
bool areAnimationsEnabled();

// The older begin/commit form: settings apply to the changes made between begin() and commit().
class ViewAnimation {
public:
    static void begin(const QString& animationId = {});
    static void setDuration(double seconds);
    static void setDelay(double seconds);
    static void setCurve(AnimationCurve curve);
    static void setRepeatCount(double count);   // > 0 repeats; fractional counts end part way
    static void setRepeatAutoreverses(bool autoreverses);
    static void setBeginsFromCurrentState(bool fromCurrent);
    // Called with the animation id and whether it finished, after the last change arrived.
    static void setDidStop(std::function<void(const QString& animationId, bool finished)> didStop);
    static void commit();
};

// Whether any block animation or layer animation is running on the view (or, with recursive, in it).
bool isAnimating(const View* view, bool recursive = false);
// Ends running block animations of the view at their final values (completions get finished = false).
void cancelAnimations(View* view);

// Layer animations (the platform's Core Animation form): presentation only, the model is not changed.
// Added to a view's layer (View::layer()->addAnimation), they start at once (plus beginTime seconds) and
// are removed at the end unless removedOnCompletion is false, in which case the final value stays shown.
class Animation : public std::enable_shared_from_this<Animation> {
public:
    virtual ~Animation();

    double duration = 0.25;        // seconds
    double beginTime = 0;          // seconds after adding
    double repeatCount = 0;        // 0 = once; a huge value = forever
    bool autoreverses = false;
    AnimationCurve timingFunction = AnimationCurve::Linear;
    bool removedOnCompletion = true;
    std::function<void()> didStart;
    std::function<void(bool finished)> didStop;

    // Total active time including repeats (infinite for endless repeats).
    double activeDuration() const;
    // The local progress 0..1 at `elapsed` seconds since the start (after beginTime), with repeats,
    // autoreverse and the timing function applied.
    qreal progressAt(double elapsed) const;

    // Presents the animation at progress t on the view; restore() takes the presentation back.
    virtual void apply(View* view, qreal t) = 0;
    virtual void restore(View* view) = 0;
    // Called once when it starts running on view (transitions capture the old look here).
    virtual void started(View* view) { Q_UNUSED(view); }
};

// Key paths understood by property animations: "position", "position.x", "position.y", "bounds",
// "bounds.size", "opacity", "transform", "transform.rotation", "transform.rotation.z", "transform.scale",
// "transform.scale.x", "transform.scale.y", "transform.translation.x", "transform.translation.y",
// "backgroundColor". Values: QPointF, QRectF, QSizeF, qreal, QTransform, QColor.
class BasicAnimation : public Animation {
public:
    static std::shared_ptr<BasicAnimation> animationWithKeyPath(const QString& keyPath);
    QString keyPath;
    QVariant fromValue;   // absent: the current model value
    QVariant toValue;     // absent: fromValue + byValue, or the model value
    QVariant byValue;

    void apply(View* view, qreal t) override;
    void restore(View* view) override;
};

// Key frames: values at keyTimes (evenly spaced when absent), or for "position" a path followed by length;
// rotationMode "auto" turns the view along the path.
class KeyframeAnimation : public Animation {
public:
    static std::shared_ptr<KeyframeAnimation> animationWithKeyPath(const QString& keyPath);
    QString keyPath;
    QVariantList values;
    QList<qreal> keyTimes;
    QPainterPath path;
    QString rotationMode;   // "auto" or empty

    void apply(View* view, qreal t) override;
    void restore(View* view) override;
};

// Several animations over one time line.
class AnimationGroup : public Animation {
public:
    std::vector<std::shared_ptr<Animation>> animations;
    void apply(View* view, qreal t) override;
    void restore(View* view) override;
    void started(View* view) override;
};

// A transition of the whole view from its look when the transition starts to its look after the changes
// made in the same turn: type "fade", "push", "moveIn", "reveal", "rippleEffect" (our own ripple drawing),
// "cube", "oglFlip", "pageCurl", "pageUnCurl", "suckEffect", "cameraIrisHollowOpen"; subtype "fromLeft",
// "fromRight", "fromTop", "fromBottom". Unknown types fade.
class Transition : public Animation {
public:
    static std::shared_ptr<Transition> animation();
    QString type = QStringLiteral("fade");
    QString subtype;

    void apply(View* view, qreal t) override;
    void restore(View* view) override;
    void started(View* view) override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A transition of a container while `animations` changes it: with a flip, curl or dissolve the view's old
// look turns into the new one; without one, the changes animate as in animate().
void transitionWithView(View* view, double duration, const AnimationOptions& options,
                        const std::function<void()>& animations, std::function<void(bool)> completion = {});

namespace detail {
// Called by setters of animatable properties: inside an animation block it records the change and
// answers true, and the caller keeps `from` on screen while setting its model value.
bool recordAnimatedChange(View* view, int property, const QVariant& from, const QVariant& to);
// Drops every animation of a view that is being destroyed (no callbacks for its layer animations).
void forgetView(View* view);
// Interpolation of the value kinds above.
QVariant interpolate(const QVariant& from, const QVariant& to, qreal t);
// The scheduler tick driving animations; tests read it to step exactly one frame.
inline constexpr int kFrameMs = 16;
}  // namespace detail

}  // namespace ui

#pragma once

#include <QList>
#include <QPointF>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine2d {

// One finger on the engine's view. Locations are in the view's coordinates (points, origin at the top
// left, y down); Director::convertToGL turns them into the engine's (origin at the bottom left, y up).
class Touch {
public:
    QPointF locationInView() const { return location_; }
    QPointF previousLocationInView() const { return previous_; }
    void setLocation(const QPointF& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    QPointF location_;
    QPointF previous_;
};

// A receiver of single touches. touchBegan answers whether it claims the touch: only a claimed touch
// reaches the later calls, and a claim by a swallowing receiver hides the touch from those after it.
class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;
    virtual bool touchBegan(Touch* touch) = 0;
    virtual void touchMoved(Touch* touch) { (void)touch; }
    virtual void touchEnded(Touch* touch) { (void)touch; }
    virtual void touchCancelled(Touch* touch) { (void)touch; }
};

// Hands the view's touches to the registered receivers in priority order (lower first; equal
// priorities in the order they registered). Receivers are held weakly: one that is gone is skipped.
// Registering or removing during a dispatch takes effect for the next touch event.
class TouchDispatcher {
public:
    void addTargetedDelegate(const std::shared_ptr<TouchDelegate>& delegate, int priority,
                             bool swallowsTouches);
    void removeDelegate(const TouchDelegate* delegate);
    void removeAllDelegates();
    bool hasDelegate(const TouchDelegate* delegate) const;

    bool isDispatchEvents() const { return dispatchEvents_; }
    void setDispatchEvents(bool dispatch) { dispatchEvents_ = dispatch; }

    enum class Phase { Began, Moved, Ended, Cancelled };
    void touches(const QList<Touch*>& touches, Phase phase);

private:
    struct Handler {
        std::weak_ptr<TouchDelegate> delegate;
        const TouchDelegate* key = nullptr;
        int priority = 0;
        bool swallows = false;
        std::uint64_t order = 0;
        QList<Touch*> claimed;
        bool removed = false;
    };
    void insert(std::shared_ptr<Handler> handler);

    std::vector<std::shared_ptr<Handler>> handlers_;
    std::uint64_t nextOrder_ = 0;
    bool dispatchEvents_ = true;
};

}  // namespace engine2d

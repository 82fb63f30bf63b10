#pragma once

#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Core/Scheduler.h"
#include "Platform/Engine2D/Touch.h"

namespace engine2d {

class GLView;
class Node;
class Scene;

// Something that changes a node over time. The action manager steps it every frame (dt in seconds)
// until it is done or stopped.
class Action {
public:
    virtual ~Action() = default;
    Node* target() const { return target_; }
    virtual void startWithTarget(Node* target) { target_ = target; }
    virtual void stop() { target_ = nullptr; }
    virtual bool isDone() const { return true; }
    virtual void step(double dt) = 0;
    int tag = -1;

private:
    Node* target_ = nullptr;
};

// An action with a duration: update(t) with t from 0 to 1.
class ActionInterval : public Action {
public:
    explicit ActionInterval(double duration) : duration_(duration) {}
    double duration() const { return duration_; }
    double elapsed() const { return elapsed_; }
    void startWithTarget(Node* target) override;
    bool isDone() const override { return elapsed_ >= duration_; }
    void step(double dt) override;
    virtual void update(double t) = 0;

private:
    double duration_;
    double elapsed_ = 0;
    bool first_ = true;
};

// The running actions per node. Nodes are held weakly: the actions of a node that is gone are dropped.
class ActionManager {
public:
    void addAction(const std::shared_ptr<Action>& action, Node* target, bool paused);
    void removeAllActionsFromTarget(const Node* target);
    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);
    int numberOfRunningActionsInTarget(const Node* target) const;
    void update(double dt);

private:
    struct Entry {
        const Node* key = nullptr;
        std::weak_ptr<Node> node;
        std::vector<std::shared_ptr<Action>> actions;
        bool paused = false;
    };
    Entry* find(const Node* target);
    const Entry* find(const Node* target) const;
    std::vector<std::shared_ptr<Entry>> entries_;
};

// The per-frame updates. Nodes are held weakly; updates run in priority order (lower first).
class Scheduler {
public:
    void scheduleUpdate(Node* target, int priority, bool paused);
    void unscheduleUpdate(const Node* target);
    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);
    bool isTargetPaused(const Node* target) const;
    bool isScheduled(const Node* target) const;
    void update(double dt);

    qreal timeScale() const { return timeScale_; }
    void setTimeScale(qreal scale) { timeScale_ = scale; }

private:
    struct Entry {
        const Node* key = nullptr;
        std::weak_ptr<Node> node;
        int priority = 0;
        bool paused = false;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    qreal timeScale_ = 1;
};

// The engine's director: the scene stack, the frame loop on the platform scheduler (so the manual clock
// drives it in tests), the per-frame updates and actions, the touch dispatcher and the view it draws
// into. One per sandbox home (a fresh home is a fresh process for the tests); main thread only.
//
// Frames: while the animation runs, a common-mode timer fires every animation interval; each frame
// measures the time since the last one, runs the updates and actions (unless paused) and redraws the
// view. Pausing keeps drawing at 4 frames a second without updates; after a resume or a start of the
// animation the first frame counts as no time, so a stop is never made up for.
class Director : public std::enable_shared_from_this<Director> {
public:
    enum class Projection { TwoD, ThreeD };

    static Director& sharedDirector();

    GLView* view() const;
    void setView(GLView* view);
    // The view's size in points (the whole screen before a view is set).
    QSizeF winSize() const;
    // Points of the view (top-left origin, y down) to the engine's (bottom-left origin, y up) and back.
    QPointF convertToGL(const QPointF& uiPoint) const;
    QPointF convertToUI(const QPointF& glPoint) const;

    // Scenes. The change applies at once: the old running scene exits, the new one enters.
    void runWithScene(const std::shared_ptr<Scene>& scene);
    // Pushing the scene that already runs leaves the stack as it is.
    void pushScene(const std::shared_ptr<Scene>& scene);
    void popScene();
    void replaceScene(const std::shared_ptr<Scene>& scene);
    std::shared_ptr<Scene> runningScene() const;
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    // Drops every scene and stops the frame loop.
    void end();

    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return frameTimer_.isValid(); }
    double animationInterval() const { return animationInterval_; }
    void setAnimationInterval(double seconds);

    // The frame statistics drawn in the view's bottom-left corner.
    bool isDisplayStats() const { return displayStats_; }
    void setDisplayStats(bool display) { displayStats_ = display; }
    // Frames per second over the last whole second of frames.
    double framesPerSecond() const { return fps_; }
    Projection projection() const { return projection_; }
    void setProjection(Projection p) { projection_ = p; }
    bool wantsFullScreenLayout() const { return fullScreenLayout_; }
    void setWantsFullScreenLayout(bool full) { fullScreenLayout_ = full; }
    // Uses the screen's pixel density for pictures (the retina file suffix); answers whether it could.
    bool enableRetinaDisplay(bool enable);
    qreal contentScaleFactor() const { return contentScale_; }

    Scheduler& scheduler() { return scheduler_; }
    ActionManager& actionManager() { return actionManager_; }
    TouchDispatcher& touchDispatcher() { return touchDispatcher_; }

    // One frame of the loop.
    void drawScene();
    std::uint64_t totalFrames() const { return totalFrames_; }

    Director();
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

private:
    void setRunningScene(const std::shared_ptr<Scene>& scene, bool cleanupOld);
    void restartFrameTimer();
    double nextDeltaTime();

    QPointer<GLView> view_;
    std::vector<std::shared_ptr<Scene>> scenes_;
    std::shared_ptr<Scene> running_;
    Scheduler scheduler_;
    ActionManager actionManager_;
    TouchDispatcher touchDispatcher_;
    platform::Timer frameTimer_;
    double animationInterval_ = 1.0 / 60;
    double oldAnimationInterval_ = 1.0 / 60;
    bool paused_ = false;
    bool nextDeltaTimeZero_ = true;
    std::int64_t lastUpdateMs_ = 0;
    bool displayStats_ = false;
    Projection projection_ = Projection::ThreeD;
    bool fullScreenLayout_ = false;
    qreal contentScale_ = 1;
    std::uint64_t totalFrames_ = 0;
    int framesThisSecond_ = 0;
    std::int64_t statsStartMs_ = 0;
    double fps_ = 0;
};

}  // namespace engine2d

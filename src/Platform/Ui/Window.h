#pragma once

#include "Platform/Ui/View.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

class QGraphicsScene;
class QGraphicsView;

namespace ui {

class ViewController;
class StatusStrip;
class Window;
class WindowGraphicsView;

// Keeps a window from taking new touches while it lives (see Window::holdInteraction). Shared by copies of
// a transition's completion; release() lets go early and is idempotent.
class InteractionHold {
public:
    explicit InteractionHold(Window* window);
    ~InteractionHold();
    InteractionHold(const InteractionHold&) = delete;
    InteractionHold& operator=(const InteractionHold&) = delete;
    void release();

private:
    QPointer<Window> window_;
    bool held_ = true;
};

// The phone window: one QGraphicsScene shown by one QGraphicsView scaled by 2, 320 x 480 points (or
// 320 x 568). The window is itself the scene's root view; above its subviews sit the status strip the kit
// draws and the overlay level (alerts, sheets, anything that must stay above modal screens).
//
// Touches: mouse press, move and release are one finger. Every touch goes through sendEvent() first;
// dispatch hit-tests the overlay level, then the window's own subviews, and delivers to the view hit
// (after the gesture recognizers of it and its ancestors have seen the touch).
class Window : public View {
    Q_OBJECT

public:
    // tall: the 568-point screen. scale: device pixels per point of the graphics view.
    explicit Window(bool tall = false, qreal scale = 2.0);
    ~Window() override;

    // The screen size in points: 320 x 480, or 320 x 568 when YOQUEL_SCREEN=568 or setTallScreen(true).
    static QSizeF mainScreenSize();
    static void setTallScreen(bool tall);

    QGraphicsScene* graphicsScene() const;
    QGraphicsView* graphicsView() const;
    qreal screenScale() const { return scale_; }

    void makeKeyAndVisible();
    bool isKeyWindow() const;
    // Whether makeKeyAndVisible has shown it.
    bool isShown() const;

    // The root controller; its view fills the application frame. The window owns it.
    ViewController* rootViewController() const;
    void setRootViewController(ViewController* controller);

    // The bounds minus the status strip when it shows.
    QRectF applicationFrame() const;

    // The level above every subview, modal screens included; views added to it stay on top. It takes
    // touches only where one of its subviews is hit.
    View* overlayLevel() const;

    // Every touch event passes here first; the default dispatches it.
    virtual void sendEvent(Event* event);

    // Synthetic touches in window coordinates (the mouse handlers and tests use these).
    void touchDown(const QPointF& point);
    void touchMove(const QPointF& point);
    void touchUp(const QPointF& point);
    void touchCancel();
    bool isTouching() const;
    // A press and release at the same point.
    void tap(const QPointF& point);

    // While a screen slides in or out (a push, a pop, a modal presentation or dismissal) the window takes
    // no new touch, as the phone ignores interaction events during one: a second tap of a double tap would
    // land on the screen arriving or revealed. Each transition holds the window until it ends; the window
    // ignores touches while any hold lives. A touch under way when a hold begins is cancelled at its next
    // event, and a touch that began while held stays ignored to its end, even once the hold is gone.
    [[nodiscard]] std::shared_ptr<InteractionHold> holdInteraction();
    bool isIgnoringInteraction() const;

    // The window and everything in it, or one view and its subviews, rendered at the window's scale.
    QImage snapshot() const;
    QImage snapshotView(const View* view) const;
    bool saveSnapshot(const QString& path) const;

    // The view as the screen last showed it (cut from the graphics view's backing store), at the window's
    // scale; null while nothing has been painted. Transitions start from it, so changes made in the same
    // turn before the transition was added are not yet in it.
    QImage lastShownImage(const View* view) const;

    // Where a view stands in the graphics view's viewport, in widget pixels (for widgets laid over the
    // scene, such as the web view). Empty when the view is not in this window.
    QRect viewportRect(const View* view) const;

    Window* window() const override { return const_cast<Window*>(this); }
    View* hitTest(const QPointF& point, const Event* event = nullptr) override;

    // The window whose graphics scene holds item; absent otherwise.
    static Window* windowForScene(const QGraphicsScene* scene);

signals:
    // The graphics view scrolled, resized or the scene changed layout; overlaid widgets re-place
    // themselves on it.
    void viewportChanged();

protected:
    void layoutSubviews() override;

private:
    friend class WindowGraphicsView;
    friend class ViewController;
    friend class InteractionHold;
    void releaseInteraction();
    void dispatch(Event* event);
    void updateStatusStrip();
    void deliver(TouchPhase phase, const QPointF& point);

    struct Impl;
    std::unique_ptr<Impl> d;
    qreal scale_;
};

}  // namespace ui

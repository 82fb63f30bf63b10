#include "Platform/Ui/Window.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/GlComposition.h"
#include "Platform/Ui/PaintBands.h"
#include "Platform/Ui/Snapshot.h"
#include "Platform/Ui/StatusStripFont.h"
#include "Platform/Ui/ViewController.h"

#include <QBackingStore>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace ui {

namespace {

QHash<const QGraphicsScene*, Window*>& sceneRegistry() {
    static QHash<const QGraphicsScene*, Window*> r;
    return r;
}

bool g_tallScreen = false;

// Whether the windows compose through GL was decided before any thread started; the first window checks
// that the display's GL works.
void checkGlComposition() {
    static const bool checked = [] {
        glcomposition::checkAfterApplication();
        return true;
    }();
    Q_UNUSED(checked);
}

// The level above modal screens: only its subviews take touches.
class OverlayLevel : public View {
public:
    using View::View;
    View* hitTest(const QPointF& point, const Event* event) override {
        View* hit = View::hitTest(point, event);
        return hit == this ? nullptr : hit;
    }
};

}  // namespace

QFont statusStripFont(QFont base) {
    base.setPixelSize(12);
    base.setBold(true);
    return base;
}

void prepareStatusStripFont(const QFont& base) {
    QFontMetricsF(statusStripFont(base)).horizontalAdvance(QStringLiteral("0123456789:"));
}

// The 20-point strip: network kind and activity on the left, the time in the middle, the battery right.
class StatusStrip : public QGraphicsItem {
public:
    explicit StatusStrip(qreal width) : width_(width) { setAcceptedMouseButtons(Qt::NoButton); }
    QRectF boundingRect() const override { return QRectF(0, 0, width_, kStatusBarHeight); }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        const Application& app = Application::shared();
        const QRectF r = boundingRect();
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        switch (app.statusBarStyle()) {
        case StatusBarStyle::Default: {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, QColor(0x6d, 0x73, 0x7d));
            g.setColorAt(1, QColor(0x3e, 0x42, 0x48));
            p->fillRect(r, g);
            break;
        }
        case StatusBarStyle::BlackTranslucent:
            p->fillRect(r, QColor(0, 0, 0, 128));
            break;
        case StatusBarStyle::BlackOpaque:
            p->fillRect(r, Qt::black);
            break;
        }
        p->setPen(Qt::white);
        p->setFont(statusStripFont(p->font()));

        // Network kind.
        qreal x = 6;
        const platform::NetworkStatus net = platform::Reachability::shared().currentStatus();
        if (net == platform::NetworkStatus::ReachableViaWiFi) {
            QPen pen(Qt::white, 1.6);
            pen.setCapStyle(Qt::RoundCap);
            p->setPen(pen);
            const QPointF o(x + 8, 15);
            for (int i = 1; i <= 3; ++i) {
                const qreal rr = 3.2 * i;
                p->drawArc(QRectF(o.x() - rr, o.y() - rr, 2 * rr, 2 * rr), 45 * 16, 90 * 16);
            }
            p->setBrush(Qt::white);
            p->drawEllipse(o, 1.2, 1.2);
            x += 20;
        } else {
            const QString label = net == platform::NetworkStatus::ReachableViaWWAN ? QStringLiteral("3G")
                                                                                   : QStringLiteral("无服务");
            const qreal w = p->fontMetrics().horizontalAdvance(label);
            p->drawText(QRectF(x, 0, w + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
            x += w + 6;
        }
        // Network activity: a spinner whose ticks turn with the clock.
        if (app.isNetworkActivityIndicatorVisible()) {
            const QPointF c(x + 6, r.center().y());
            const int phase = int((platform::Scheduler::shared().nowMs() / 80) % 12);
            for (int i = 0; i < 12; ++i) {
                QColor col(Qt::white);
                col.setAlphaF(float(0.25 + 0.75 * (((i - phase + 12) % 12) / 11.0)));
                QPen pen(col, 1.5);
                pen.setCapStyle(Qt::RoundCap);
                p->setPen(pen);
                const qreal a = i * M_PI / 6;
                p->drawLine(c + QPointF(std::cos(a), std::sin(a)) * 2.5, c + QPointF(std::cos(a), std::sin(a)) * 5.5);
            }
        }
        // Time.
        p->setPen(Qt::white);
        const QString time = platform::Scheduler::shared().currentDateTime().toString(QStringLiteral("HH:mm"));
        p->drawText(r, Qt::AlignCenter, time);
        // Battery.
        const QRectF bat(r.right() - 30, 6, 22, 9);
        p->setPen(QPen(Qt::white, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(bat, 1.5, 1.5);
        p->fillRect(QRectF(bat.right() + 0.5, bat.y() + 2.5, 2, 4), Qt::white);
        p->fillRect(bat.adjusted(2, 2, -2, -2), Qt::white);
        p->restore();
    }

private:
    qreal width_;
};

// The graphics view: fixed size, scaled, mouse as one finger.
class WindowGraphicsView : public QGraphicsView {
public:
    WindowGraphicsView(QGraphicsScene* scene, Window* window) : QGraphicsView(scene), window_(window) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);
        setBackgroundBrush(Qt::black);
        setMouseTracking(false);
        setWindowTitle(QStringLiteral("Yoquel"));
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        const QPointF p = mapToScene(e->position().toPoint());
        if (window_)
            window_->touchDown(p);
        if (wantsEditorEvent(e))
            QGraphicsView::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        if (window_)
            window_->touchMove(mapToScene(e->position().toPoint()));
        if (wantsEditorEvent(e))
            QGraphicsView::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        if (window_)
            window_->touchUp(mapToScene(e->position().toPoint()));
        if (wantsEditorEvent(e))
            QGraphicsView::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // A second press of a double click is a second tap.
        mousePressEvent(e);
    }
    void paintEvent(QPaintEvent* e) override {
        QGraphicsView::paintEvent(e);
        painted = true;
    }
    void resizeEvent(QResizeEvent* e) override {
        QGraphicsView::resizeEvent(e);
        if (window_)
            emit window_->viewportChanged();
    }
    void changeEvent(QEvent* e) override {
        QGraphicsView::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange) {
            if (windowState() & Qt::WindowMinimized)
                Application::shared().enterBackground();
            else if (Application::shared().applicationState() == ApplicationState::Background)
                Application::shared().becomeActive();
        }
    }

public:
    bool painted = false;

private:
    // Editors in proxy widgets also get the mouse, for the caret and selection.
    bool wantsEditorEvent(QMouseEvent* e) const {
        QGraphicsItem* item = itemAt(e->position().toPoint());
        for (; item; item = item->parentItem()) {
            if (item->isWidget() && dynamic_cast<QGraphicsProxyWidget*>(item))
                return true;
        }
        return false;
    }

    QPointer<Window> window_;
};

// The scene behind the window: its background goes out in bands like the views' fills.
class WindowScene : public QGraphicsScene {
public:
    explicit WindowScene(const QRectF& rect) : QGraphicsScene(rect) {}

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override {
        paint::fillRect(painter, rect, backgroundBrush());
    }
};

struct Window::Impl {
    std::unique_ptr<QGraphicsScene> scene;
    std::unique_ptr<WindowGraphicsView> view;
    StatusStrip* strip = nullptr;
    OverlayLevel* overlay = nullptr;
    QPointer<ViewController> root;
    bool visible = false;

    std::unique_ptr<Touch> touch;
    Event event{Event::Type::Touches};
    QList<QPointer<GestureRecognizer>> recognizers;
    QSet<GestureRecognizer*> begun;   // recognizers of this touch that began or recognized
    bool viewCancelled = false;
    std::int64_t lastTapMs = -1000000;
    QPointF lastTapPoint;
    int lastTapCount = 0;

    platform::TimerId clockTimer = 0;
    platform::NotificationObserver reachability;

    int holds = 0;              // transitions under way (see holdInteraction)
    bool cancelTouch = false;   // a hold began while the touch was under way: its next event cancels it
    std::unique_ptr<QObject> pressFilter;
};

namespace {

// While the window is held, presses on its widgets go nowhere: the graphics view, the editors in it and
// the web pages laid over it (those take mouse events straight from Qt, past the window's dispatch).
class PressFilter : public QObject {
public:
    explicit PressFilter(QWidget* view) : view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin: {
            auto* widget = qobject_cast<QWidget*>(watched);
            return widget && view_ && (widget == view_ || view_->isAncestorOf(widget));
        }
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> view_;
};

}  // namespace

QSizeF Window::mainScreenSize() {
    const bool tall = g_tallScreen || qEnvironmentVariable("YOQUEL_SCREEN") == QLatin1String("568");
    return QSizeF(kScreenWidth, tall ? kTallScreenHeight : kScreenHeight);
}

void Window::setTallScreen(bool tall) { g_tallScreen = tall; }

Window::Window(bool tall, qreal scale)
    : View(QRectF(0, 0, kScreenWidth, tall || mainScreenSize().height() > kScreenHeight ? kTallScreenHeight : kScreenHeight)),
      d(std::make_unique<Impl>()), scale_(scale > 0 ? scale : 2.0) {
    checkGlComposition();
    const QRectF b = bounds();
    d->scene = std::make_unique<WindowScene>(b);
    d->scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    d->scene->setBackgroundBrush(Qt::black);
    d->scene->addItem(this);
    sceneRegistry().insert(d->scene.get(), this);

    d->strip = new StatusStrip(b.width());
    d->strip->setParentItem(this);
    d->strip->setZValue(1e6);

    d->overlay = new OverlayLevel(b);
    d->overlay->superview_ = this;
    d->overlay->window_ = this;
    d->overlay->setParentItem(this);
    d->overlay->setZValue(2e6);
    d->overlay->setAutoresizingMask(FlexibleWidth | FlexibleHeight);

    d->view = std::make_unique<WindowGraphicsView>(d->scene.get(), this);
    d->view->setTransform(QTransform::fromScale(scale_, scale_));
    d->view->setFixedSize(int(std::ceil(b.width() * scale_)), int(std::ceil(b.height() * scale_)));
    d->view->setSceneRect(b);

    connect(&Application::shared(), &Application::statusBarChanged, this, [this] { updateStatusStrip(); });
    d->reachability = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(platform::Reachability::kReachabilityChangedNotification),
        [strip = d->strip](const platform::Notification&) { strip->update(); });
    updateStatusStrip();
}

Window::~Window() {
    // Views torn down below may still change the status bar (a cancelled request's activity indicator);
    // the strip must not be redrawn by a window half gone.
    disconnect(&Application::shared(), nullptr, this, nullptr);
    if (d->clockTimer)
        platform::Scheduler::shared().cancel(d->clockTimer);
    d->reachability.reset();
    d->touch.reset();
    delete d->root.data();
    delete d->overlay;
    d->overlay = nullptr;
    delete d->strip;
    d->strip = nullptr;
    // Views added to the window itself go while it is still a window: their teardown may ask for it.
    const QList<View*> remaining = subviews();
    qDeleteAll(remaining);
    sceneRegistry().remove(d->scene.get());
    d->scene->removeItem(this);
    d->view.reset();
    d->scene.reset();
}

QGraphicsScene* Window::graphicsScene() const { return d->scene.get(); }
QGraphicsView* Window::graphicsView() const { return d->view.get(); }

Window* Window::windowForScene(const QGraphicsScene* scene) { return sceneRegistry().value(scene, nullptr); }

void Window::makeKeyAndVisible() {
    Application::shared().setKeyWindow(this);
    d->view->show();
    if (d->visible)
        return;
    d->visible = true;
    if (!d->clockTimer || !platform::Scheduler::shared().isScheduled(d->clockTimer)) {
        QPointer<Window> self(this);
        d->clockTimer = platform::Scheduler::shared().schedule(
            1000, [self] { if (self && self->d->strip) self->d->strip->update(); }, platform::RunLoopMode::Common, 1000);
    }
    if (ViewController* root = d->root.data()) {
        root->beginAppearanceTransition(true, false);
        root->endAppearanceTransition();
        root->runPendingPresentation();
    }
}

bool Window::isShown() const { return d->visible; }

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }

ViewController* Window::rootViewController() const { return d->root.data(); }

void Window::setRootViewController(ViewController* controller) {
    ViewController* old = d->root.data();
    if (old == controller)
        return;
    if (old) {
        const bool shown = d->visible;
        if (shown)
            old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        if (shown)
            old->endAppearanceTransition();
        d->root.clear();
        old->setParent(nullptr);
        ViewController::releaseLater(old);
    }
    d->root = controller;
    if (!controller)
        return;
    controller->setParent(this);
    View* v = controller->view();
    v->setFrame(controller->modalFrame());
    if (d->visible)
        controller->beginAppearanceTransition(true, false);
    insertSubview(v, 0);
    if (d->visible) {
        controller->endAppearanceTransition();
        controller->runPendingPresentation();
    }
}

QRectF Window::applicationFrame() const {
    if (Application::shared().isStatusBarHidden())
        return bounds();
    return QRectF(0, kStatusBarHeight, bounds().width(), bounds().height() - kStatusBarHeight);
}

View* Window::overlayLevel() const { return d->overlay; }

void Window::updateStatusStrip() {
    if (!d->strip)
        return;
    const bool shown = !Application::shared().isStatusBarHidden();
    const bool changed = d->strip->isVisible() != shown;
    d->strip->setVisible(shown);
    d->strip->update();
    if (!changed)
        return;
    // Screens the window placed (root and presented) follow the application frame, as on the device.
    for (View* v : subviews()) {
        ViewController* vc = v->controller_.data();
        if (vc && (vc == d->root.data() || vc->presentingViewController()) && !vc->isBeingPresented() &&
            !vc->isBeingDismissed())
            v->setFrame(vc->modalFrame());
    }
}

void Window::layoutSubviews() {
    if (d->overlay)
        d->overlay->setFrame(bounds());
}

View* Window::hitTest(const QPointF& point, const Event* event) {
    if (d->overlay && !d->overlay->isHidden()) {
        if (View* hit = d->overlay->hitTest(point, event))
            return hit;
    }
    return View::hitTest(point, event);
}

bool Window::isTouching() const { return static_cast<bool>(d->touch); }

void Window::touchDown(const QPointF& point) {
    if (d->touch)
        touchCancel();
    d->cancelTouch = false;
    if (d->holds > 0)
        return;   // no touch: its moves and its end find none and go nowhere
    layoutIfNeeded();
    auto touch = std::make_unique<Touch>();
    const std::int64_t now = platform::Scheduler::shared().nowMs();
    touch->phase_ = TouchPhase::Began;
    touch->location_ = point;
    touch->previous_ = point;
    touch->timestamp_ = now;
    touch->window_ = this;
    const bool again = now - d->lastTapMs < 350 && QLineF(point, d->lastTapPoint).length() < 20;
    touch->tapCount_ = again ? d->lastTapCount + 1 : 1;
    View* hit = hitTest(point, nullptr);
    touch->view_ = hit;
    d->touch = std::move(touch);
    d->viewCancelled = false;
    d->begun.clear();
    d->recognizers.clear();
    for (View* v = hit; v; v = v->superview()) {
        for (GestureRecognizer* r : v->gestureRecognizers()) {
            if (!r->isEnabled() || !r->wantsTouch(hit))
                continue;
            if (r->shouldReceiveTouch && !r->shouldReceiveTouch(r, d->touch.get()))
                continue;
            r->touch_ = d->touch.get();
            d->recognizers.append(r);
        }
    }
    d->event.touches_ = {d->touch.get()};
    d->event.timestamp_ = now;
    sendEvent(&d->event);
}

void Window::deliver(TouchPhase phase, const QPointF& point) {
    if (!d->touch)
        return;
    Touch* t = d->touch.get();
    if (d->cancelTouch) {
        d->cancelTouch = false;
        phase = TouchPhase::Cancelled;
    }
    t->previous_ = t->location_;
    t->location_ = point;
    t->phase_ = phase;
    t->timestamp_ = platform::Scheduler::shared().nowMs();
    d->event.touches_ = {t};
    d->event.timestamp_ = t->timestamp_;
    sendEvent(&d->event);
}

void Window::touchMove(const QPointF& point) {
    if (!d->touch || d->touch->location_ == point)
        return;
    deliver(TouchPhase::Moved, point);
}

void Window::touchUp(const QPointF& point) {
    if (!d->touch)
        return;
    deliver(TouchPhase::Ended, point);
}

void Window::touchCancel() {
    if (!d->touch)
        return;
    deliver(TouchPhase::Cancelled, d->touch->location_);
}

void Window::tap(const QPointF& point) {
    touchDown(point);
    touchUp(point);
}

std::shared_ptr<InteractionHold> Window::holdInteraction() {
    if (++d->holds == 1) {
        if (d->touch && d->touch->phase_ != TouchPhase::Ended && d->touch->phase_ != TouchPhase::Cancelled)
            d->cancelTouch = true;
        if (QCoreApplication* app = QCoreApplication::instance(); app && d->view) {
            d->pressFilter = std::make_unique<PressFilter>(d->view.get());
            app->installEventFilter(d->pressFilter.get());
        }
    }
    return std::make_shared<InteractionHold>(this);
}

void Window::releaseInteraction() {
    if (d->holds > 0 && --d->holds == 0)
        d->pressFilter.reset();   // removes itself from the application
}

bool Window::isIgnoringInteraction() const { return d->holds > 0; }

InteractionHold::InteractionHold(Window* window) : window_(window) {}

InteractionHold::~InteractionHold() { release(); }

void InteractionHold::release() {
    if (!held_)
        return;
    held_ = false;
    if (window_)
        window_->releaseInteraction();
}

void Window::sendEvent(Event* event) { dispatch(event); }

void Window::dispatch(Event* event) {
    if (!event || event->allTouches().isEmpty() || !d->touch)
        return;
    Touch* t = d->touch.get();
    const TouchPhase phase = t->phase_;
    const TouchSet touches{t};

    // Gesture recognizers first, innermost view's first. When one begins (or recognizes), the others
    // that may not run with it fail, and the view loses the touch if it cancels touches in views.
    for (const QPointer<GestureRecognizer>& rp : QList<QPointer<GestureRecognizer>>(d->recognizers)) {
        GestureRecognizer* r = rp.data();
        if (!r || !r->isEnabled())
            continue;
        const auto st = r->state();
        if (st == GestureRecognizer::State::Failed || st == GestureRecognizer::State::Cancelled)
            continue;
        const bool wasActive = d->begun.contains(r);
        switch (phase) {
        case TouchPhase::Began:
            r->touchesBegan(touches, event);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            r->touchesMoved(touches, event);
            break;
        case TouchPhase::Ended:
            r->touchesEnded(touches, event);
            break;
        case TouchPhase::Cancelled:
            r->touchesCancelled(touches, event);
            break;
        }
        if (!rp)
            continue;
        const auto now = r->state();
        const bool active = now == GestureRecognizer::State::Began || now == GestureRecognizer::State::Changed ||
                            now == GestureRecognizer::State::Ended;
        if (!active || wasActive)
            continue;
        d->begun.insert(r);
        for (const auto& other : std::as_const(d->recognizers)) {
            if (!other || other == r || other->state() != GestureRecognizer::State::Possible)
                continue;
            if (r->shouldRecognizeSimultaneously && r->shouldRecognizeSimultaneously(r, other))
                continue;
            if (other->shouldRecognizeSimultaneously && other->shouldRecognizeSimultaneously(other, r))
                continue;
            other->state_ = GestureRecognizer::State::Failed;
        }
        if (r->cancelsTouchesInView() && !d->viewCancelled && phase != TouchPhase::Cancelled) {
            d->viewCancelled = true;
            if (View* v = t->view()) {
                const TouchPhase keep = t->phase_;
                t->phase_ = TouchPhase::Cancelled;
                v->touchesCancelled(touches, event);
                t->phase_ = keep;
            }
        }
    }

    if (!d->viewCancelled) {
        if (View* v = t->view()) {
            switch (phase) {
            case TouchPhase::Began:
                v->touchesBegan(touches, event);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                v->touchesMoved(touches, event);
                break;
            case TouchPhase::Ended:
                v->touchesEnded(touches, event);
                break;
            case TouchPhase::Cancelled:
                v->touchesCancelled(touches, event);
                break;
            }
        }
    }

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        if (phase == TouchPhase::Ended) {
            d->lastTapMs = t->timestamp_;
            d->lastTapPoint = t->location_;
            d->lastTapCount = t->tapCount_;
        }
        for (const auto& rp : std::as_const(d->recognizers)) {
            if (GestureRecognizer* r = rp.data()) {
                r->touch_ = nullptr;
                r->reset();
            }
        }
        d->recognizers.clear();
        d->begun.clear();
        // The handlers may have started a new touch (a tap helper); keep that one.
        if (d->touch.get() == t)
            d->touch.reset();
    }
}

QImage Window::snapshot() const {
    auto* self = const_cast<Window*>(this);
    self->layoutIfNeeded();
    const QRectF b = bounds();
    QImage image(QSize(int(std::ceil(b.width() * scale_)), int(std::ceil(b.height() * scale_))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    d->scene->render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())), b);
    painter.end();
    return image;
}

QImage Window::snapshotView(const View* view) const { return ui::snapshotView(view, scale_); }

bool Window::saveSnapshot(const QString& path) const {
    if (path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return snapshot().save(path, "PNG");
}

QImage Window::lastShownImage(const View* view) const {
    if (!view || !d->view->painted)
        return {};
    QBackingStore* store = d->view->backingStore();
    auto* frame = store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
    if (!frame || frame->isNull())
        return {};
    const QRect inViewport = viewportRect(view);
    if (inViewport.isEmpty())
        return {};
    const QPoint origin = d->view->viewport()->mapTo(d->view.get(), QPoint(0, 0));
    const qreal dpr = frame->devicePixelRatio();
    const QRect px(qRound((inViewport.x() + origin.x()) * dpr), qRound((inViewport.y() + origin.y()) * dpr),
                   qRound(inViewport.width() * dpr), qRound(inViewport.height() * dpr));
    if (!frame->rect().contains(px))
        return {};
    QImage out = frame->copy(px);
    out.setDevicePixelRatio(1.0);
    return out;
}

QRect Window::viewportRect(const View* view) const {
    if (!view || view->window() != this)
        return {};
    const QRectF sceneRect = view->mapRectToScene(view->bounds());
    return d->view->viewportTransform().mapRect(sceneRect).toAlignedRect();
}

}  // namespace ui

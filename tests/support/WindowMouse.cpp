#include "WindowMouse.h"

#include <QApplication>
#include <QGraphicsView>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "TestSupport.h"

namespace testsupport {

namespace {

// Where a scene point lies in the view's top-level window.
QPoint windowPoint(QGraphicsView* view, const QPointF& point) {
    return view->viewport()->mapTo(view->window(), view->mapFromScene(point));
}

QWindow* topWindow(QGraphicsView* view) {
    return view->window()->windowHandle();
}

}  // namespace

void mousePress(QGraphicsView* view, const QPointF& point) {
    QTest::mousePress(topWindow(view), Qt::LeftButton, Qt::NoModifier, windowPoint(view, point));
}

void mouseMoveTo(QGraphicsView* view, const QPointF& point) {
    QTest::mouseMove(topWindow(view), windowPoint(view, point));
}

void mouseRelease(QGraphicsView* view, const QPointF& point) {
    QTest::mouseRelease(topWindow(view), Qt::LeftButton, Qt::NoModifier, windowPoint(view, point));
}

void mouseTap(QGraphicsView* view, const QPointF& point) {
    mousePress(view, point);
    mouseRelease(view, point);
}

void mouseDrag(QGraphicsView* view, const QPointF& from, const QPointF& to, int steps, int msPerStep,
               int restMs) {
    mousePress(view, from);
    for (int i = 1; i <= steps; ++i) {
        spinFor(msPerStep);
        mouseMoveTo(view, from + (to - from) * (qreal(i) / steps));
    }
    if (restMs > 0) spinFor(restMs);
    mouseRelease(view, to);
}

void mouseWheel(QGraphicsView* view, const QPointF& point, int notches) {
    QWidget* top = view->window();
    const QPoint at = windowPoint(view, point);
    QWidget* target = top->childAt(at);
    if (!target) target = top;
    const QPoint local = target->mapFrom(top, at);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(),
                      QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

}  // namespace testsupport

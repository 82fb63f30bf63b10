#pragma once

// The mouse as the window system gives it: each event enters at the top-level window of the graphics
// view and goes where Qt sends it, to the widget under the point (a web page's widget laid over the view
// included) or, while a button is down, to the widget the press went to. Points are scene points (the
// phone window's points).
#include <QPointF>

class QGraphicsView;

namespace testsupport {

void mousePress(QGraphicsView* view, const QPointF& point);
void mouseMoveTo(QGraphicsView* view, const QPointF& point);
void mouseRelease(QGraphicsView* view, const QPointF& point);
// A press and a release at one point.
void mouseTap(QGraphicsView* view, const QPointF& point);
// A press, `steps` moves msPerStep apart along the line, and a release where it ends, after the finger
// rested there for restMs (a finger that rests before it lifts flings nothing on).
void mouseDrag(QGraphicsView* view, const QPointF& from, const QPointF& to, int steps = 12,
               int msPerStep = 16, int restMs = 0);
// Turns the wheel by `notches` at a point (negative: towards the user, which shows what lies further down).
void mouseWheel(QGraphicsView* view, const QPointF& point, int notches);

}  // namespace testsupport

/*
 * Implements a star-rating control that draws all its stars from one path and turns touch
 * positions into half-star scores. The first touch and each drag go through scoreFromTouch, which
 * rounds the position and stores it through setScore. drawRect paints every star grey, then
 * repaints the same path in the star colour, clipped to the width of the score.
 */
#include "Platform/Ui/StarRatingView.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "Platform/Ui/Responder.h"

namespace ui {

namespace {

QPainterPath starPath(const QRectF& box) {
    QPainterPath path;
    const QPointF c = box.center();
    const qreal outer = std::min(box.width(), box.height()) / 2;
    // Ten points alternate between the outer and inner radius, 36 degrees apart, starting at the
    // top. A 20 x 20 box gives points 10 and 4 units from the centre.
    const qreal inner = outer * 0.4;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? outer : inner;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF p(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

}  // namespace

StarRatingView::StarRatingView(const QRectF& frame, int numberOfStars)
    : Control(frame), stars_(std::max(1, numberOfStars)), score_(stars_) {
    setBackgroundColor(Qt::transparent);
}

StarRatingView::~StarRatingView() = default;

void StarRatingView::setScore(qreal score) {
    const qreal s = std::clamp<qreal>(score, 0, stars_);
    // Adding 1 lets the relative qFuzzyCompare also treat scores near 0 as equal. An unchanged
    // score skips the repaint.
    if (qFuzzyCompare(s + 1, score_ + 1)) return;
    score_ = s;
    update();
}

void StarRatingView::setStarColor(const QColor& color) {
    starColor_ = color;
    update();
}

void StarRatingView::scoreFromTouch(Touch* touch) {
    const qreal width = bounds().width();
    if (width <= 0) return;
    const qreal x = touch->locationInView(this).x();
    // Half-star steps, rounded up, so touching a star's right half gives the whole star.
    const qreal raw = x / width * stars_;
    // With width 100 and 5 stars, x 31 gives raw 1.55, doubled 3.1, rounded up to 4, so the score
    // is 2.0. x 30 gives exactly 3.0, and the epsilon keeps it at 1.5. Touches left of the row or
    // past its end are clamped by setScore.
    const qreal stepped = std::ceil(raw * 2 - 1e-9) / 2;
    const qreal before = score_;
    setScore(stepped);
    // Value-changed goes out only when the stored score actually moved, so dragging within one
    // half-star sends nothing.
    if (!qFuzzyCompare(before + 1, score_ + 1)) sendActionsForControlEvents(ControlEventValueChanged);
}

bool StarRatingView::beginTrackingWithTouch(Touch* touch, Event* event) {
    Q_UNUSED(event);
    scoreFromTouch(touch);
    return true;
}

bool StarRatingView::continueTrackingWithTouch(Touch* touch, Event* event) {
    Q_UNUSED(event);
    scoreFromTouch(touch);
    return true;
}

void StarRatingView::drawRect(QPainter* p, const QRectF& rect) {
    Q_UNUSED(rect);
    const QRectF b = bounds();
    const qreal w = b.width() / stars_;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath all;
    for (int i = 0; i < stars_; ++i) {
        const qreal side = std::min(w, b.height()) - 2;
        all.addPath(starPath(QRectF(b.left() + w * i + (w - side) / 2, b.top() + (b.height() - side) / 2, side, side)));
    }
    p->setPen(QPen(starColor_.darker(130), 1));
    p->setBrush(QColor(0xd8, 0xd8, 0xd8));
    p->drawPath(all);
    // Within the clip the view is drawn in: a row scrolled half out of its list stays cut at the list.
    p->setClipRect(QRectF(b.left(), b.top(), w * score_, b.height()), Qt::IntersectClip);
    p->setBrush(starColor_);
    p->drawPath(all);
    p->restore();
}

}  // namespace ui

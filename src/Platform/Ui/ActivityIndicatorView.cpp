#include "Platform/Ui/ActivityIndicatorView.h"

#include <QPainter>

#include <cmath>

namespace ui {

namespace {
constexpr int kSpokes = 12;
constexpr std::int64_t kStepMs = 1000 / kSpokes;
}  // namespace

qreal ActivityIndicatorView::sideFor(ActivityIndicatorViewStyle style) {
    return style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(QRectF(0, 0, sideFor(style), sideFor(style))), style_(style) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
    style_ = style;
    const qreal side = sideFor(style);
    setBounds(QRectF(0, 0, side, side));
    update();
}

void ActivityIndicatorView::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    timer_.start(
        kStepMs, true,
        [this] {
            step_ = (step_ + 1) % kSpokes;
            update();
        },
        platform::RunLoopMode::Common);
    update();
}

void ActivityIndicatorView::stopAnimating() {
    timer_.invalidate();
    if (!animating_) return;
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    update();
}

QSizeF ActivityIndicatorView::sizeThatFits(const QSizeF&) const {
    const qreal side = sideFor(style_);
    return QSizeF(side, side);
}

void ActivityIndicatorView::drawRect(QPainter* painter, const QRectF&) {
    const QRectF b = bounds();
    const qreal side = std::min(b.width(), b.height());
    if (side <= 0) return;
    QColor base = color_.isValid() ? color_
                                   : (style_ == ActivityIndicatorViewStyle::Gray ? QColor(128, 128, 128)
                                                                                 : QColor(Qt::white));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(b.center());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    QPen pen;
    pen.setWidthF(side * 0.09);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The lit spoke leads; those behind it fade.
        const int age = (step_ - i + kSpokes) % kSpokes;
        QColor c = base;
        c.setAlphaF(base.alphaF() * (1.0f - 0.75f * float(age) / float(kSpokes - 1)));
        pen.setColor(c);
        painter->setPen(pen);
        const qreal angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        painter->drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                          QPointF(std::cos(angle) * (outer - pen.widthF() / 2),
                                  std::sin(angle) * (outer - pen.widthF() / 2)));
    }
    painter->restore();
}

}  // namespace ui

#pragma once

#include "Platform/Ui/Control.h"

namespace ui {

// A row of stars the user rates with: a score from 0 to the number of stars, in half-star steps, set by
// touching or dragging along the row (the left edge of the first star is 0). It starts full and sends
// value-changed whenever a touch changes the score.
class StarRatingView : public Control {
    Q_OBJECT

public:
    explicit StarRatingView(const QRectF& frame = QRectF(), int numberOfStars = 5);
    ~StarRatingView() override;

    int numberOfStars() const { return stars_; }
    qreal score() const { return score_; }
    // Clamped to 0 .. numberOfStars.
    void setScore(qreal score);

    QColor starColor() const { return starColor_; }
    void setStarColor(const QColor& color);

protected:
    bool beginTrackingWithTouch(Touch* touch, Event* event) override;
    bool continueTrackingWithTouch(Touch* touch, Event* event) override;
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    void scoreFromTouch(Touch* touch);

    int stars_;
    qreal score_;
    QColor starColor_ = QColor(0xff, 0xb4, 0x00);
};

}  // namespace ui

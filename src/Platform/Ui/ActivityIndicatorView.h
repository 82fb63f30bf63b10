#pragma once

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/View.h"

namespace ui {

enum class ActivityIndicatorViewStyle { WhiteLarge, White, Gray };

// The spinning wheel: twelve spokes, one turn a second, on the scheduler's common mode. Fixed size per
// style (37 points large, 20 small). Hidden while stopped when hidesWhenStopped (the default).
class ActivityIndicatorView : public View {
    Q_OBJECT

public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    ~ActivityIndicatorView() override;

    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // The spoke drawn brightest now (0..11).
    int currentStep() const { return step_; }

    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    static qreal sideFor(ActivityIndicatorViewStyle style);

    ActivityIndicatorViewStyle style_;
    QColor color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    int step_ = 0;
    platform::Timer timer_;
};

}  // namespace ui

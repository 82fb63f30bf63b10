#pragma once

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/Label.h"

// A marquee label: a text wider than the screen moves left 1 pt every 0.05 s and starts again from the
// screen's right edge once it has left on the left; a narrower text stands still. The label runs one
// timer of its own: updateLabel restarts it, and it stops while the label is off screen (out of a window
// or hidden).
class UIFlashLabel : public ui::Label {
    Q_OBJECT

public:
    static constexpr int kStepMs = 50;

    explicit UIFlashLabel(const QRectF& frame = QRectF());
    ~UIFlashLabel() override;

    // Call after setting the text: measures it and starts or stops the motion.
    void updateLabel();

    qreal num() const { return num_; }
    qreal max() const { return max_; }
    qreal textHeight() const { return height_; }
    QRectF sFrame() const { return sFrame_; }
    bool isRunning() const { return timer_.isValid(); }

    void setHidden(bool hidden) override;

protected:
    void drawTextInRect(QPainter* painter, const QRectF& rect) override;
    void didMoveToWindow() override;

private:
    bool wantsMotion() const;
    bool isOnScreen() const;
    void step();

    qreal num_ = 0;
    qreal max_ = 0;
    qreal height_ = 0;
    QRectF sFrame_;
    platform::Timer timer_;
};

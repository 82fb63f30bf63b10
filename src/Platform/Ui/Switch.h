#pragma once

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/Control.h"

namespace ui {

// An on/off switch of the phone's fixed size (79 x 27 points; a frame's size is ignored). A tap toggles
// it, a drag moves the knob and the knob's side on release decides; a change by touch sends
// value-changed, setOn() sends nothing.
class Switch : public Control {
    Q_OBJECT

public:
    static constexpr qreal kWidth = 79;
    static constexpr qreal kHeight = 27;

    explicit Switch(const QRectF& frame = QRectF());
    ~Switch() override;

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);

    QColor onTintColor() const { return onTint_; }
    void setOnTintColor(const QColor& color);
    QColor tintColor() const { return offTint_; }
    void setTintColor(const QColor& color);
    QColor thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(const QColor& color);

    void setFrame(const QRectF& frame) override;
    QSizeF sizeThatFits(const QSizeF& size) const override {
        Q_UNUSED(size);
        return QSizeF(kWidth, kHeight);
    }

    // Where the knob stands: 0 off, 1 on (between while moving).
    qreal knobPosition() const { return knob_; }

protected:
    bool beginTrackingWithTouch(Touch* touch, Event* event) override;
    bool continueTrackingWithTouch(Touch* touch, Event* event) override;
    void endTrackingWithTouch(Touch* touch, Event* event) override;
    void cancelTrackingWithEvent(Event* event) override;
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    void moveKnob(qreal to, bool animated);
    void commit(bool on);

    bool on_ = false;
    qreal knob_ = 0;
    qreal knobFrom_ = 0;
    qreal knobTo_ = 0;
    std::int64_t knobStartMs_ = 0;
    platform::Timer knobTimer_;
    qreal touchStartX_ = 0;
    qreal knobAtTouch_ = 0;
    bool dragged_ = false;
    QColor onTint_ = QColor(0, 127, 234);
    QColor offTint_ = QColor(238, 238, 238);
    QColor thumbTint_;
};

}  // namespace ui

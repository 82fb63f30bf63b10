#pragma once

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/View.h"

#include <QColor>
#include <QPainterPath>
#include <QPointer>

#include <functional>

// The drop of slime under the pull-to-refresh arrow. It stretches from its start point towards its end
// point; once the stretch reaches `viscous` it tears (state 1), tells its target, and shrinks back on a
// 0.02 s common-mode timer until it is gone (state 2).
//
// The drawing state advances at display time, as the platform's drawing does: a change of the end point
// marks the drop for display, and displayIfNeeded() (run by the header at the end of a scroll event, or
// on the next scheduler pass) checks for the tear. Qt's paint only draws the current path.
class BLSlimeView : public ui::View {
    Q_OBJECT

public:
    enum State { Normal = 0, Shrinking = 1, Gone = 2 };
    static constexpr int kScalingIntervalMs = 20;

    explicit BLSlimeView(const QRectF& frame = QRectF());
    ~BLSlimeView() override;

    QPointF startPoint() const { return startPoint_; }
    void setStartPoint(const QPointF& point);
    QPointF toPoint() const { return toPoint_; }
    void setToPoint(const QPointF& point);

    qreal viscous() const { return viscous_; }
    void setViscous(qreal v);
    qreal radius() const { return radius_; }
    void setRadius(qreal r);
    QColor bodyColor() const { return bodyColor_; }
    void setBodyColor(const QColor& c);
    QColor skinColor() const { return skinColor_; }
    void setSkinColor(const QColor& c);
    qreal lineWith() const { return lineWith_; }
    void setLineWith(qreal w);
    int shadowType() const { return shadowType_; }
    void setShadowType(int type);
    qreal shadowBlur() const { return shadowBlur_; }
    void setShadowBlur(qreal blur);
    // Invalid: no shadow.
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& c);
    bool missWhenApart() const { return missWhenApart_; }
    void setMissWhenApart(bool m) { missWhenApart_ = m; }

    int state() const { return state_; }
    // Stores the state and cancels a pending shrink step.
    void setState(int state);

    // Called once when the drop tears; skipped once the target is gone.
    void setPullApartTarget(const QObject* target, std::function<void(BLSlimeView*)> action);

    // The drop's outline from the start point (radius startRadius) to the end point (radius endRadius).
    QPainterPath bodyPath(qreal startRadius, qreal endRadius, qreal percent) const;
    // One shrink step (state 1 only); schedules the next.
    void scaling();

    // The stretch as a fraction of `viscous`, always within 0..1 (a drop with no viscosity counts as one
    // of 1 pt).
    qreal stretchRatio() const;
    // What the drop draws now: empty in state 2.
    QPainterPath currentPath() const;

    // Marks the drop for display (the platform's setNeedsDisplay).
    void redraw();
    // Runs a pending display now: the tear check of state 0.
    void displayIfNeeded();

    // Unhiding resets the transform and redraws.
    void setHidden(bool hidden) override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;
    QRectF paintRect() const override;

private:
    void display();
    void paintPath(QPainter* painter, const QPainterPath& path) const;
    void scheduleScaling();

    QPointF startPoint_;
    QPointF toPoint_;
    qreal viscous_ = 45;
    qreal radius_ = 13;
    QColor bodyColor_ = QColor(0x80, 0x00, 0x80);
    QColor skinColor_ = QColor::fromRgbF(0.8, 0.8, 0.8, 0.9);
    qreal lineWith_ = 2;
    int shadowType_ = 0;
    qreal shadowBlur_ = 0;
    QColor shadowColor_;
    bool missWhenApart_ = true;
    int state_ = Normal;

    QPointer<const QObject> target_;
    bool hasTarget_ = false;
    std::function<void(BLSlimeView*)> action_;

    bool needsDisplay_ = false;
    platform::TimerId displayTimer_ = 0;
    platform::TimerId scalingTimer_ = 0;
};

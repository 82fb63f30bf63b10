#pragma once

#include "Platform/Ui/View.h"

#include <QList>
#include <QPointer>

#include <cstdint>
#include <functional>

namespace ui {

// Control states; a state is a combination of these bits.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

// Control events; targets subscribe to a combination of these bits.
enum ControlEvent : unsigned {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    ControlEventAllTouchEvents = 0x0FFFu,
    ControlEventAllEditingEvents = 0x000F0000u,
    ControlEventAllEvents = 0xFFFFFFFFu,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// Base of the views that turn touches into events: enabled, selected and highlighted states, touch
// tracking, and target actions (std::function) per event.
//
// Tracking follows the phone: a touch that began in the control highlights it while the finger stays
// within kTouchSlop points of the bounds; lifting there sends touch-up-inside, farther away touch-up-outside.
class Control : public View {
    Q_OBJECT

public:
    using Action = std::function<void(Control* sender)>;
    using TargetId = std::uint64_t;

    // How far outside its bounds a finger may stray and still count as inside.
    static constexpr qreal kTouchSlop = 70;

    explicit Control(const QRectF& frame = QRectF());
    ~Control() override;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);

    // Adds an action for the events. With a receiver, the action is skipped (and dropped) once the
    // receiver is destroyed, so a target never outlives its object. Actions run in the order added.
    TargetId addTarget(unsigned events, Action action);
    TargetId addTarget(const QObject* receiver, unsigned events, Action action);
    void removeTarget(TargetId id);
    // Removes every action for any of the events.
    void removeTargets(unsigned events);
    unsigned allControlEvents() const;
    // Runs the actions registered for any of the events.
    void sendActionsForControlEvents(unsigned events);

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // Disabled controls take no touches.
    View* hitTest(const QPointF& point, const Event* event = nullptr) override;

    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void touchesCancelled(const TouchSet& touches, Event* event) override;

protected:
    // Tracking hooks; return false from begin or continue to stop tracking this touch.
    virtual bool beginTrackingWithTouch(Touch* touch, Event* event);
    virtual bool continueTrackingWithTouch(Touch* touch, Event* event);
    virtual void endTrackingWithTouch(Touch* touch, Event* event);
    virtual void cancelTrackingWithEvent(Event* event);

    // Whether a point (bounds coordinates) counts as inside while tracking.
    bool isInsideTrackingArea(const QPointF& point) const;

    // Called whenever enabled, selected or highlighted changes.
    virtual void stateChanged() { update(); }

private:
    struct Target {
        TargetId id;
        unsigned events;
        Action action;
        bool hasReceiver;
        QPointer<const QObject> receiver;
    };

    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
    QList<Target> targets_;
    TargetId nextTargetId_ = 1;
};

}  // namespace ui

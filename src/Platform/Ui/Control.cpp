#include "Platform/Ui/Control.h"

namespace ui {

Control::Control(const QRectF& frame) : View(frame) {}

Control::~Control() = default;

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled_) highlighted_ = false;
    stateChanged();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateChanged();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateChanged();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    if (hAlign_ == a) return;
    hAlign_ = a;
    setNeedsLayout();
    update();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
    if (vAlign_ == a) return;
    vAlign_ = a;
    setNeedsLayout();
    update();
}

Control::TargetId Control::addTarget(unsigned events, Action action) {
    if (!action || events == 0) return 0;
    const TargetId id = nextTargetId_++;
    targets_.append({id, events, std::move(action), false, {}});
    return id;
}

Control::TargetId Control::addTarget(const QObject* receiver, unsigned events, Action action) {
    if (!receiver || !action || events == 0) return 0;
    const TargetId id = nextTargetId_++;
    targets_.append({id, events, std::move(action), true, QPointer<const QObject>(receiver)});
    return id;
}

void Control::removeTarget(TargetId id) {
    targets_.removeIf([id](const Target& t) { return t.id == id; });
}

void Control::removeTargets(unsigned events) {
    for (Target& t : targets_) t.events &= ~events;
    targets_.removeIf([](const Target& t) { return t.events == 0; });
}

unsigned Control::allControlEvents() const {
    unsigned all = 0;
    for (const Target& t : targets_) {
        if (!t.hasReceiver || t.receiver) all |= t.events;
    }
    return all;
}

void Control::sendActionsForControlEvents(unsigned events) {
    targets_.removeIf([](const Target& t) { return t.hasReceiver && !t.receiver; });
    // Actions may add or remove targets, or tear the control down: work on a copy and stop once the
    // control is gone.
    const QList<Target> snapshot = targets_;
    QPointer<Control> self(this);
    for (const Target& t : snapshot) {
        if (!(t.events & events)) continue;
        if (t.hasReceiver && !t.receiver) continue;
        t.action(this);
        if (!self) return;
    }
}

View* Control::hitTest(const QPointF& point, const Event* event) {
    View* hit = View::hitTest(point, event);
    if (hit == this && !enabled_) return nullptr;
    return hit;
}

bool Control::isInsideTrackingArea(const QPointF& point) const {
    return bounds().adjusted(-kTouchSlop, -kTouchSlop, kTouchSlop, kTouchSlop).contains(point);
}

bool Control::beginTrackingWithTouch(Touch*, Event*) {
    return true;
}
bool Control::continueTrackingWithTouch(Touch*, Event*) {
    return true;
}
void Control::endTrackingWithTouch(Touch*, Event*) {}
void Control::cancelTrackingWithEvent(Event*) {}

void Control::touchesBegan(const TouchSet& touches, Event* event) {
    if (touches.isEmpty() || !enabled_) return;
    Touch* touch = touches.first();
    QPointer<Control> self(this);
    touchInside_ = true;
    tracking_ = beginTrackingWithTouch(touch, event);
    if (!self) return;
    setHighlighted(true);
    unsigned events = ControlEventTouchDown;
    if (touch->tapCount() > 1) events |= ControlEventTouchDownRepeat;
    sendActionsForControlEvents(events);
}

void Control::touchesMoved(const TouchSet& touches, Event* event) {
    if (touches.isEmpty() || !enabled_) return;
    Touch* touch = touches.first();
    QPointer<Control> self(this);
    const bool wasInside = touchInside_;
    touchInside_ = isInsideTrackingArea(touch->locationInView(this));
    setHighlighted(touchInside_);
    if (tracking_) {
        tracking_ = continueTrackingWithTouch(touch, event);
        if (!self) return;
    }
    unsigned events = touchInside_ ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    if (touchInside_ && !wasInside) events |= ControlEventTouchDragEnter;
    if (!touchInside_ && wasInside) events |= ControlEventTouchDragExit;
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchSet& touches, Event* event) {
    if (touches.isEmpty()) return;
    Touch* touch = touches.first();
    QPointer<Control> self(this);
    touchInside_ = isInsideTrackingArea(touch->locationInView(this));
    if (tracking_) endTrackingWithTouch(touch, event);
    if (!self) return;
    tracking_ = false;
    // Lower the highlight first, so actions see the control's resting state.
    setHighlighted(false);
    if (enabled_)
        sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
    if (!self) return;
    touchInside_ = false;
}

void Control::touchesCancelled(const TouchSet&, Event* event) {
    QPointer<Control> self(this);
    if (tracking_) cancelTrackingWithEvent(event);
    if (!self) return;
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace ui

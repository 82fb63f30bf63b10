/*
 * Touch locations are stored in window coordinates and mapped into a view only when asked. Each
 * default touch handler passes the call to nextResponder, so the chain ends where that returns
 * null. One static pointer holds the first responder. Taking it needs canBecomeFirstResponder and
 * the current holder's resignation; resigning clears it only if canResignFirstResponder agrees.
 */
#include "Platform/Ui/Responder.h"

#include "Platform/Ui/View.h"
#include "Platform/Ui/Window.h"

namespace ui {

QPointF Touch::locationInView(const View* view) const {
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

QPointF Touch::previousLocationInView(const View* view) const {
    return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

View* Touch::view() const { return view_.data(); }
Window* Touch::window() const { return window_.data(); }

Responder::~Responder() {
    // Clears the static pointer so it cannot point at a destroyed responder; no resign checks run
    // here.
    if (current_ == this)
        current_ = nullptr;
}

void Responder::touchesBegan(const TouchSet& touches, Event* event) {
    if (Responder* next = nextResponder())
        next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchSet& touches, Event* event) {
    if (Responder* next = nextResponder())
        next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchSet& touches, Event* event) {
    if (Responder* next = nextResponder())
        next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchSet& touches, Event* event) {
    if (Responder* next = nextResponder())
        next->touchesCancelled(touches, event);
}

bool Responder::becomeFirstResponder() {
    if (current_ == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // A current holder that refuses to resign blocks the change, and this responder does not
    // become first.
    if (current_ && !current_->resignFirstResponder())
        return false;
    current_ = this;
    return true;
}

bool Responder::resignFirstResponder() {
    if (current_ != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    current_ = nullptr;
    return true;
}

}  // namespace ui

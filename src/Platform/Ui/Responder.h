#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>

#include <cstdint>

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger. The window creates it on press and keeps it until release; locations are kept in window
// coordinates and converted on request.
class Touch {
public:
    TouchPhase phase() const { return phase_; }
    // Location in view's bounds coordinates; a null view gives window coordinates.
    QPointF locationInView(const View* view) const;
    QPointF previousLocationInView(const View* view) const;
    // The view the touch began in (the hit-test result); absent once that view is gone.
    View* view() const;
    Window* window() const;
    int tapCount() const { return tapCount_; }
    std::int64_t timestamp() const { return timestamp_; }   // scheduler milliseconds

private:
    friend class Window;
    friend class GestureRecognizer;
    TouchPhase phase_ = TouchPhase::Began;
    QPointF location_;
    QPointF previous_;
    QPointer<View> view_;
    QPointer<Window> window_;
    int tapCount_ = 1;
    std::int64_t timestamp_ = 0;
};

using TouchSet = QList<Touch*>;

class Event {
public:
    enum class Type { Touches, Motion };
    explicit Event(Type type = Type::Touches) : type_(type) {}
    Type type() const { return type_; }
    const TouchSet& allTouches() const { return touches_; }
    std::int64_t timestamp() const { return timestamp_; }

private:
    friend class Window;
    Type type_;
    TouchSet touches_;
    std::int64_t timestamp_ = 0;
};

// Receiver of touches along the responder chain: view -> its controller (for a controller's root view)
// -> superview ... -> window. The default touch handlers pass the call to the next responder.
class Responder {
public:
    virtual ~Responder();

    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches, Event* event);
    virtual void touchesMoved(const TouchSet& touches, Event* event);
    virtual void touchesEnded(const TouchSet& touches, Event* event);
    virtual void touchesCancelled(const TouchSet& touches, Event* event);

    // First responder: at most one in the process (the focused text input).
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const { return current_ == this; }
    static Responder* currentFirstResponder() { return current_; }

protected:
    Responder() = default;

private:
    static inline Responder* current_ = nullptr;
};

}  // namespace ui

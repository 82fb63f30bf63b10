#pragma once

#include <QString>

#include <any>
#include <functional>
#include <memory>

namespace platform {

// A named event with at most one object. The object is whatever the poster put in (a QString bundle
// identifier, a std::shared_ptr record, an int score ...); observers read it with objectAs<T>().
struct Notification {
    QString name;
    std::any object;

    template <class T>
    const T* objectAs() const { return std::any_cast<T>(&object); }
    bool hasObject() const { return object.has_value(); }
};

class NotificationCenter;

// Registration handle: destroying or resetting it unregisters the observer. Once reset() returns, the
// handler is never called again (also when a post is running on another thread).
class NotificationObserver {
public:
    NotificationObserver() = default;
    NotificationObserver(NotificationObserver&&) noexcept;
    NotificationObserver& operator=(NotificationObserver&&) noexcept;
    NotificationObserver(const NotificationObserver&) = delete;
    NotificationObserver& operator=(const NotificationObserver&) = delete;
    ~NotificationObserver();

    void reset();
    bool isActive() const { return static_cast<bool>(entry_); }

private:
    friend class NotificationCenter;
    struct Entry;
    explicit NotificationObserver(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    std::shared_ptr<Entry> entry_;
};

// Process-wide notification centre: delivery is synchronous, on the posting thread, in registration
// order. Observers added or removed during a post take effect for later posts only, except that a removed
// observer is not called.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification.
    [[nodiscard]] NotificationObserver addObserver(const QString& name, Handler handler);
    void post(const QString& name, std::any object = {});

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    friend class NotificationObserver;
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform

#pragma once

#include <memory>

namespace ui {

// Base of the kit's delegate protocols: it carries a liveness token, so a view holding its delegate
// through WeakDelegate sees when the delegate object is destroyed and stops calling it. A delegate is
// never owned by the view that calls it.
class DelegateTarget {
public:
    DelegateTarget() : alive_(std::make_shared<char>(0)) {}
    // A copy is a different object with a token of its own.
    DelegateTarget(const DelegateTarget&) : alive_(std::make_shared<char>(0)) {}
    DelegateTarget& operator=(const DelegateTarget&) { return *this; }
    virtual ~DelegateTarget() = default;

    std::weak_ptr<void> delegateToken() const { return alive_; }

private:
    std::shared_ptr<char> alive_;
};

// A non-owning reference to a delegate that answers absent once the delegate is gone.
template <class T>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(T* delegate) { reset(delegate); }  // NOLINT: plain assignment reads naturally

    void reset(T* delegate) {
        ptr_ = delegate;
        token_ = delegate ? delegate->delegateToken() : std::weak_ptr<void>();
    }
    WeakDelegate& operator=(T* delegate) {
        reset(delegate);
        return *this;
    }

    T* get() const { return ptr_ && !token_.expired() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> token_;
};

}  // namespace ui

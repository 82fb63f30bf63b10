#pragma once

#include <memory>

// Mixed into a delegate protocol: a token that expires when the delegate object is destroyed, so a holder
// of a plain pointer to it can tell that it is gone. Copies get a token of their own.
class DelegateLife {
public:
    DelegateLife() = default;
    DelegateLife(const DelegateLife&) {}
    DelegateLife& operator=(const DelegateLife&) { return *this; }
    std::weak_ptr<void> delegateLifeToken() const { return token_; }

private:
    std::shared_ptr<char> token_ = std::make_shared<char>(0);
};

// A non-owning reference to a delegate (a class derived from DelegateLife) that reads as null once the
// delegate has been destroyed, so it can never dangle.
template <class T>
class DelegateRef {
public:
    DelegateRef() = default;
    explicit DelegateRef(T* delegate) { reset(delegate); }

    void reset(T* delegate = nullptr) {
        ptr_ = delegate;
        life_ = delegate ? delegate->delegateLifeToken() : std::weak_ptr<void>();
    }
    T* get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> life_;
};

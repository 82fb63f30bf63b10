#pragma once

#include <QString>

#include <memory>

#include "Platform/Core/Sandbox.h"

// Holder of a process-wide service whose state belongs to the current sandbox home (paths, files read,
// in-memory copies of them). The object is made on first use and made again when the home has been set
// anew, so a test that points the sandbox elsewhere starts from a fresh state. Holders are made with new
// and never destroyed, so no service is torn down after the ones it uses at exit. Main thread only.
template <class T>
class SandboxScoped {
public:
    template <class Make>
    T& get(Make make) {
        const quint64 generation = platform::sandbox::generation();
        if (!object_ || generation != generation_) {
            object_.reset();
            generation_ = generation;
            object_ = make();
        }
        return *object_;
    }

    // The object of the current home, or null when none was made for it yet.
    T* peek() const {
        if (!object_ || platform::sandbox::generation() != generation_) return nullptr;
        return object_.get();
    }

    std::shared_ptr<T> shared() const { return object_; }

    void reset() { object_.reset(); }

private:
    quint64 generation_ = 0;
    std::shared_ptr<T> object_;
};

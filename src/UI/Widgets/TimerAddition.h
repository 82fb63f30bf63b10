#pragma once

#include "Platform/Core/Scheduler.h"

#include <cstdint>
#include <functional>

// A repeating timer that can be paused and resumed, as the platform's timer is with TFAddition: pausing
// puts its next fire into the far future, resuming makes it due now (it fires at the next scheduler pass,
// then keeps its period). Invalidated on destruction. Main thread only.
class PausableTimer {
public:
    PausableTimer() = default;
    ~PausableTimer() { invalidate(); }
    PausableTimer(const PausableTimer&) = delete;
    PausableTimer& operator=(const PausableTimer&) = delete;

    // Starts firing every intervalMs (first fire after one interval).
    void start(std::int64_t intervalMs, std::function<void()> callback,
               platform::RunLoopMode mode = platform::RunLoopMode::Default);
    void invalidate();
    bool isValid() const { return valid_; }
    bool isPaused() const { return valid_ && id_ == 0; }

    // NSTimer(TFAddition): a timer that is not valid is left alone.
    void pauseTimer();
    void resumeTimer();

private:
    void arm(std::int64_t delayMs);

    std::function<void()> callback_;
    std::int64_t intervalMs_ = 0;
    platform::RunLoopMode mode_ = platform::RunLoopMode::Default;
    platform::TimerId id_ = 0;
    bool valid_ = false;
};

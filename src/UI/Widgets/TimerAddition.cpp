#include "UI/Widgets/TimerAddition.h"

void PausableTimer::start(std::int64_t intervalMs, std::function<void()> callback, platform::RunLoopMode mode) {
    invalidate();
    callback_ = std::move(callback);
    intervalMs_ = std::max<std::int64_t>(intervalMs, 1);
    mode_ = mode;
    valid_ = true;
    arm(intervalMs_);
}

void PausableTimer::invalidate() {
    if (id_ != 0)
        platform::Scheduler::shared().cancel(id_);
    id_ = 0;
    valid_ = false;
}

void PausableTimer::pauseTimer() {
    if (!valid_ || id_ == 0)
        return;
    platform::Scheduler::shared().cancel(id_);
    id_ = 0;
}

void PausableTimer::resumeTimer() {
    if (!valid_)
        return;
    if (id_ != 0)
        platform::Scheduler::shared().cancel(id_);
    arm(0);
}

void PausableTimer::arm(std::int64_t delayMs) {
    // The callback may invalidate or restart this timer; it runs through a copy.
    id_ = platform::Scheduler::shared().schedule(
        delayMs,
        [this] {
            auto cb = callback_;
            if (cb)
                cb();
        },
        mode_, intervalMs_);
}

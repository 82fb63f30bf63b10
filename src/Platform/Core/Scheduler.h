#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// The run-loop modes timers are scheduled in. Default-mode timers hold while a scroll view tracks or
// decelerates (the scheduler is "tracking") and fire once when it ends; common-mode timers always fire.
enum class RunLoopMode { Default, Common };

using TimerId = std::uint64_t;

// All timers and delayed calls of the process. Main thread only, but for the clock (nowMs, currentDateTime),
// which any thread may read: the lock guards those readers. With the real clock a QTimer wakes the event
// loop for the next due timer; with the manual clock (tests) nothing fires until advance().
class Scheduler {
public:
    using Callback = std::function<void()>;

    static Scheduler& shared();

    // Fires cb after delayMs; when repeatMs > 0 it then fires every repeatMs until cancelled.
    // A repeating timer that missed several periods (held, or the loop was busy) fires once, then keeps
    // its period from that moment.
    TimerId schedule(std::int64_t delayMs, Callback cb, RunLoopMode mode = RunLoopMode::Default,
                     std::int64_t repeatMs = 0);
    void cancel(TimerId id);
    bool isScheduled(TimerId id) const;
    // How many timers are scheduled (tests check that a screen leaves none behind).
    int scheduledCount() const;
    void performAfterDelay(std::int64_t delayMs, Callback cb, RunLoopMode mode = RunLoopMode::Default) {
        schedule(delayMs, std::move(cb), mode, 0);
    }

    // Monotonic milliseconds, and the wall clock. Under the manual clock both move only with advance().
    std::int64_t nowMs() const;
    QDateTime currentDateTime() const;

    // Tracking: nested begin/end pairs. While tracking, default-mode timers do not fire.
    void beginTracking();
    void endTracking();
    bool isTracking() const;

    // Tests: switch to a manual clock (starting at the current wall time) and move it. advance() fires
    // every due timer in due order, setting the clock to each timer's due time as it fires. Back on the
    // real clock, time runs on from the manual clock's time.
    void useManualClock(bool manual);
    bool isManualClock() const;
    void advance(std::int64_t ms);
    // Cancels every timer and leaves tracking; a fresh state for the next test.
    void reset();

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// RAII timer handle over the shared scheduler: invalidated on destruction.
class Timer {
public:
    Timer() = default;
    Timer(Timer&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { invalidate(); }

    void start(std::int64_t intervalMs, bool repeats, Scheduler::Callback cb,
               RunLoopMode mode = RunLoopMode::Default);
    void invalidate();
    bool isValid() const;

private:
    TimerId id_ = 0;
};

}  // namespace platform

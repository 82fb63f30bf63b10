#include "Platform/Core/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

#include "Platform/Core/MainThread.h"

namespace platform {

namespace {

struct TimerRecord {
    std::int64_t due = 0;
    std::int64_t repeat = 0;
    RunLoopMode mode = RunLoopMode::Default;
    // Shared so a callback that cancels its own timer keeps running on a live function.
    std::shared_ptr<Scheduler::Callback> callback;
};

}  // namespace

struct Scheduler::Impl {
    // Guards the fields below; never held while a callback runs.
    mutable std::recursive_mutex mutex;
    std::map<TimerId, TimerRecord> timers;
    TimerId lastId = 0;
    int trackingDepth = 0;

    // Real clock: monotonic elapsed time plus an offset that keeps nowMs() continuous when the manual
    // clock is switched off.
    QElapsedTimer elapsed;
    std::int64_t realOffset = 0;

    bool manual = false;
    std::int64_t manualNow = 0;
    std::int64_t manualStartMs = 0;
    QDateTime manualStartWall;

    // Lives as a child of the application so it goes with it; re-created for a later application.
    QPointer<QTimer> wakeUp;

    std::int64_t realNowMs() const { return elapsed.elapsed() + realOffset; }
    std::int64_t nowLocked() const { return manual ? manualNow : realNowMs(); }

    bool eligible(const TimerRecord& t) const { return t.mode == RunLoopMode::Common || trackingDepth == 0; }

    // Earliest eligible timer due at or before `until`, no newer than maxId; timers.end() if none.
    std::map<TimerId, TimerRecord>::iterator nextDue(std::int64_t until, TimerId maxId) {
        auto best = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->first > maxId) break;
            const TimerRecord& t = it->second;
            if (t.due > until || !eligible(t)) continue;
            if (best == timers.end() || t.due < best->second.due) best = it;
        }
        return best;
    }

    // Fires, in due order, every eligible timer due by `until`. Under the manual clock the clock steps to
    // each due time. Returns after the last one; callbacks may schedule and cancel freely.
    void fireDue(std::int64_t until, TimerId maxId) {
        for (;;) {
            std::shared_ptr<Callback> cb;
            {
                std::lock_guard<std::recursive_mutex> lock(mutex);
                auto it = nextDue(until, maxId);
                if (it == timers.end()) return;
                TimerRecord& t = it->second;
                if (manual) manualNow = std::max(manualNow, t.due);
                const std::int64_t now = nowLocked();
                cb = t.callback;
                if (t.repeat > 0) {
                    // Keep the period's grid unless whole periods were missed; then one fire, and the
                    // period counts from now.
                    t.due = (t.due + t.repeat > now) ? t.due + t.repeat : now + t.repeat;
                } else {
                    timers.erase(it);
                }
            }
            if (cb && *cb) (*cb)();
        }
    }

    // Arms the one wake-up timer for the earliest eligible due time (real clock only).
    void arm() {
        if (!main_thread::isMainThread()) {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [this] { arm(); }, Qt::QueuedConnection);
            return;
        }
        std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
        std::int64_t now = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            if (!manual) {
                for (const auto& [id, t] : timers) {
                    if (eligible(t)) earliest = std::min(earliest, t.due);
                }
            }
            now = realNowMs();
        }
        if (earliest == std::numeric_limits<std::int64_t>::max()) {
            if (wakeUp) wakeUp->stop();
            return;
        }
        if (!wakeUp) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app) return;
            wakeUp = new QTimer(app);
            wakeUp->setSingleShot(true);
            wakeUp->setTimerType(Qt::PreciseTimer);
            QObject::connect(wakeUp, &QTimer::timeout, wakeUp, [this] { onWakeUp(); });
        }
        const std::int64_t wait = std::clamp<std::int64_t>(earliest - now, 0, std::numeric_limits<int>::max());
        wakeUp->start(static_cast<int>(wait));
    }

    void onWakeUp() {
        std::int64_t now = 0;
        TimerId maxId = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            if (manual) return;
            now = realNowMs();
            // Timers scheduled by these callbacks wait for a later turn of the event loop.
            maxId = lastId;
        }
        fireDue(now, maxId);
        arm();
    }
};

Scheduler& Scheduler::shared() {
    static Scheduler scheduler;
    return scheduler;
}

Scheduler::Scheduler() : d(std::make_unique<Impl>()) { d->elapsed.start(); }

Scheduler::~Scheduler() {
    if (d->wakeUp && main_thread::isMainThread()) delete d->wakeUp.data();
}

TimerId Scheduler::schedule(std::int64_t delayMs, Callback cb, RunLoopMode mode, std::int64_t repeatMs) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!cb) return 0;
    TimerId id = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        id = ++d->lastId;
        TimerRecord t;
        t.due = d->nowLocked() + std::max<std::int64_t>(delayMs, 0);
        t.repeat = repeatMs > 0 ? repeatMs : 0;
        t.mode = mode;
        t.callback = std::make_shared<Callback>(std::move(cb));
        d->timers.emplace(id, std::move(t));
        if (d->manual) return id;
    }
    d->arm();
    return id;
}

void Scheduler::cancel(TimerId id) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (id == 0) return;
    std::shared_ptr<Callback> doomed;  // released outside the lock: its captures may cancel timers too
    {
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        auto it = d->timers.find(id);
        if (it == d->timers.end()) return;
        doomed = std::move(it->second.callback);
        d->timers.erase(it);
    }
}

bool Scheduler::isScheduled(TimerId id) const {
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    return d->timers.count(id) != 0;
}

int Scheduler::scheduledCount() const {
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    return int(d->timers.size());
}

std::int64_t Scheduler::nowMs() const {
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    return d->nowLocked();
}

QDateTime Scheduler::currentDateTime() const {
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    if (!d->manual) return QDateTime::currentDateTime();
    return d->manualStartWall.addMSecs(d->manualNow - d->manualStartMs);
}

void Scheduler::beginTracking() {
    YOQUEL_ASSERT_MAIN_THREAD();
    {
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        ++d->trackingDepth;
        if (d->manual) return;
    }
    d->arm();
}

void Scheduler::endTracking() {
    YOQUEL_ASSERT_MAIN_THREAD();
    {
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        if (d->trackingDepth == 0) return;
        --d->trackingDepth;
        if (d->manual || d->trackingDepth > 0) return;
    }
    d->arm();
}

bool Scheduler::isTracking() const {
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    return d->trackingDepth > 0;
}

void Scheduler::useManualClock(bool manual) {
    YOQUEL_ASSERT_MAIN_THREAD();
    {
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        if (d->manual == manual) return;
        if (manual) {
            d->manualNow = d->realNowMs();
            d->manualStartMs = d->manualNow;
            d->manualStartWall = QDateTime::currentDateTime();
        } else {
            // The clock runs on from the manual time, whichever ran further meanwhile: timers set under
            // the manual clock keep the delay they had left.
            d->realOffset += d->manualNow - d->realNowMs();
        }
        d->manual = manual;
    }
    d->arm();
}

bool Scheduler::isManualClock() const {
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    return d->manual;
}

void Scheduler::advance(std::int64_t ms) {
    YOQUEL_ASSERT_MAIN_THREAD();
    std::int64_t target = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        if (!d->manual) return;
        target = d->manualNow + std::max<std::int64_t>(ms, 0);
    }
    d->fireDue(target, std::numeric_limits<TimerId>::max());
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    if (d->manual) d->manualNow = std::max(d->manualNow, target);
}

void Scheduler::reset() {
    YOQUEL_ASSERT_MAIN_THREAD();
    std::map<TimerId, TimerRecord> doomed;
    {
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        doomed.swap(d->timers);
        d->trackingDepth = 0;
    }
    d->arm();
}

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        invalidate();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void Timer::start(std::int64_t intervalMs, bool repeats, Scheduler::Callback cb, RunLoopMode mode) {
    YOQUEL_ASSERT_MAIN_THREAD();
    invalidate();
    const std::int64_t interval = std::max<std::int64_t>(intervalMs, 0);
    // A repeating timer needs a period; at least a millisecond.
    id_ = Scheduler::shared().schedule(interval, std::move(cb), mode,
                                       repeats ? std::max<std::int64_t>(interval, 1) : 0);
}

void Timer::invalidate() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (id_ == 0) return;
    Scheduler::shared().cancel(id_);
    id_ = 0;
}

bool Timer::isValid() const { return id_ != 0 && Scheduler::shared().isScheduled(id_); }

}  // namespace platform

/*
 * Runs operations one at a time, in the order they were added, on a thread the queue starts for
 * itself. The queue object and its worker share one SerialQueueState through shared_ptr.
 * addOperation appends to the waiting deque and signals wake. The worker pops each operation and
 * runs main() with the mutex released, then signals idle once the deque is empty. Destruction sets
 * stopping, cancels what waits, wakes the worker and joins it, or detaches it when the destructor
 * runs on the worker itself.
 */
#include "Platform/Core/SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace platform {

namespace {

// Wraps a closure so that async can submit it as an ordinary Operation.
class BlockOperation final : public Operation {
public:
    explicit BlockOperation(std::function<void()> fn) : fn_(std::move(fn)) {}
    void main() override {
        if (fn_) fn_();
    }

private:
    std::function<void()> fn_;
};

}  // namespace

// The worker owns a reference to the shared state, so an operation that drops the last reference to
// its own queue cannot pull the state from under the running thread.
struct SerialQueueState {
    QString label;
    mutable std::mutex mutex;
    std::condition_variable wake;  // work arrived or stop asked
    std::condition_variable idle;  // the queue ran empty
    std::deque<std::shared_ptr<Operation>> waiting;
    std::shared_ptr<Operation> running;
    bool stopping = false;
    std::thread::id workerId;
};

struct SerialQueue::Impl {
    std::shared_ptr<SerialQueueState> state;
    std::thread worker;

    static void run(SerialQueueState& s);
};

void SerialQueue::Impl::run(SerialQueueState& s) {
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        // The predicate absorbs spurious wakeups. Because the loop breaks only on an empty deque,
        // operations still queued at stop are popped one by one, and the cancelled ones are only
        // marked finished.
        s.wake.wait(lock, [&s] { return s.stopping || !s.waiting.empty(); });
        if (s.waiting.empty()) break;  // stopping, nothing left
        std::shared_ptr<Operation> op = std::move(s.waiting.front());
        s.waiting.pop_front();
        if (op->isCancelled()) {
            op->finished_.store(true);
        } else {
            // running is set before the unlock, so operations(), operationCount() and
            // waitUntilAllOperationsAreFinished see the executing operation and never see a
            // falsely empty queue.
            s.running = op;
            op->executing_.store(true);
            // The mutex is free while main() runs, so other threads can add or cancel, and main()
            // can call back into this queue without deadlocking.
            lock.unlock();
            op->main();
            lock.lock();
            op->executing_.store(false);
            op->finished_.store(true);
            s.running.reset();
        }
        // Waiters on idle also check running, which has already been reset here, so their
        // predicate can be true.
        if (s.waiting.empty()) s.idle.notify_all();
        // Release the operation outside the lock: its destructor may touch this queue.
        lock.unlock();
        op.reset();
        lock.lock();
    }
    // Wakes any remaining waiter once the worker leaves after a stop.
    s.idle.notify_all();
}

SerialQueue::SerialQueue(QString label) : d(std::make_unique<Impl>()) {
    d->state = std::make_shared<SerialQueueState>();
    d->state->label = std::move(label);
    std::shared_ptr<SerialQueueState> state = d->state;
    // The lambda holds its own copy of the state pointer, independent of d.
    d->worker = std::thread([state] {
        // Thread names are limited to 15 bytes.
        const QByteArray name = state->label.toUtf8().left(15);
        pthread_setname_np(pthread_self(), name.constData());
        Impl::run(*state);
    });
    // Written under the mutex because the worker may already be running and isOnQueue reads this
    // field under the same lock.
    std::lock_guard<std::mutex> lock(d->state->mutex);
    d->state->workerId = d->worker.get_id();
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard<std::mutex> lock(d->state->mutex);
        d->state->stopping = true;
        // Only waiting operations are cancelled, so the worker skips them; the running one is left
        // to finish, and the join waits for it.
        for (const auto& op : d->state->waiting) op->cancel();
    }
    d->state->wake.notify_all();
    // A thread cannot join itself, so this case detaches instead.
    if (d->worker.get_id() == std::this_thread::get_id()) {
        // Destroyed by its own operation: the worker finishes on its own reference to the state.
        d->worker.detach();
    } else if (d->worker.joinable()) {
        d->worker.join();
    }
}

const QString& SerialQueue::label() const { return d->state->label; }

void SerialQueue::addOperation(std::shared_ptr<Operation> op) {
    if (!op) return;
    {
        std::lock_guard<std::mutex> lock(d->state->mutex);
        // Once destruction has begun, new operations are dropped without notice.
        if (d->state->stopping) return;
        d->state->waiting.push_back(std::move(op));
    }
    d->state->wake.notify_one();
}

void SerialQueue::async(std::function<void()> fn) {
    if (!fn) return;
    addOperation(std::make_shared<BlockOperation>(std::move(fn)));
}

std::vector<std::shared_ptr<Operation>> SerialQueue::operations() const {
    std::lock_guard<std::mutex> lock(d->state->mutex);
    std::vector<std::shared_ptr<Operation>> ops;
    // The extra slot holds the running operation, which is listed first.
    ops.reserve(d->state->waiting.size() + 1);
    if (d->state->running) ops.push_back(d->state->running);
    ops.insert(ops.end(), d->state->waiting.begin(), d->state->waiting.end());
    return ops;
}

std::size_t SerialQueue::operationCount() const {
    std::lock_guard<std::mutex> lock(d->state->mutex);
    return d->state->waiting.size() + (d->state->running ? 1 : 0);
}

void SerialQueue::cancelAllOperations() {
    std::lock_guard<std::mutex> lock(d->state->mutex);
    // This only sets the flag; the running operation stops early only if its main() polls
    // isCancelled().
    if (d->state->running) d->state->running->cancel();
    for (const auto& op : d->state->waiting) op->cancel();
}

void SerialQueue::waitUntilAllOperationsAreFinished() {
    if (isOnQueue()) {
        qWarning("SerialQueue(%s): waitUntilAllOperationsAreFinished from its own thread would never return",
                 qUtf8Printable(d->state->label));
        return;
    }
    std::unique_lock<std::mutex> lock(d->state->mutex);
    // Requires both an empty deque and nothing running, so it returns only after the last main()
    // has returned.
    d->state->idle.wait(lock, [this] { return d->state->waiting.empty() && !d->state->running; });
}

bool SerialQueue::isOnQueue() const {
    std::lock_guard<std::mutex> lock(d->state->mutex);
    return std::this_thread::get_id() == d->state->workerId;
}

}  // namespace platform

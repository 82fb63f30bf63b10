#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A unit of work on a SerialQueue. Subclasses implement main() and poll isCancelled() where they can stop.
class Operation {
public:
    virtual ~Operation() = default;
    virtual void main() = 0;

    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return executing_.load(); }
    bool isFinished() const { return finished_.load(); }

private:
    friend class SerialQueue;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
};

// Runs operations one at a time, in order, on a worker thread of its own. A cancelled operation that has
// not started is skipped. Destruction cancels what waits and waits for the running one.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const;

    void addOperation(std::shared_ptr<Operation> op);
    void async(std::function<void()> fn);

    // Waiting and running operations, in order.
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;

    void cancelAllOperations();
    // Blocks until the queue is empty. Not from the queue's own thread.
    void waitUntilAllOperationsAreFinished();
    bool isOnQueue() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform

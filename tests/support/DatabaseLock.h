#pragma once
// Another connection to the app's database holding a lock for a moment, as the downloads' row writer or
// another tool does.
#include <SQLiteCpp/Database.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "Service/SharedFunctions.h"

namespace testsupport {

// Takes the lock (begin: "BEGIN IMMEDIATE" for a write lock, "BEGIN EXCLUSIVE" to shut readers out too)
// on its own thread and connection, and lets it go a moment after the work under test has started.
class DatabaseLock {
public:
    using Clock = std::chrono::steady_clock;

    explicit DatabaseLock(const char* begin) {
        std::promise<void> held;
        auto heldFuture = held.get_future();
        thread_ = std::thread([this, begin, held = std::move(held)]() mutable {
            SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
            db.exec(begin);
            held.set_value();
            while (!acting_.load()) std::this_thread::yield();
            // Long enough for the work to meet the lock, well inside the wait the client grants.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            released_ = Clock::now();
            db.exec("ROLLBACK");
        });
        heldFuture.wait();
    }
    ~DatabaseLock() { release(); }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Runs the work while the lock is held; returns when the work returned, the lock let go by then.
    Clock::time_point actWhileHeld(const std::function<void()>& work) {
        acting_ = true;
        work();
        const auto done = Clock::now();
        release();
        return done;
    }
    Clock::time_point released() const { return released_; }

private:
    void release() {
        acting_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::thread thread_;
    std::atomic<bool> acting_{false};
    Clock::time_point released_;
};

}  // namespace testsupport

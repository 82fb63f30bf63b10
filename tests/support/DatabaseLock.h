#pragma once
// Another connection to the app's database holding a lock for a moment, as the downloads' row writer or
// another tool does.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "Service/AppDatabase.h"

namespace testsupport {

// Takes the lock (begin: "BEGIN IMMEDIATE" for a write lock, "BEGIN EXCLUSIVE" to shut readers out too)
// on its own thread and connection, and lets it go a moment after the work under test has started, or
// (Hold::PastTheWait) only once the work has returned, however long the work waited for it.
// Its connection waits for other locks as the client's do, so a row write committing as it begins delays
// it; what still fails is a failure of the test, reported on the test's thread.
class DatabaseLock {
public:
    using Clock = std::chrono::steady_clock;
    enum class Hold { Moment, PastTheWait };

    explicit DatabaseLock(const char* begin, Hold hold = Hold::Moment) : hold_(hold) {
        std::promise<void> taken;
        auto takenFuture = taken.get_future();
        thread_ = std::thread([this, begin, taken = std::move(taken)]() mutable {
            std::unique_ptr<SQLite::Database> db;
            try {
                db = AppDatabase::connect(SQLite::OPEN_READWRITE);
                db->exec(begin);
                held_ = true;
            } catch (const std::exception& e) {
                failure_ = std::string("the other connection could not take its lock: ") + e.what();
            }
            taken.set_value();
            if (!held_) return;
            while (!acting_.load()) std::this_thread::yield();
            if (hold_ == Hold::Moment) {
                // Long enough for the work to meet the lock, well inside the wait the client grants.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            } else {
                while (!workReturned_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            released_ = Clock::now();
            try {
                db->exec("ROLLBACK");
            } catch (const std::exception& e) {
                failure_ = std::string("the other connection could not let its lock go: ") + e.what();
            }
        });
        takenFuture.wait();
        if (!held_) ADD_FAILURE() << failure_;
    }
    ~DatabaseLock() { release(); }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    bool isHeld() const { return held_; }

    // Runs the work while the lock is held; returns when the work returned, the lock let go by then.
    Clock::time_point actWhileHeld(const std::function<void()>& work) {
        acting_ = true;
        work();
        const auto done = Clock::now();
        workReturned_ = true;
        release();
        return done;
    }
    Clock::time_point released() const { return released_; }

private:
    void release() {
        acting_ = true;
        workReturned_ = true;
        if (!thread_.joinable()) return;
        thread_.join();
        if (held_ && !failure_.empty()) ADD_FAILURE() << failure_;
    }

    const Hold hold_;
    std::thread thread_;
    std::atomic<bool> acting_{false};
    std::atomic<bool> workReturned_{false};
    // Written on the lock's thread before it signals the lock taken or ends; read after either.
    bool held_ = false;
    std::string failure_;
    Clock::time_point released_;
};

}  // namespace testsupport

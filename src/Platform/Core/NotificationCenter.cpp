#include "Platform/Core/NotificationCenter.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

struct NotificationCenter::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<NotificationObserver::Entry>> entries;  // registration order
};

// The entry's own lock is held while its handler runs, so reset() from another thread waits for a
// running call and no call starts after it. Recursive: a handler may reset its own observer.
struct NotificationObserver::Entry {
    QString name;
    NotificationCenter::Handler handler;
    std::weak_ptr<NotificationCenter::State> center;
    std::recursive_mutex callMutex;
    bool active = true;
};

NotificationObserver::NotificationObserver(NotificationObserver&& other) noexcept
    : entry_(std::move(other.entry_)) {}

NotificationObserver& NotificationObserver::operator=(NotificationObserver&& other) noexcept {
    if (this != &other) {
        reset();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

NotificationObserver::~NotificationObserver() { reset(); }

void NotificationObserver::reset() {
    std::shared_ptr<Entry> entry = std::move(entry_);
    entry_.reset();
    if (!entry) return;
    {
        std::lock_guard<std::recursive_mutex> lock(entry->callMutex);
        entry->active = false;
    }
    if (std::shared_ptr<NotificationCenter::State> state = entry->center.lock()) {
        std::lock_guard<std::mutex> lock(state->mutex);
        auto& list = state->entries;
        list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    }
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationObserver NotificationCenter::addObserver(const QString& name, Handler handler) {
    if (!handler) return NotificationObserver();
    auto entry = std::make_shared<NotificationObserver::Entry>();
    entry->name = name;
    entry->handler = std::move(handler);
    entry->center = state_;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->entries.push_back(entry);
    }
    return NotificationObserver(std::move(entry));
}

void NotificationCenter::post(const QString& name, std::any object) {
    // Observers added while this post runs are not in the snapshot; removed ones are skipped below.
    std::vector<std::shared_ptr<NotificationObserver::Entry>> snapshot;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        snapshot.reserve(state_->entries.size());
        for (const auto& entry : state_->entries) {
            if (entry->name.isEmpty() || entry->name == name) snapshot.push_back(entry);
        }
    }
    if (snapshot.empty()) return;
    const Notification note{name, std::move(object)};
    for (const auto& entry : snapshot) {
        std::lock_guard<std::recursive_mutex> lock(entry->callMutex);
        if (entry->active) entry->handler(note);
    }
}

}  // namespace platform

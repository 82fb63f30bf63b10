#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "Download/LocalAppInfo.h"
#include "Platform/Core/SerialQueue.h"

class TApplicationManager;

// One operation of the install or the uninstall queue: the record it works on, the statuses that record
// shows while it waits (from its making) and while it runs, and the notifications of its start and its end,
// posted on the main thread while the operation waits. Made on the main thread; the running and the final
// status are set on the main thread together with their notifications, so a status never runs ahead of
// them. It runs once; a cancel while it waits and its start exclude each other, so nothing is taken from
// under a starting operation.
class QueuedAppOperation : public platform::Operation {
public:
    struct Steps {
        LocalAppInfo::Status waiting;
        LocalAppInfo::Status running;
        // The record's status when the operation is cancelled while it waits; none keeps the status.
        std::optional<LocalAppInfo::Status> cancelled;
        const char* startedNotification;
        // Whether the start is posted with the bundle identifier; without object otherwise.
        bool startNamesTheApp;
        // Posted with the bundle identifier.
        const char* completeNotification;
    };

    std::shared_ptr<LocalAppInfo> appInfo() const;
    void setAppInfo(std::shared_ptr<LocalAppInfo> app);
    const Steps& steps() const { return steps_; }

    void main() final;

    // Cancels the operation while it waits; false once it has started.
    bool cancelIfWaiting();
    // Whether it has started, announced or not.
    bool hasStarted() const;

protected:
    QueuedAppOperation(std::shared_ptr<LocalAppInfo> app, std::shared_ptr<TApplicationManager> manager,
                       const Steps& steps);

    // The work between the two notifications, on the queue's thread: the record's status once it is done.
    virtual LocalAppInfo::Status perform(const std::shared_ptr<LocalAppInfo>& app,
                                         TApplicationManager& manager) = 0;
    // On the main thread, in the turn that sets the final status, before the end is posted.
    virtual void finishedOnMainThread(const std::shared_ptr<LocalAppInfo>& app) { (void)app; }

private:
    const Steps steps_;
    mutable std::mutex mutex_;
    std::shared_ptr<LocalAppInfo> appInfo_;
    std::shared_ptr<TApplicationManager> manager_;
    bool started_ = false;
};

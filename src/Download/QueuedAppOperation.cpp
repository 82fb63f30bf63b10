#include "Download/QueuedAppOperation.h"

#include <any>

#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"

QueuedAppOperation::QueuedAppOperation(std::shared_ptr<LocalAppInfo> app,
                                       std::shared_ptr<TApplicationManager> manager, const Steps& steps)
    : steps_(steps), appInfo_(std::move(app)), manager_(std::move(manager)) {
    // Queued: the record shows that it waits.
    if (appInfo_) appInfo_->status = steps_.waiting;
}

std::shared_ptr<LocalAppInfo> QueuedAppOperation::appInfo() const {
    std::lock_guard lock(mutex_);
    return appInfo_;
}

void QueuedAppOperation::setAppInfo(std::shared_ptr<LocalAppInfo> app) {
    std::lock_guard lock(mutex_);
    appInfo_ = std::move(app);
}

bool QueuedAppOperation::cancelIfWaiting() {
    std::lock_guard lock(mutex_);
    if (started_) return false;
    cancel();
    if (appInfo_ && steps_.cancelled) appInfo_->status = *steps_.cancelled;
    return true;
}

bool QueuedAppOperation::hasStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void QueuedAppOperation::main() {
    std::shared_ptr<LocalAppInfo> app;
    {
        std::lock_guard lock(mutex_);
        if (isCancelled() || !appInfo_ || !manager_) return;
        // A cancel finds it started from here on, though the record still reads waiting until the start
        // is announced.
        started_ = true;
        app = appInfo_;
    }
    // The record's status changes on the main thread, in the turn that posts the matching notification:
    // the main thread never reads a status ahead of the notifications it has seen.
    const auto announce = [this, &app](LocalAppInfo::Status status, const char* name, bool namesTheApp,
                                       bool end) {
        platform::main_thread::postAndWait([this, &app, status, name, namesTheApp, end] {
            app->status = status;
            if (end) finishedOnMainThread(app);
            platform::NotificationCenter::defaultCenter().post(
                QString::fromLatin1(name), namesTheApp ? std::any(app->bundleID) : std::any());
        });
    };
    announce(steps_.running, steps_.startedNotification, steps_.startNamesTheApp, false);
    const LocalAppInfo::Status finished = perform(app, *manager_);
    announce(finished, steps_.completeNotification, true, true);
}

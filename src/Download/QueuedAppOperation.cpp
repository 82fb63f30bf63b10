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

void QueuedAppOperation::main() {
    std::shared_ptr<LocalAppInfo> app;
    {
        std::lock_guard lock(mutex_);
        if (isCancelled() || !appInfo_ || !manager_) return;
        started_ = true;
        app = appInfo_;
        app->status = steps_.running;
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto postAndWait = [&center](const char* name, std::any object) {
        platform::main_thread::postAndWait(
            [&center, name, &object] { center.post(QString::fromLatin1(name), std::move(object)); });
    };
    postAndWait(steps_.startedNotification, steps_.startNamesTheApp ? std::any(app->bundleID) : std::any());
    app->status = perform(app, *manager_);
    postAndWait(steps_.completeNotification, app->bundleID);
}

#include "Download/UninstallOperation.h"

#include <chrono>
#include <thread>

#include "Download/TApplicationManager.h"
#include "Download/TLocalAppManager.h"

UninstallOperation::UninstallOperation(std::shared_ptr<LocalAppInfo> app,
                                       std::shared_ptr<TApplicationManager> manager)
    : QueuedAppOperation(std::move(app), std::move(manager),
                         Steps{LocalAppInfo::Status::WaitingUninstall, LocalAppInfo::Status::Uninstalling,
                               std::nullopt, TLocalAppManager::kUninstallStatusChangedNotification, true,
                               TLocalAppManager::kUninstallCompleteNotification}) {}

LocalAppInfo::Status UninstallOperation::perform(const std::shared_ptr<LocalAppInfo>& app,
                                                 TApplicationManager& manager) {
    const bool removed = manager.uninstallApp(app);
    const int settle = TApplicationManager::settleDelayMs();
    if (settle > 0) std::this_thread::sleep_for(std::chrono::milliseconds(settle));
    return removed ? LocalAppInfo::Status::Uninstalled : LocalAppInfo::Status::UninstallFailed;
}

void UninstallOperation::finishedOnMainThread(const std::shared_ptr<LocalAppInfo>& app) {
    if (app->status == LocalAppInfo::Status::Uninstalled)
        TLocalAppManager::sharedManager().appUninstalled(app->bundleID);
}

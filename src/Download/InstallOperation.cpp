/*
 * Installs one queued app record. It hands the shared queued-operation base the install statuses
 * and notifications. It installs through the application manager's installApp, returning the
 * status that call gives. It then reports the end to the local app manager on the main thread.
 */
#include "Download/InstallOperation.h"

#include "Download/TApplicationManager.h"
#include "Download/TLocalAppManager.h"

InstallOperation::InstallOperation(std::shared_ptr<LocalAppInfo> app,
                                   std::shared_ptr<TApplicationManager> manager)
    : QueuedAppOperation(
          std::move(app), std::move(manager),
          Steps{LocalAppInfo::Status::WaitingInstall, LocalAppInfo::Status::Installing,
                LocalAppInfo::Status::None, TLocalAppManager::kInstallStatusChangedNotification, false,
                TLocalAppManager::kInstallCompleteNotification}) {}

void InstallOperation::setStatusAfterdeletePack() {
    // When the operation holds no record any more, nothing is changed.
    if (const auto app = appInfo()) app->status = LocalAppInfo::Status::InstalledPackageDeleted;
}

void InstallOperation::finishedOnMainThread(const std::shared_ptr<LocalAppInfo>& app) {
    TLocalAppManager::sharedManager().appInstallEnded(app);
}

LocalAppInfo::Status InstallOperation::perform(const std::shared_ptr<LocalAppInfo>& app,
                                               TApplicationManager& manager) {
    // The returned status is the install's outcome for the record, such as Installed or Failed.
    return manager.installApp(app);
}

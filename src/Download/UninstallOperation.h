#pragma once

#include "Download/QueuedAppOperation.h"

// One uninstallation on the uninstall queue: statuses 11 while it waits, 12 then 14 or 13 on the record,
// and the uninstall notifications. Cancelled while it waits, its record keeps its status. A successful one
// also tells the downloaded-app store, whose records of the app are other objects.
class UninstallOperation : public QueuedAppOperation {
public:
    UninstallOperation(std::shared_ptr<LocalAppInfo> app, std::shared_ptr<TApplicationManager> manager);

protected:
    LocalAppInfo::Status perform(const std::shared_ptr<LocalAppInfo>& app,
                                 TApplicationManager& manager) override;
    void finishedOnMainThread(const std::shared_ptr<LocalAppInfo>& app) override;
};

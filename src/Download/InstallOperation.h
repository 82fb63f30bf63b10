#pragma once

#include "Download/QueuedAppOperation.h"

// One installation on the install queue: statuses 6 while it waits, 7 then 8, 15 or 9 on the record, and
// the install notifications. Cancelled while it waits, its record gets status 0.
class InstallOperation : public QueuedAppOperation {
public:
    InstallOperation(std::shared_ptr<LocalAppInfo> app, std::shared_ptr<TApplicationManager> manager);

    void setStatusAfterdeletePack();

protected:
    // The outcome reaches the listed package's row at once.
    void finishedOnMainThread(const std::shared_ptr<LocalAppInfo>& app) override;
    LocalAppInfo::Status perform(const std::shared_ptr<LocalAppInfo>& app,
                                 TApplicationManager& manager) override;
};

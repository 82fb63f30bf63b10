#pragma once

#include <memory>
#include <mutex>

#include "Download/LocalAppInfo.h"
#include "Platform/Core/SerialQueue.h"

class TApplicationManager;

// One uninstallation on the uninstall queue: statuses 12 then 14 or 13 on the record, and the uninstall
// notifications, posted on the main thread while the operation waits.
class UninstallOperation : public platform::Operation {
public:
    UninstallOperation(std::shared_ptr<LocalAppInfo> app, std::shared_ptr<TApplicationManager> manager);

    std::shared_ptr<LocalAppInfo> appInfo() const;
    void setAppInfo(std::shared_ptr<LocalAppInfo> app);

    void main() override;

    // Cancels the operation while it waits (the record's status stays); false once it has started.
    bool cancelIfWaiting();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<LocalAppInfo> appInfo_;
    std::shared_ptr<TApplicationManager> manager_;
    bool started_ = false;
};

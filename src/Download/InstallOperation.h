#pragma once

#include <memory>
#include <mutex>

#include "Download/LocalAppInfo.h"
#include "Platform/Core/SerialQueue.h"

class TApplicationManager;

// One installation on the install queue: statuses 7 then 8, 15 or 9 on the record, and the install
// notifications, posted on the main thread while the operation waits.
class InstallOperation : public platform::Operation {
public:
    InstallOperation(std::shared_ptr<LocalAppInfo> app, std::shared_ptr<TApplicationManager> manager);

    std::shared_ptr<LocalAppInfo> appInfo() const;
    void setAppInfo(std::shared_ptr<LocalAppInfo> app);

    void main() override;
    void setStatusAfterdeletePack();

    // Cancels the operation while it waits, giving its record status 0; false once it has started. The
    // check and the start exclude each other, so a package is never deleted under a starting installation.
    bool cancelIfWaiting();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<LocalAppInfo> appInfo_;
    std::shared_ptr<TApplicationManager> manager_;
    bool started_ = false;
};

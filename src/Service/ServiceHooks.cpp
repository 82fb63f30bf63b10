#include "Service/ServiceHooks.h"

#include "Service/HintBubble.h"

ServiceHooks& serviceHooks() {
    static ServiceHooks hooks;
    return hooks;
}

namespace service_hooks {

void loadAppState() {
    if (serviceHooks().loadAppState) serviceHooks().loadAppState();
}

void resetLeading() {
    if (serviceHooks().resetLeading) serviceHooks().resetLeading();
}

void clearDownloadedCache() {
    if (serviceHooks().clearDownloadedCache) serviceHooks().clearDownloadedCache();
}

bool isPackageInUse(const QString& path) {
    return serviceHooks().isPackageInUse && serviceHooks().isPackageInUse(path);
}

int upgradableAppCount() {
    return serviceHooks().upgradableAppCount ? serviceHooks().upgradableAppCount() : 0;
}

std::unique_ptr<HintBubbleView> presentToast(HintBubble& bubble) {
    if (!serviceHooks().presentToast) return nullptr;
    return serviceHooks().presentToast(bubble);
}

}  // namespace service_hooks

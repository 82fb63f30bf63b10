#pragma once

#include <QString>

#include <functional>
#include <memory>

class HintBubble;
class HintBubbleView;

// Operations of higher layers that this layer triggers. The App, Download and UI layers install them at
// start-up; an unset hook does nothing or counts 0. Main thread only.
struct ServiceHooks {
    // LeadingHelper::loadAppState: reads the guide flags (the database is current).
    std::function<void()> loadAppState;
    // LeadingHelper::reset: every guide flag back to "false" (after a version reset).
    std::function<void()> resetLeading;
    // TLocalAppManager::clearDownloadedCache: empties the downloaded-app list.
    std::function<void()> clearDownloadedCache;
    // Whether a package file is queued for or under installation; cache clearing must leave it alone.
    std::function<bool(const QString& path)> isPackageInUse;
    // The number of upgradable apps (TApplicationManager::appNeedUpgrade, counted).
    std::function<int()> upgradableAppCount;
    // Builds and shows the view of a toast (text, gravity, position, duration of the bubble) and returns
    // it; destroying the returned view removes it from the window. A touch on the view should call
    // HintBubble::hideToast(HintBubble::Sender::View) on the bubble.
    std::function<std::unique_ptr<HintBubbleView>(HintBubble& bubble)> presentToast;
};

// The process-wide hooks.
ServiceHooks& serviceHooks();

namespace service_hooks {
// Call sites go through these so an unset hook behaves as documented.
void loadAppState();
void resetLeading();
void clearDownloadedCache();
bool isPackageInUse(const QString& path);
int upgradableAppCount();
std::unique_ptr<HintBubbleView> presentToast(HintBubble& bubble);
}  // namespace service_hooks

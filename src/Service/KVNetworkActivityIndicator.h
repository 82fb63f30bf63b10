#pragma once

#include "Platform/Core/NotificationCenter.h"

// The status bar's network activity indicator for picture downloads: on while any download runs. It
// follows "KVWebDataDownloadStartNotification" and "KVWebDataDownloadStopNotification", observed once.
// Main thread only.
class KVNetworkActivityIndicator {
public:
    static constexpr const char* kStartNotification = "KVWebDataDownloadStartNotification";
    static constexpr const char* kStopNotification = "KVWebDataDownloadStopNotification";

    static KVNetworkActivityIndicator& sharedActivityIndicator();

    void startActivity();
    void stopActivity();
    // Downloads running now.
    int activityCount() const { return count_; }

    KVNetworkActivityIndicator(const KVNetworkActivityIndicator&) = delete;
    KVNetworkActivityIndicator& operator=(const KVNetworkActivityIndicator&) = delete;

private:
    KVNetworkActivityIndicator();

    int count_ = 0;
    platform::NotificationObserver startObserver_;
    platform::NotificationObserver stopObserver_;
};

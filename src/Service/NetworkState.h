#pragma once

#include "Platform/Core/NotificationCenter.h"

// Watches the network: tells the user when it changes and tells the download rules whether Wi-Fi is
// there. One instance per sandbox home, made on first use. Main thread only.
class NetworkState {
public:
    // Posted without object once the flags are first read and after every change they take (the toast is
    // already queued), so whoever decides by them reads them current.
    static constexpr const char* kStateChangedNotification = "yoquel.network.StateChanged";

    static NetworkState& sharedState();
    // Tests: the next sharedState() is a new monitor that knows nothing yet, as at a launch.
    static void discardSharedState();

    // Observes the reachability monitor's changes, starts the monitor and reads the state it has now
    // (silently: the toasts are for changes), so a launch on Wi-Fi counts as Wi-Fi at once.
    void startDeamon();
    void reachabilityChanged();
    // Sets the two flags from the monitor's current status and tells the user.
    void readNetworkState();

    // Until startDeamon has read the monitor, the flags say nothing about the network.
    bool isNetworkStateKnown() const { return known_; }
    bool isWifiAvailable() const { return wifiAvailable_; }
    bool isMobileNetworkAvailable() const { return mobileNetworkAvailable_; }
    bool isNetworkAvailable() const { return wifiAvailable_ || mobileNetworkAvailable_; }

    NetworkState() = default;
    NetworkState(const NetworkState&) = delete;
    NetworkState& operator=(const NetworkState&) = delete;

private:
    void readFlags();

    platform::NotificationObserver observer_;
    bool known_ = false;
    bool wifiAvailable_ = false;
    bool mobileNetworkAvailable_ = false;
};

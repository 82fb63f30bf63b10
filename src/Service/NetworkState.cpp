/*
 * Keeps one network monitor per sandbox home whose Wi-Fi and mobile flags follow the reachability
 * monitor. startDeamon() subscribes to reachability changes, starts the notifier and reads the
 * status once without a toast. Each later change runs readNetworkState(), which rereads the flags,
 * shows a toast and posts the state-changed notification.
 */
#include "Service/NetworkState.h"

#include "Platform/Core/MainThread.h"
#include "Platform/Net/Reachability.h"
#include "Service/HintBubble.h"
#include "Service/SandboxScoped.h"

using platform::NetworkStatus;
using platform::Reachability;

namespace {

SandboxScoped<NetworkState>& holder() {
    static auto* h = new SandboxScoped<NetworkState>;  // outlives exit-time teardown
    return *h;
}

void postStateChanged() {
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(NetworkState::kStateChangedNotification));
}

}  // namespace

NetworkState& NetworkState::sharedState() {
    return holder().get([] { return std::make_shared<NetworkState>(); });
}

void NetworkState::discardSharedState() {
    YOQUEL_ASSERT_MAIN_THREAD();
    holder().reset();
}

void NetworkState::startDeamon() {
    YOQUEL_ASSERT_MAIN_THREAD();
    // A second call returns here, so the handler is never registered twice.
    if (observer_.isActive()) return;
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(Reachability::kReachabilityChangedNotification),
        [this](const platform::Notification&) { reachabilityChanged(); });
    Reachability::shared().startNotifier();
    readFlags();
    // Posted even on this silent first read, so listeners learn the state is now known.
    postStateChanged();
}

void NetworkState::reachabilityChanged() {
    readNetworkState();
}

void NetworkState::readFlags() {
    known_ = true;
    // Both flags are cleared first, so NotReachable leaves neither set.
    wifiAvailable_ = false;
    mobileNetworkAvailable_ = false;
    switch (Reachability::shared().currentStatus()) {
        case NetworkStatus::ReachableViaWWAN:
            mobileNetworkAvailable_ = true;
            break;
        case NetworkStatus::ReachableViaWiFi:
            wifiAvailable_ = true;
            break;
        case NetworkStatus::NotReachable:
            break;
    }
}

void NetworkState::readNetworkState() {
    readFlags();
    // readFlags() sets at most one flag, so exactly one of the three toasts shows.
    if (wifiAvailable_) {
        showToast(QStringLiteral("亲，你正在使用Wifi网络..."), 2000);
    } else if (mobileNetworkAvailable_) {
        showToast(QStringLiteral("亲，你正在使用2G/3G网络，下载会产生流量费用..."), 2000);
    } else {
        showToast(QStringLiteral("亲，没有网络链接哟..."), 2000);
    }
    postStateChanged();
}

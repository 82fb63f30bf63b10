#pragma once

#include <QString>

#include <optional>

namespace platform {

enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// Network reachability from the interfaces' state, looked at again whenever the kernel reports a link or an
// address change.
// YOQUEL_NETWORK (wifi, wwan, none) or setOverride() fixes the answer. Every change of the answer posts
// kReachabilityChangedNotification with the new NetworkStatus as object, on the main thread.
// Without a backend, any up and running interface counts as Wi-Fi, loopback included: a sandbox or
// container with only loopback still reaches a portal on the same machine. Only with no interface up is
// the network not reachable. YOQUEL_NETWORK is read when the object is made.
class Reachability {
public:
    static constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

    static Reachability& shared();

    NetworkStatus currentStatus() const;
    bool isReachable() const { return currentStatus() != NetworkStatus::NotReachable; }
    // Whether a host name resolves through a reachable network (the platform's host reachability). A port
    // ("host:8080", "[::1]:8080") is ignored; address literals and localhost need no lookup. Blocks while
    // the name is looked up.
    bool isHostReachable(const QString& host) const;

    // Tests and the window's network menu. std::nullopt goes back to the real state.
    void setOverride(std::optional<NetworkStatus> status);
    // Starts watching the system state (idempotent).
    void startNotifier();

    static QString statusName(NetworkStatus s);   // "wifi", "wwan", "none"

    Reachability();
    ~Reachability();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform

#include "Platform/Net/Reachability.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Scheduler.h"

namespace platform {

namespace {

// Interface state is polled when the kernel's route notifications cannot be had.
constexpr std::int64_t kInterfacePollMs = 2000;

std::optional<NetworkStatus> statusFromName(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("wifi")) return NetworkStatus::ReachableViaWiFi;
    if (n == QLatin1String("wwan")) return NetworkStatus::ReachableViaWWAN;
    if (n == QLatin1String("none")) return NetworkStatus::NotReachable;
    return std::nullopt;
}

// Any usable interface counts as Wi-Fi. A machine with only loopback up (a sandbox, a container) still
// counts as reachable, so the client works against a portal on the same machine.
NetworkStatus statusFromInterfaces() {
    bool loopbackUp = false;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)) continue;
        if (flags & QNetworkInterface::IsLoopBack) {
            loopbackUp = true;
            continue;
        }
        return NetworkStatus::ReachableViaWiFi;
    }
    return loopbackUp ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable;
}

// A socket that becomes readable whenever a link or an address comes, goes or changes state; -1 where the
// kernel does not offer it.
int openRouteNotifications() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Empties the socket; what changed does not matter, the interfaces are looked at afresh. Only the kernel's
// messages count, so another process cannot make the client look again and again.
bool drainRouteNotifications(int fd) {
    bool fromKernel = false;
    char buffer[8192];
    for (;;) {
        sockaddr_nl sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t n =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (n < 0) {
            // ENOBUFS: messages were lost, which still means something changed.
            if (errno == ENOBUFS) fromKernel = true;
            if (errno == EINTR || errno == ENOBUFS) continue;
            return fromKernel;
        }
        if (sender.nl_pid == 0) fromKernel = true;
    }
}

// "host", "host:port", "[v6]:port" or a bare IPv6 address -> the host alone.
QString hostWithoutPort(const QString& text) {
    const QString host = text.trimmed();
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        return close > 1 ? host.mid(1, close - 1) : QString();
    }
    if (host.count(QLatin1Char(':')) == 1) return host.left(host.indexOf(QLatin1Char(':')));
    return host;
}

}  // namespace

struct Reachability::Impl {
    mutable std::mutex mutex;
    std::optional<NetworkStatus> override;
    std::optional<NetworkStatus> fromEnvironment;
    NetworkStatus last = NetworkStatus::NotReachable;  // the effective status last announced
    bool started = false;
    // The interfaces' state as last seen on a route notification; empty until the notifications run.
    std::optional<NetworkStatus> watched;
    int routeSocket = -1;
    std::unique_ptr<QSocketNotifier> routeNotifier;
    TimerId pollTimer = 0;

    NetworkStatus effective() const {
        std::optional<NetworkStatus> known;
        {
            std::lock_guard lock(mutex);
            known = override ? override : fromEnvironment ? fromEnvironment : watched;
        }
        return known ? *known : statusFromInterfaces();
    }

    void interfacesChanged() {
        const NetworkStatus now = statusFromInterfaces();
        {
            std::lock_guard lock(mutex);
            watched = now;
        }
        reevaluate();
    }

    void reevaluate() {
        const NetworkStatus now = effective();
        {
            std::lock_guard lock(mutex);
            if (now == last) return;
            last = now;
        }
        auto post = [now] {
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kReachabilityChangedNotification),
                                                     now);
        };
        if (main_thread::isMainThread()) {
            post();
        } else {
            main_thread::post(post);
        }
    }
};

Reachability& Reachability::shared() {
    // Lives for the process; never destroyed, so nothing runs after the application object is gone.
    static Reachability* instance = new Reachability;
    return *instance;
}

Reachability::Reachability() : d(std::make_unique<Impl>()) {
    d->fromEnvironment = statusFromName(qEnvironmentVariable("YOQUEL_NETWORK"));
    d->last = d->effective();
}

Reachability::~Reachability() {
    if (d->pollTimer) Scheduler::shared().cancel(d->pollTimer);
    d->routeNotifier.reset();
    if (d->routeSocket >= 0) ::close(d->routeSocket);
}

NetworkStatus Reachability::currentStatus() const {
    return d->effective();
}

bool Reachability::isHostReachable(const QString& host) const {
    if (!isReachable()) return false;
    const QString name = hostWithoutPort(host);
    if (name.isEmpty()) return false;
    if (QHostAddress address; address.setAddress(name)) return true;  // a literal needs no lookup
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostInfo info = QHostInfo::fromName(name);
    return info.error() == QHostInfo::NoError && !info.addresses().isEmpty();
}

void Reachability::setOverride(std::optional<NetworkStatus> status) {
    {
        std::lock_guard lock(d->mutex);
        d->override = status;
    }
    d->reevaluate();
}

void Reachability::startNotifier() {
    if (!main_thread::isMainThread()) {
        main_thread::post([this] { startNotifier(); });
        return;
    }
    if (d->started) return;
    d->started = true;

    // The kernel's route notifications rather than Qt's network information: its backends are plugins
    // that all load at once and bring the desktop's glib and D-Bus stacks and their threads with them.
    d->routeSocket = openRouteNotifications();
    if (d->routeSocket >= 0) {
        d->routeNotifier = std::make_unique<QSocketNotifier>(d->routeSocket, QSocketNotifier::Read);
        QObject::connect(d->routeNotifier.get(), &QSocketNotifier::activated, d->routeNotifier.get(), [this] {
            if (drainRouteNotifications(d->routeSocket)) d->interfacesChanged();
        });
        d->interfacesChanged();
        return;
    }
    d->pollTimer = Scheduler::shared().schedule(
        kInterfacePollMs, [this] { d->reevaluate(); }, RunLoopMode::Common, kInterfacePollMs);
    d->reevaluate();
}

QString Reachability::statusName(NetworkStatus s) {
    switch (s) {
        case NetworkStatus::ReachableViaWiFi:
            return QStringLiteral("wifi");
        case NetworkStatus::ReachableViaWWAN:
            return QStringLiteral("wwan");
        case NetworkStatus::NotReachable:
            break;
    }
    return QStringLiteral("none");
}

}  // namespace platform

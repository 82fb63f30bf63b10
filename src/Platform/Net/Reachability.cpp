#include "Platform/Net/Reachability.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QObject>

#include <mutex>

#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Scheduler.h"

namespace platform {

namespace {

// Interface state is polled when no network-information backend reports changes.
constexpr std::int64_t kInterfacePollMs = 2000;

std::optional<NetworkStatus> statusFromName(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("wifi")) return NetworkStatus::ReachableViaWiFi;
    if (n == QLatin1String("wwan")) return NetworkStatus::ReachableViaWWAN;
    if (n == QLatin1String("none")) return NetworkStatus::NotReachable;
    return std::nullopt;
}

// Without a backend: any usable interface counts as Wi-Fi. A machine with only loopback up (a sandbox, a
// container) still counts as reachable, so the client works against a portal on the same machine.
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

NetworkStatus systemStatus() {
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return statusFromInterfaces();
    switch (info->reachability()) {
        case QNetworkInformation::Reachability::Unknown:
            return statusFromInterfaces();
        case QNetworkInformation::Reachability::Disconnected:
            return NetworkStatus::NotReachable;
        default:
            break;
    }
    return info->transportMedium() == QNetworkInformation::TransportMedium::Cellular
               ? NetworkStatus::ReachableViaWWAN
               : NetworkStatus::ReachableViaWiFi;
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
    std::unique_ptr<QObject> context;  // receiver of the backend's signals
    TimerId pollTimer = 0;

    NetworkStatus effective() const {
        std::optional<NetworkStatus> fixed;
        {
            std::lock_guard lock(mutex);
            fixed = override ? override : fromEnvironment;
        }
        return fixed ? *fixed : systemStatus();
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

    const bool backend =
        QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend() ||
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation* info = backend ? QNetworkInformation::instance() : nullptr;
    if (info && info->supports(QNetworkInformation::Feature::Reachability)) {
        d->context = std::make_unique<QObject>();
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, d->context.get(),
                         [this] { d->reevaluate(); });
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, d->context.get(),
                         [this] { d->reevaluate(); });
    } else {
        d->pollTimer = Scheduler::shared().schedule(
            kInterfacePollMs, [this] { d->reevaluate(); }, RunLoopMode::Common, kInterfacePollMs);
    }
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

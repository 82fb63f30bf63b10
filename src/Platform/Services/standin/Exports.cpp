// The exported entry points of the stand-in installation and home-screen services.
//
// Tests make a function fail with YqStandinSetFailure or, for a whole process, with the environment
// variable YOQUEL_INSTALLATION_FAIL (a comma-separated list of function keys: install, uninstall, lookup,
// scan, archive, name, icon). The key "scan" is the lookup of every app (no "BundleIDs"): such a call is
// counted, held and failed both as "lookup" and as "scan", so a test can hold the installed-app scan while
// the one-app lookups of an installation go on.
//
// Two more switches, read at each call, for the orders a slower or another service brings:
// - YOQUEL_INSTALLATION_DELAY_MS, comma-separated "key=milliseconds" (e.g. "scan=4000"): calls of that
//   function wait so long on entry, as on a loaded phone.
// - YOQUEL_INSTALLATION_LOOKUP_ORDER: "reversed" answers lookups in descending identifier order,
//   "rotated" the second half of the apps first, "repeated" reversed and then every app once more with
//   the version "0.0.0.0" (the first answer for an identifier is the one that stands).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "Platform/Core/PropertyList.h"
#include "Platform/Services/InstallationServiceAbi.h"
#include "standin/Device.h"

#define YQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Controls {
    std::mutex mutex;
    std::condition_variable released;
    QHash<QString, int> failures;
    QHash<QString, bool> holds;
    QHash<QString, long> counts;
};

Controls& controls() {
    static Controls c;
    return c;
}

// The delay YOQUEL_INSTALLATION_DELAY_MS asks for a function key; 0 for none.
int delayMsFor(const QString& key) {
    for (const QString& entry : qEnvironmentVariable("YOQUEL_INSTALLATION_DELAY_MS").split(QLatin1Char(','))) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0 || entry.left(eq).trimmed() != key) continue;
        bool ok = false;
        const int ms = entry.mid(eq + 1).trimmed().toInt(&ok);
        return ok && ms > 0 ? ms : 0;
    }
    return 0;
}

// Counts the call, waits while the function is held and for its delay, and answers the failure code
// asked for (0: none).
int enter(const char* function) {
    const QString key = QString::fromLatin1(function);
    Controls& c = controls();
    {
        std::unique_lock lock(c.mutex);
        ++c.counts[key];
        c.released.wait(lock, [&] { return !c.holds.value(key); });
        const int code = c.failures.value(key);
        if (code != 0) return code;
    }
    if (const int ms = delayMsFor(key)) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const QStringList env = qEnvironmentVariable("YOQUEL_INSTALLATION_FAIL").split(QLatin1Char(','));
    return env.contains(key) ? YqInstallationErrorInjected : 0;
}

// The answer in the order YOQUEL_INSTALLATION_LOOKUP_ORDER asks for; as it is without the switch.
QVariantList inAskedOrder(QVariantList apps) {
    const QString order = qEnvironmentVariable("YOQUEL_INSTALLATION_LOOKUP_ORDER");
    if (order == QLatin1String("reversed") || order == QLatin1String("repeated")) {
        std::reverse(apps.begin(), apps.end());
        if (order == QLatin1String("repeated")) {
            const qsizetype count = apps.size();
            for (qsizetype i = 0; i < count; ++i) {
                QVariantMap again = apps.at(i).toMap();
                again.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral("0.0.0.0"));
                apps.append(again);
            }
        }
    } else if (order == QLatin1String("rotated")) {
        std::rotate(apps.begin(), apps.begin() + apps.size() / 2, apps.end());
    }
    return apps;
}

YqServiceBytes copyOut(const QByteArray& data) {
    YqServiceBytes out{nullptr, 0};
    if (data.isEmpty()) return out;
    out.data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(data.size())));
    if (!out.data) return out;
    std::memcpy(out.data, data.constData(), static_cast<size_t>(data.size()));
    out.length = static_cast<size_t>(data.size());
    return out;
}

std::optional<QVariantMap> optionsOf(const unsigned char* options, size_t length) {
    if (!options || length == 0) return QVariantMap();
    const std::optional<QVariant> v = platform::plist::fromData(
        QByteArray(reinterpret_cast<const char*>(options), static_cast<qsizetype>(length)));
    if (!v || v->typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v->toMap();
}

QString textArgument(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

standin::Device::Progress progressTo(YqInstallationStatusCallback callback, void* context) {
    if (!callback) return {};
    return [callback, context](const QString& status, int percent) {
        const QByteArray bytes = platform::plist::toBinary(QVariantMap{
            {QStringLiteral("Status"), status},
            {QStringLiteral("PercentComplete"), static_cast<qint64>(percent)},
        });
        callback(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()),
                 context);
    };
}

}  // namespace

YQ_EXPORT int MobileInstallationInstall(const char* packagePath, const unsigned char* options,
                                        size_t optionsLength, YqInstallationStatusCallback callback,
                                        void* context) {
    if (const int injected = enter("install")) return injected;
    if (!optionsOf(options, optionsLength)) return YqInstallationErrorArgument;
    return standin::Device::shared().install(textArgument(packagePath), progressTo(callback, context));
}

YQ_EXPORT int MobileInstallationUninstall(const char* bundleIdentifier, const unsigned char* options,
                                          size_t optionsLength, YqInstallationStatusCallback callback,
                                          void* context) {
    if (const int injected = enter("uninstall")) return injected;
    if (!optionsOf(options, optionsLength)) return YqInstallationErrorArgument;
    return standin::Device::shared().uninstall(textArgument(bundleIdentifier), progressTo(callback, context));
}

YQ_EXPORT YqServiceBytes MobileInstallationLookup(const unsigned char* options, size_t optionsLength,
                                                  void* reserved) {
    (void)reserved;
    if (enter("lookup")) return {nullptr, 0};
    const std::optional<QVariantMap> opts = optionsOf(options, optionsLength);
    if (!opts) return {nullptr, 0};
    std::optional<QStringList> filter;
    const auto ids = opts->constFind(QStringLiteral("BundleIDs"));
    if (ids != opts->constEnd()) {
        if (ids->typeId() != QMetaType::QVariantList) return {nullptr, 0};
        filter.emplace();
        for (const QVariant& id : ids->toList()) {
            if (id.typeId() == QMetaType::QString) filter->append(id.toString());
        }
    }
    if (!filter && enter("scan")) return {nullptr, 0};
    const QString type = opts->value(QStringLiteral("ApplicationType"), QStringLiteral("Any")).toString();
    const std::optional<QVariantList> answer = standin::Device::shared().lookup(type, filter);
    if (!answer) return {nullptr, 0};
    // Binary: for a device of thousands of apps it is a fraction of the XML's size and of its parsing.
    return copyOut(platform::plist::toBinary(inAskedOrder(*answer)));
}

YQ_EXPORT int MobileInstallationArchive(const char* bundleIdentifier, const unsigned char* options,
                                        size_t optionsLength) {
    (void)bundleIdentifier;
    if (const int injected = enter("archive")) return injected;
    if (!optionsOf(options, optionsLength)) return YqInstallationErrorArgument;
    // Archives are not kept on this device; the request itself succeeds.
    return YqInstallationOk;
}

YQ_EXPORT YqServiceBytes SBSCopyLocalizedApplicationNameForDisplayIdentifier(const char* bundleIdentifier) {
    if (enter("name")) return {nullptr, 0};
    return copyOut(standin::Device::shared().localizedName(textArgument(bundleIdentifier)).toUtf8());
}

YQ_EXPORT YqServiceBytes SBSCopyIconImagePNGDataForDisplayIdentifier(const char* bundleIdentifier) {
    if (enter("icon")) return {nullptr, 0};
    return copyOut(standin::Device::shared().iconPng(textArgument(bundleIdentifier)));
}

YQ_EXPORT void YqDeviceSetRoot(const char* path) {
    standin::Device::shared().setRoot(textArgument(path));
}

YQ_EXPORT void YqStandinSetFailure(const char* function, int code) {
    if (!function) return;
    Controls& c = controls();
    std::lock_guard lock(c.mutex);
    if (code == 0) {
        c.failures.remove(QString::fromLatin1(function));
    } else {
        c.failures.insert(QString::fromLatin1(function), code);
    }
}

YQ_EXPORT void YqStandinHold(const char* function, int hold) {
    if (!function) return;
    Controls& c = controls();
    {
        std::lock_guard lock(c.mutex);
        c.holds.insert(QString::fromLatin1(function), hold != 0);
    }
    c.released.notify_all();
}

YQ_EXPORT long YqStandinCallCount(const char* function) {
    if (!function) return 0;
    Controls& c = controls();
    std::lock_guard lock(c.mutex);
    return c.counts.value(QString::fromLatin1(function));
}

YQ_EXPORT void YqStandinReset(void) {
    Controls& c = controls();
    {
        std::lock_guard lock(c.mutex);
        c.failures.clear();
        c.holds.clear();
        c.counts.clear();
    }
    c.released.notify_all();
}

// The exports keep the shapes the client looks them up with.
static_assert(std::is_same_v<decltype(&MobileInstallationInstall), YqMobileInstallationInstallFn>);
static_assert(std::is_same_v<decltype(&MobileInstallationUninstall), YqMobileInstallationUninstallFn>);
static_assert(std::is_same_v<decltype(&MobileInstallationLookup), YqMobileInstallationLookupFn>);
static_assert(std::is_same_v<decltype(&MobileInstallationArchive), YqMobileInstallationArchiveFn>);
static_assert(std::is_same_v<decltype(&SBSCopyLocalizedApplicationNameForDisplayIdentifier),
                             YqSBSCopyLocalizedApplicationNameFn>);
static_assert(
    std::is_same_v<decltype(&SBSCopyIconImagePNGDataForDisplayIdentifier), YqSBSCopyIconImagePNGDataFn>);
static_assert(std::is_same_v<decltype(&YqDeviceSetRoot), YqDeviceSetRootFn>);
static_assert(std::is_same_v<decltype(&YqStandinSetFailure), YqStandinSetFailureFn>);
static_assert(std::is_same_v<decltype(&YqStandinHold), YqStandinHoldFn>);
static_assert(std::is_same_v<decltype(&YqStandinCallCount), YqStandinCallCountFn>);
static_assert(std::is_same_v<decltype(&YqStandinReset), YqStandinResetFn>);

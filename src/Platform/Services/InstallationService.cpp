/*
 * Loads the installation and home-screen service libraries with dlopen and calls their exported C
 * functions, turning Qt values into the byte and string forms those functions take. The library
 * path comes from an environment variable, else a build-time default, and each path's handle is
 * cached for the process under a mutex. Every public call looks its symbol up again through load,
 * which also points YqDeviceSetRoot, when exported, at the sandbox home each time. A missing
 * library or symbol gives nullopt, false, an empty value or zero rather than an error.
 */
#include "Platform/Services/InstallationService.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <ostream>

#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/InstallationServiceAbi.h"

#ifndef YOQUEL_INSTALLATION_LIBRARY_DEFAULT
// With this empty default and no environment variable, load gets an empty path and returns
// nullptr, so every call reports the service as unavailable.
#define YOQUEL_INSTALLATION_LIBRARY_DEFAULT ""
#endif

namespace platform::services {

namespace {

Q_LOGGING_CATEGORY(lcServices, "yoquel.platform.services")

// Handles stay open for the process, one per library path: the services keep state between calls.
struct Loader {
    // Guards only the lookup and dlopen; the root setting in load runs outside it.
    std::mutex mutex;
    // Keyed by the path string as given, and never closed.
    QHash<QString, void*> handles;
};

Loader& loader() {
    static Loader* l = new Loader;  // never destroyed: the libraries outlive every caller
    return *l;
}

// A failed dlopen is not cached, so the next call with the same path tries again. The root is set
// on every call, hit or miss, so it follows whatever the sandbox home is at that moment.
void* load(const QString& path) {
    if (path.isEmpty()) return nullptr;
    Loader& l = loader();
    void* handle = nullptr;
    {
        std::lock_guard lock(l.mutex);
        const auto it = l.handles.constFind(path);
        if (it != l.handles.constEnd()) {
            handle = *it;
        } else {
            // RTLD_LOCAL keeps this library's symbols out of the global namespace, so both service
            // libraries may export the same names without clashing.
            handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
            if (!handle) {
                const char* error = ::dlerror();
                qCWarning(lcServices) << "cannot load" << path << ":" << (error ? error : "");
                return nullptr;
            }
            l.handles.insert(path, handle);
        }
    }
    // Our stand-in keeps the device inside the current sandbox home.
    if (auto setRoot = reinterpret_cast<YqDeviceSetRootFn>(::dlsym(handle, "YqDeviceSetRoot"))) {
        setRoot(QFile::encodeName(platform::sandbox::homePath() + QStringLiteral("/device")).constData());
    }
    return handle;
}

// Null when the library cannot be loaded or does not export the name; callers treat both the same.
template <class Fn>
Fn function(const QString& library, const char* name) {
    void* handle = load(library);
    if (!handle) return nullptr;
    return reinterpret_cast<Fn>(::dlsym(handle, name));
}

template <class Fn>
Fn installationFunction(const char* name) {
    return function<Fn>(installationLibraryPath(), name);
}

template <class Fn>
Fn homeScreenFunction(const char* name) {
    return function<Fn>(homeScreenLibraryPath(), name);
}

// Takes ownership of a buffer the service allocated for the caller to release with free; the bytes
// are copied before it is freed. A null pointer gives an empty array.
QByteArray take(YqServiceBytes bytes) {
    if (!bytes.data) return {};
    QByteArray out(reinterpret_cast<const char*>(bytes.data), static_cast<qsizetype>(bytes.length));
    std::free(bytes.data);
    return out;
}

// The installation reports its progress; the client does not show it.
void ignoreStatus(const unsigned char*, size_t, void*) {}

}  // namespace

QString installationLibraryPath() {
    const QString env = qEnvironmentVariable("YOQUEL_INSTALLATION_LIBRARY");
    return env.isEmpty() ? QStringLiteral(YOQUEL_INSTALLATION_LIBRARY_DEFAULT) : env;
}

QString homeScreenLibraryPath() {
    const QString env = qEnvironmentVariable("YOQUEL_HOMESCREEN_LIBRARY");
    // Without its own variable the home-screen calls use the installation library, so one library
    // can serve both.
    return env.isEmpty() ? installationLibraryPath() : env;
}

namespace installation {

// Returns null for a value outside the enum, which a cast service return code can produce.
const char* toString(Result result) {
    switch (result) {
        case Result::Ok:
            return "Ok";
        case Result::ErrorArgument:
            return "ErrorArgument";
        case Result::ErrorPackage:
            return "ErrorPackage";
        case Result::ErrorInfoPlist:
            return "ErrorInfoPlist";
        case Result::ErrorNotInstalled:
            return "ErrorNotInstalled";
        case Result::ErrorIo:
            return "ErrorIo";
        case Result::ErrorInjected:
            return "ErrorInjected";
    }
    return nullptr;
}

// An out-of-range code prints as, say, "unknown(42)" instead of writing a null pointer.
std::ostream& operator<<(std::ostream& os, Result result) {
    if (const char* name = toString(result)) return os << name;
    return os << "unknown(" << static_cast<int>(result) << ')';
}

// The encoded path and options buffers live until fn returns, which covers the pointers passed in.
std::optional<Result> install(const QString& packagePath, const QVariantMap& options) {
    const auto fn = installationFunction<YqMobileInstallationInstallFn>("MobileInstallationInstall");
    if (!fn) return std::nullopt;
    const QByteArray path = QFile::encodeName(packagePath);
    const QByteArray opts = platform::plist::toBinary(options);
    // The package path is the callback's context too, as the platform's own callers pass it.
    return static_cast<Result>(fn(path.constData(), reinterpret_cast<const unsigned char*>(opts.constData()),
                                  static_cast<size_t>(opts.size()), ignoreStatus,
                                  const_cast<char*>(path.constData())));
}

// No status callback or context is passed here.
std::optional<Result> uninstall(const QString& bundleId, const QVariantMap& options) {
    const auto fn = installationFunction<YqMobileInstallationUninstallFn>("MobileInstallationUninstall");
    if (!fn) return std::nullopt;
    const QByteArray id = bundleId.toUtf8();
    const QByteArray opts = platform::plist::toBinary(options);
    return static_cast<Result>(fn(id.constData(), reinterpret_cast<const unsigned char*>(opts.constData()),
                                  static_cast<size_t>(opts.size()), nullptr, nullptr));
}

std::optional<Result> archive(const QString& bundleId, const QVariantMap& options) {
    const auto fn = installationFunction<YqMobileInstallationArchiveFn>("MobileInstallationArchive");
    if (!fn) return std::nullopt;
    const QByteArray id = bundleId.toUtf8();
    const QByteArray opts = platform::plist::toBinary(options);
    return static_cast<Result>(fn(id.constData(), reinterpret_cast<const unsigned char*>(opts.constData()),
                                  static_cast<size_t>(opts.size())));
}

// Returns false when the function is missing or its answer is empty; otherwise whatever
// forEachArrayItem returns. Entries that are not maps or lack a string CFBundleIdentifier are
// skipped without failing the lookup.
bool lookupEach(const QVariantMap& options, const std::function<void(const QVariantMap& info)>& info) {
    const auto fn = installationFunction<YqMobileInstallationLookupFn>("MobileInstallationLookup");
    if (!fn) return false;
    const QByteArray opts = platform::plist::toBinary(options);
    const QByteArray answer = take(fn(reinterpret_cast<const unsigned char*>(opts.constData()),
                                      static_cast<size_t>(opts.size()), nullptr));
    if (answer.isEmpty()) return false;
    const QString idKey = QStringLiteral("CFBundleIdentifier");
    return platform::plist::forEachArrayItem(answer, [&](const QVariant& entry) {
        if (entry.typeId() != QMetaType::QVariantMap) return;
        // The type was checked just above, so this reads the map in place instead of copying it
        // out with toMap.
        const QVariantMap& map = *static_cast<const QVariantMap*>(entry.constData());
        const auto id = map.constFind(idKey);
        if (id != map.constEnd() && id->typeId() == QMetaType::QString) info(map);
    });
}

std::optional<QVariantMap> lookup(const QVariantMap& options) {
    QVariantMap byBundle;
    const QString idKey = QStringLiteral("CFBundleIdentifier");
    // A duplicate identifier keeps its first entry. For answers a, c, b, c: a and c are appended,
    // b takes a normal insert, and the second c is dropped because c is not less than the last key
    // and is already present.
    const bool answered = lookupEach(options, [&](const QVariantMap& info) {
        const QString bundle = info.value(idKey).toString();
        // The service answers in identifier order: each entry goes at the end without a search.
        if (byBundle.isEmpty() || (byBundle.lastKey() < bundle)) {
            byBundle.insert(byBundle.cend(), bundle, info);
        } else if (!byBundle.contains(bundle)) {
            byBundle.insert(bundle, info);
        }
    });
    if (!answered) return std::nullopt;
    return byBundle;
}

}  // namespace installation

namespace homescreen {

QString copyLocalizedApplicationName(const QString& bundleId) {
    const auto fn = homeScreenFunction<YqSBSCopyLocalizedApplicationNameFn>(
        "SBSCopyLocalizedApplicationNameForDisplayIdentifier");
    if (!fn) return {};
    const QByteArray id = bundleId.toUtf8();
    YqServiceBytes bytes = fn(id.constData());
    // A null answer returns an empty name, the same as a missing function.
    if (!bytes.data) return {};
    return QString::fromUtf8(take(bytes));
}

QByteArray copyIconImagePNGData(const QString& bundleId) {
    const auto fn =
        homeScreenFunction<YqSBSCopyIconImagePNGDataFn>("SBSCopyIconImagePNGDataForDisplayIdentifier");
    if (!fn) return {};
    const QByteArray id = bundleId.toUtf8();
    return take(fn(id.constData()));
}

}  // namespace homescreen

namespace standin_control {

// Only YqStandinReset is probed; the other controls check their own symbol and do nothing when it
// is absent.
bool available() {
    return installationFunction<YqStandinResetFn>("YqStandinReset") != nullptr;
}

void setFailure(const char* function, int code) {
    if (const auto fn = installationFunction<YqStandinSetFailureFn>("YqStandinSetFailure"))
        fn(function, code);
}

void hold(const char* function, bool held) {
    if (const auto fn = installationFunction<YqStandinHoldFn>("YqStandinHold")) fn(function, held ? 1 : 0);
}

long callCount(const char* function) {
    const auto fn = installationFunction<YqStandinCallCountFn>("YqStandinCallCount");
    // Zero when the function is missing, which cannot be told apart from no calls.
    return fn ? fn(function) : 0;
}

void reset() {
    if (const auto fn = installationFunction<YqStandinResetFn>("YqStandinReset")) fn();
}

}  // namespace standin_control

}  // namespace platform::services

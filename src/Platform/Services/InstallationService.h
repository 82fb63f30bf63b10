#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <iosfwd>
#include <optional>

// The client's door to the phone's installation and home-screen services. Both are shared libraries
// loaded at run time from a configured path and reached by function name (InstallationServiceAbi.h); a
// library or function that cannot be found makes the call answer absent. Any thread.
namespace platform::services {

// YOQUEL_INSTALLATION_LIBRARY, else the stand-in built with the client. Read at each call.
QString installationLibraryPath();
// YOQUEL_HOMESCREEN_LIBRARY, else the installation library (the stand-in serves both).
QString homeScreenLibraryPath();

namespace installation {

// The service's answer (YqInstallationResult). Another service may answer codes not named here; they are
// kept as they came and count as failures.
enum class Result : int {
    Ok = 0,
    ErrorArgument = 1,
    ErrorPackage = 2,
    ErrorInfoPlist = 3,
    ErrorNotInstalled = 4,
    ErrorIo = 5,
    ErrorInjected = 6,
};

// The enumerator's name; null for a code none names.
const char* toString(Result result);
std::ostream& operator<<(std::ostream& os, Result result);

// The service's result; absent when the library or the function is missing.
std::optional<Result> install(const QString& packagePath, const QVariantMap& options);
std::optional<Result> uninstall(const QString& bundleId, const QVariantMap& options);
std::optional<Result> archive(const QString& bundleId, const QVariantMap& options);
// Bundle identifier -> information dictionary; absent when the library or function is missing or the
// service gave no answer.
std::optional<QVariantMap> lookup(const QVariantMap& options);
// The same apps one information dictionary at a time, in the service's order (by identifier), each
// with a text "CFBundleIdentifier", without keeping the whole answer; false when lookup would answer
// absent (info may have been called by then).
bool lookupEach(const QVariantMap& options, const std::function<void(const QVariantMap& info)>& info);

}  // namespace installation

namespace homescreen {

// The home screen's name of the app; null when there is none (or no service).
QString copyLocalizedApplicationName(const QString& bundleId);
// The home screen's icon as PNG bytes; empty when there is none (or no service).
QByteArray copyIconImagePNGData(const QString& bundleId);

}  // namespace homescreen

// Test controls of the stand-in services (no effect, 0 or false with another service). Function keys:
// "install", "uninstall", "lookup", "scan" (a lookup of every app), "archive", "name", "icon".
namespace standin_control {

bool available();
// A non-zero code makes later calls of the function fail; 0 clears it.
void setFailure(const char* function, int code);
// While held, calls of the function wait on entry (they are counted first).
void hold(const char* function, bool held);
long callCount(const char* function);
void reset();

}  // namespace standin_control

}  // namespace platform::services

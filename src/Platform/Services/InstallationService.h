#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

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

// The service's result (0 for success); absent when the library or the function is missing.
std::optional<int> install(const QString& packagePath, const QVariantMap& options);
std::optional<int> uninstall(const QString& bundleId, const QVariantMap& options);
std::optional<int> archive(const QString& bundleId, const QVariantMap& options);
// Bundle identifier -> information dictionary; absent when the library or function is missing or the
// service gave no answer.
std::optional<QVariantMap> lookup(const QVariantMap& options);

}  // namespace installation

namespace homescreen {

// The home screen's name of the app; null when there is none (or no service).
QString copyLocalizedApplicationName(const QString& bundleId);
// The home screen's icon as PNG bytes; empty when there is none (or no service).
QByteArray copyIconImagePNGData(const QString& bundleId);

}  // namespace homescreen

// Test controls of the stand-in services (no effect, 0 or false with another service). Function keys:
// "install", "uninstall", "lookup", "archive", "name", "icon".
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

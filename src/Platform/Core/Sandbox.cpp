/*
 * Resolves the application's home folder and the paths below it: an explicit home set by
 * setHomePath comes first, then YOQUEL_HOME, then a default under the user's home. The explicit
 * home sits behind a mutex so any thread can read it; setHomePath creates the folders, then bumps
 * a generation counter that services compare to notice the move.
 */
#include "Platform/Core/Sandbox.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <mutex>

namespace platform::sandbox {

namespace {

std::mutex& homeMutex() {
    static std::mutex m;
    return m;
}

QString& explicitHome() {
    static QString home;
    return home;
}

std::atomic<quint64> homeGeneration{0};

// Calls homePath each time, so every derived path follows a later setHomePath.
QString below(const char* sub) { return homePath() + QLatin1Char('/') + QLatin1String(sub); }

}  // namespace

QString homePath() {
    {
        std::lock_guard<std::mutex> lock(homeMutex());
        // A null string means no explicit home; setHomePath with an empty path stores one, so
        // lookups fall back to the environment.
        if (!explicitHome().isNull()) return explicitHome();
    }
    const QString env = qEnvironmentVariable("YOQUEL_HOME");
    if (!env.isEmpty()) return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/.local/share/yoquel");
}

QString documentsPath() { return below("Documents"); }
QString libraryPath() { return below("Library"); }
QString cachesPath() { return below("Library/Caches"); }
QString preferencesPath() { return below("Library/Preferences"); }
QString tmpPath() { return below("tmp"); }
QString keychainPath() { return below("Keychain/keychain.plist"); }

quint64 generation() { return homeGeneration.load(); }

void setHomePath(const QString& path) {
    {
        std::lock_guard<std::mutex> lock(homeMutex());
        explicitHome() = path.isEmpty() ? QString() : QDir::cleanPath(QDir(path).absolutePath());
    }
    ensureFolders();
    // Raised only after the folders exist, so a service that sees the new count finds them in
    // place.
    ++homeGeneration;
}

void ensureFolders() {
    const QString home = homePath();
    QDir dir;
    for (const char* sub : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
        dir.mkpath(home + QLatin1Char('/') + QLatin1String(sub));
    // The keychain's folder is for the owner only.
    const QString keychainDir = home + QStringLiteral("/Keychain");
    dir.mkpath(keychainDir);
    QFile::setPermissions(keychainDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace platform::sandbox

#pragma once

#include <QString>
#include <QtGlobal>

namespace platform::sandbox {

// The application's home: YOQUEL_HOME, else ~/.local/share/yoquel. It holds Documents/, Library/Caches/,
// Library/Preferences/ and tmp/; the keychain file lives outside those, in Keychain/.
QString homePath();
QString documentsPath();
QString libraryPath();
QString cachesPath();
QString preferencesPath();
QString tmpPath();
QString keychainPath();   // the keychain file itself

// Points the sandbox at another home (tests) and creates its folders. Services that cache paths or open
// files below the home must re-read them after this.
void setHomePath(const QString& path);
void ensureFolders();

// Counts setHomePath() calls, so services that keep files open below the home know when to re-open.
quint64 generation();

}  // namespace platform::sandbox

#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// The platform's user-defaults store: a QSettings file under Library/Preferences of the current sandbox.
class UserDefaults {
public:
    static QVariant objectForKey(const QString& key);
    static void setObject(const QString& key, const QVariant& value);
    static bool boolForKey(const QString& key);
    static void setBool(const QString& key, bool value);
    static QString stringForKey(const QString& key);
    static void removeObjectForKey(const QString& key);
    static void synchronize();
};

}  // namespace platform

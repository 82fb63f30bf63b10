/*
 * Keeps key-value settings in a property-list file for each sandbox, read and written through a
 * QSettings custom format that is registered once. One process-wide Store holds the QSettings
 * behind a recursive mutex. settings() reopens the file whenever the sandbox generation changes,
 * first syncing the old one. Each public method locks the mutex before touching settings(), and
 * each write syncs at once. The typed getters convert whatever type was stored instead of failing.
 */
#include "Platform/Core/UserDefaults.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QSettings>
#include <QThread>

#include <memory>
#include <mutex>

#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/Values.h"

namespace platform {

namespace {

// The store is a property list, like the platform's, so values keep their types across restarts.
bool readPlist(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray data = device.readAll();
    // An empty file reads as an empty store, not as an error; a root that is not a dictionary
    // fails the read.
    if (data.isEmpty()) return true;
    const std::optional<QVariant> root = plist::fromData(data);
    if (!root || root->typeId() != QMetaType::QVariantMap) return false;
    map = root->toMap();
    return true;
}

bool writePlist(QIODevice& device, const QSettings::SettingsMap& map) {
    const QByteArray xml = plist::toXml(QVariant(map));
    // Fails when the map has no property-list form or the device accepts fewer bytes than the XML
    // holds.
    return !xml.isEmpty() && device.write(xml) == xml.size();
}

struct Store {
    std::recursive_mutex mutex;
    std::unique_ptr<QSettings> settings;
    // The sandbox generation the open settings belong to; a mismatch in settings() triggers a
    // reopen.
    quint64 generation = 0;
};

Store& store() {
    static Store s;
    return s;
}

QSettings::Format plistFormat() {
    // Function-local static, so the format is registered once, on first use, even when several
    // threads call in.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("plist"), readPlist, writePlist, Qt::CaseSensitive);
    return format;
}

// The settings of the current sandbox; re-opened when the sandbox moves to another home.
// Call with the store's mutex held.
QSettings& settings() {
    Store& s = store();
    const quint64 generation = sandbox::generation();
    if (!s.settings || s.generation != generation) {
        // Pending writes are flushed to the old sandbox's file before the object is replaced.
        if (s.settings) s.settings->sync();
        const QString path =
            sandbox::preferencesPath() + QLatin1Char('/') + build::bundleIdentifier() + QStringLiteral(".plist");
        s.settings = std::make_unique<QSettings>(path, plistFormat());
        // QSettings batches writes through events of its thread; keep it on the main thread.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            if (QThread::currentThread() != app->thread()) s.settings->moveToThread(app->thread());
        }
        s.generation = generation;
    }
    return *s.settings;
}

// A value counts as storable exactly when plist can serialize it to non-empty XML.
bool hasPropertyListForm(const QVariant& value) { return !plist::toXml(value).isEmpty(); }

}  // namespace

QVariant UserDefaults::objectForKey(const QString& key) {
    std::lock_guard<std::recursive_mutex> lock(store().mutex);
    return settings().value(key);
}

void UserDefaults::setObject(const QString& key, const QVariant& value) {
    if (key.isEmpty()) return;
    // An invalid QVariant removes the key instead of storing it.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    if (!hasPropertyListForm(value)) {
        qWarning("UserDefaults: value for \"%s\" is not a property list; not stored", qUtf8Printable(key));
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(store().mutex);
    QSettings& s = settings();
    s.setValue(key, value);
    s.sync();
}

bool UserDefaults::boolForKey(const QString& key) {
    const QVariant v = objectForKey(key);
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::QString:
            // Strings go through values::boolValue, so "yes" and "12" read true and "0" or "no"
            // read false.
            return values::boolValue(v.toString());
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            return v.toDouble() != 0.0;
        default:
            return false;
    }
}

void UserDefaults::setBool(const QString& key, bool value) { setObject(key, QVariant(value)); }

QString UserDefaults::stringForKey(const QString& key) {
    const QVariant v = objectForKey(key);
    switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString();
        case QMetaType::Bool:
            // The same "1"/"0" spelling that values::describe uses for JSON booleans.
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Int:
        case QMetaType::LongLong:
            return QString::number(v.toLongLong());
        case QMetaType::Double:
            return values::describe(QJsonValue(v.toDouble()));
        default:
            return QString();
    }
}

void UserDefaults::removeObjectForKey(const QString& key) {
    if (key.isEmpty()) return;
    std::lock_guard<std::recursive_mutex> lock(store().mutex);
    QSettings& s = settings();
    s.remove(key);
    s.sync();
}

void UserDefaults::synchronize() {
    std::lock_guard<std::recursive_mutex> lock(store().mutex);
    settings().sync();
}

}  // namespace platform

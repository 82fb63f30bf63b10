#include "Platform/Core/Keychain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <mutex>

#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"

namespace platform {

namespace {

// Item keys as the platform's keychain names its attributes.
const QString kService = QStringLiteral("svce");
const QString kAccount = QStringLiteral("acct");
const QString kData = QStringLiteral("v_Data");

std::mutex& keychainMutex() {
    static std::mutex m;
    return m;
}

// The file is an array of items; a missing or unreadable file holds none.
QVariantList loadItems(const QString& path) {
    const std::optional<QVariant> root = plist::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantList) return {};
    return root->toList();
}

bool saveItems(const QString& path, const QVariantList& items) {
    const QByteArray xml = plist::toXml(QVariant(items));
    if (xml.isEmpty()) return false;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) return false;
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return files::writeAtomically(path, xml, 0600);
}

bool matches(const QVariant& item, const QString& service, const QString& account) {
    const QVariantMap map = item.toMap();
    return map.value(kService).toString() == service && map.value(kAccount).toString() == account;
}

}  // namespace

std::optional<QString> Keychain::password(const QString& service, const QString& account) {
    std::lock_guard<std::mutex> lock(keychainMutex());
    const QVariantList items = loadItems(sandbox::keychainPath());
    for (const QVariant& item : items) {
        if (matches(item, service, account)) return QString::fromUtf8(item.toMap().value(kData).toByteArray());
    }
    return std::nullopt;
}

bool Keychain::setPassword(const QString& service, const QString& account, const QString& password) {
    std::lock_guard<std::mutex> lock(keychainMutex());
    const QString path = sandbox::keychainPath();
    QVariantList items = loadItems(path);
    items.removeIf([&](const QVariant& item) { return matches(item, service, account); });
    QVariantMap item;
    item.insert(kService, service.isNull() ? QStringLiteral("") : service);
    item.insert(kAccount, account.isNull() ? QStringLiteral("") : account);
    item.insert(kData, password.toUtf8());
    items.append(item);
    return saveItems(path, items);
}

bool Keychain::remove(const QString& service, const QString& account) {
    std::lock_guard<std::mutex> lock(keychainMutex());
    const QString path = sandbox::keychainPath();
    QVariantList items = loadItems(path);
    const qsizetype removed = items.removeIf([&](const QVariant& item) { return matches(item, service, account); });
    if (removed == 0) return false;
    return saveItems(path, items);
}

}  // namespace platform

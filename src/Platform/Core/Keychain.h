#pragma once

#include <QString>

#include <optional>

namespace platform {

// Stand-in for the generic-password keychain: one file (mode 0600, outside the sandbox's documents and
// caches) holding service/account/password triples, replaced atomically on every change. Thread-safe.
class Keychain {
public:
    static std::optional<QString> password(const QString& service, const QString& account);
    // Removes an existing item of that service and account, then stores the new one.
    static bool setPassword(const QString& service, const QString& account, const QString& password);
    static bool remove(const QString& service, const QString& account);
};

}  // namespace platform

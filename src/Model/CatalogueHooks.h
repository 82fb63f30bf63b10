#pragma once

#include <QString>

#include <functional>

// The few questions the records ask of the favourites and settings service, which sits in a layer above
// them. That layer installs the hooks at start-up; an unset hook answers false or does nothing.
struct CatalogueHooks {
    // Whether the attention topic with this ID is followed locally.
    std::function<bool(const QString& id)> isAttentioned;
    // Whether the album with this ID is among the locally kept albums.
    std::function<bool(const QString& id)> isAlbumKeeped;
    // Stores a value in the key/value settings store.
    std::function<void(const QString& value, const QString& key)> updateSettingValue;
};

// The process-wide hooks.
CatalogueHooks& catalogueHooks();

namespace catalogue_hooks {
// Call sites go through these so an unset hook behaves as documented.
bool isAttentioned(const QString& id);
bool isAlbumKeeped(const QString& id);
void updateSettingValue(const QString& value, const QString& key);
}  // namespace catalogue_hooks

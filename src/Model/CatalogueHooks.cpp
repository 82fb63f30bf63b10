/*
 * Holds the single process-wide CatalogueHooks and the wrappers that call them. An unset hook
 * answers false or does nothing.
 */
#include "Model/CatalogueHooks.h"

CatalogueHooks& catalogueHooks() {
    // A function-local static, created on first use; C++ makes that first initialisation
    // thread-safe.
    static CatalogueHooks hooks;
    return hooks;
}

namespace catalogue_hooks {

bool isAttentioned(const QString& id) {
    const auto& hook = catalogueHooks().isAttentioned;
    return hook ? hook(id) : false;
}

bool isAlbumKeeped(const QString& id) {
    const auto& hook = catalogueHooks().isAlbumKeeped;
    return hook ? hook(id) : false;
}

void updateSettingValue(const QString& value, const QString& key) {
    const auto& hook = catalogueHooks().updateSettingValue;
    if (hook) hook(value, key);
}

}  // namespace catalogue_hooks

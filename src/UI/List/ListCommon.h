#pragma once

#include "UI/Widgets/ListController.h"

// Texts and numbers every catalogue list shares.
namespace list_common {

inline constexpr const char* kNoNetworkToast = list_texts::kNoNetworkToast;
inline constexpr int kNoNetworkToastMs = list_texts::kNoNetworkToastMs;
inline constexpr const char* kLoadingMessage = list_texts::kLoadingMessage;
// The dark surface the catalogue rows and sections sit on: their light texts need it over the light
// application background.
inline constexpr const char* kRowBackground = "27302F";

}  // namespace list_common

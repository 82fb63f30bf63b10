#pragma once

// Texts and numbers every catalogue list shares.
namespace list_common {

inline constexpr const char* kNoNetworkToast = "当前没有可用的网络";
inline constexpr int kNoNetworkToastMs = 3000;
inline constexpr const char* kLoadingMessage = "加载中....";
// The dark surface the catalogue rows and sections sit on: their light texts need it over the light
// application background.
inline constexpr const char* kRowBackground = "27302F";

}  // namespace list_common

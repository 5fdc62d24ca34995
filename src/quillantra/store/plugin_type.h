// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

namespace quillantra {

// Where a plugin comes from: with the host application, or added by the user.
enum class PluginType { builtIn, userInstalled };

// Whether the screen may offer to remove the plugin: only a user-installed one.
[[nodiscard]] constexpr bool isDeletable(PluginType type) {
  return type == PluginType::userInstalled;
}

// "builtIn" or "userInstalled".
[[nodiscard]] constexpr std::string_view rawValue(PluginType type) {
  return type == PluginType::builtIn ? "builtIn" : "userInstalled";
}

}  // namespace quillantra

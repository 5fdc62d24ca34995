// SPDX-License-Identifier: MIT
#pragma once

#include "quillantra/checksum/checksum.h"
#include "quillantra/export.h"
#include "quillantra/plugin/plugin_identifier.h"

namespace quillantra {

// The lasting record of one enabled plugin: which plugin, and its folder's checksum when the
// user enabled it. The host keeps these between runs; JSON text form in installed_plugin_json.h.
class QUILLANTRA_EXPORT InstalledPlugin {
 public:
  // The record that plugin `id` was enabled when its folder had `checksum`.
  InstalledPlugin(PluginIdentifier id, Checksum checksum)
      : id_(std::move(id)), checksum_(std::move(checksum)) {}

  // The enabled plugin's identifier.
  [[nodiscard]] const PluginIdentifier& id() const { return id_; }
  // The plugin folder's checksum when it was enabled.
  [[nodiscard]] const Checksum& checksum() const { return checksum_; }

  bool operator==(const InstalledPlugin&) const = default;

 private:
  PluginIdentifier id_;
  Checksum checksum_;
};

}  // namespace quillantra

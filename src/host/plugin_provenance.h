// SPDX-License-Identifier: MIT
#pragma once

// Where installed plugins came from: who signed each and what its content digest was, kept in
// one file of the user plugin folder, beside the plugins and outside their folders (so that it
// never changes a plugin's fingerprint): FOLDER/.quillantra-provenance.json,
//
//   {"ID": {"signer": "trusted" | "unknownKey" | "notSigned", "name": NAME, "key": FINGERPRINT,
//           "contentDigest": HEX, "fingerprint": HEX}, ...}
//
// "fingerprint" is the installed folder's, so that a plugin changed since, or another one put
// in its place by hand, is not taken for the one that was signed.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/host/package_error.h"
#include "quillantra/host/plugin_package.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/store/plugin_type.h"

namespace quillantra {

// Where one installed plugin came from.
struct PluginProvenance {
  PackageSigner signer;       // who signed the package it was installed from
  std::string contentDigest;  // the content digest of the package's files
  std::string fingerprint;    // the installed folder's fingerprint, right after the install

  bool operator==(const PluginProvenance&) const = default;
};

// The provenance file of a user plugin folder.
[[nodiscard]] QUILLANTRA_EXPORT std::string provenanceFilePath(const std::string& userFolder);

// Records the plugin's provenance in the folder's file, keeping the other plugins' entries.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<void, PackageError> recordProvenance(
    const std::string& userFolder, const std::string& pluginName,
    const PluginProvenance& provenance);

// The provenance of the plugins of some user folders, read once for a screen or a listing.
class QUILLANTRA_EXPORT ProvenanceBook {
 public:
  ProvenanceBook() = default;
  // The files of the folders; a missing or unreadable file counts as empty (its plugins then
  // show as not signed). Later folders win for a name seen before, as in the store.
  [[nodiscard]] static ProvenanceBook read(const std::vector<std::string>& userFolders);

  // The entry of the plugin when it is the plugin that was installed (equal fingerprint).
  [[nodiscard]] std::optional<PluginProvenance> of(const Plugin& plugin) const;

  // The screen's line: nothing for a built-in plugin; "Signed by NAME", "Signed by an unknown
  // key (FINGERPRINT)" or "Not signed", localised, for a user-installed one.
  [[nodiscard]] std::optional<std::string> lineFor(const Plugin& plugin, PluginType type) const;

 private:
  std::map<std::string, PluginProvenance> entries_;
};

}  // namespace quillantra

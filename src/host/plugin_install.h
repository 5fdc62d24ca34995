// SPDX-License-Identifier: MIT
#pragma once

// Installing a plugin from a package or a folder into a user plugin folder, safely: every
// refusal comes before anything is written; the files are unpacked into a temporary folder
// beside the target with their modification times, checked to load and to have the content
// digest of the package, and only then renamed into place. A plugin of the same name is
// replaced only when asked, the old folder moved into the trash folder ".trash" beside it.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/host/package_error.h"
#include "quillantra/host/plugin_package.h"
#include "quillantra/host/signing_key.h"

namespace quillantra {

// Where a plugin is installed, and what is asked of it.
struct InstallOptions {
  std::string userFolder;  // the user plugin folder that receives the plugin
  // A package naming a plugin of these folders is refused.
  std::vector<std::string> builtInFolders;
  TrustedKeys trusted;   // the keys whose signatures name their signer
  bool replace = false;  // whether a plugin of the same name is replaced rather than refused
};

// What an install did.
struct QUILLANTRA_EXPORT InstallResult {
  std::string name;           // the plugin's name
  std::string folder;         // where it now is
  PackageSigner signer;       // who signed the package; not signed for a folder
  std::string contentDigest;  // the content digest of the installed files
  // Whether the installed folder's fingerprint is the author's; not when the file system
  // could not keep the modification times (a coarser clock).
  bool fingerprintKept = false;
  // Where the plugin it replaced went.
  std::optional<std::string> replacedInto;
  // A problem after the plugin was in place: its provenance could not be recorded.
  std::optional<std::string> warning;

  // What the tool prints: the plugin and its folder, the signer, the content digest, and
  // whether the fingerprint is the author's.
  [[nodiscard]] std::vector<std::string> lines() const;
};

// The name of the plugin that the package file or plugin folder at `source` holds, read and
// checked as installPlugin reads it (a package's signature is checked, against no trusted key),
// so that a host can ask about a plugin of the same name before anything is written.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<std::string, PackageError> pluginNameToInstall(
    const std::string& source);

// Installs the package file, or the plugin folder, at `source` (see above).
[[nodiscard]] QUILLANTRA_EXPORT std::expected<InstallResult, PackageError> installPlugin(
    const std::string& source, const InstallOptions& options);

}  // namespace quillantra

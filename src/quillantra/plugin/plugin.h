// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <string>

#include "quillantra/checksum/checksum.h"
#include "quillantra/export.h"
#include "quillantra/manifest/manifest.h"
#include "quillantra/pathutils/path.h"
#include "quillantra/plugin/javascript.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/plugin/plugin_load_error.h"

namespace quillantra {

// A loaded plugin folder: its decoded manifest, its script and the fingerprint the folder had
// when it was loaded. An immutable value; the only way to make one is load().
class QUILLANTRA_EXPORT Plugin {
 public:
  // Loads the plugin in `folder`, step by step, each only when the previous one succeeded:
  // the folder's fingerprint (first, so that a folder that cannot be fingerprinted is read no
  // further), the bytes of manifest.json, the manifest decoded from them, and main.js as
  // UTF-8 text (a leading byte order mark is dropped). Fails with the first step's error.
  [[nodiscard]] static std::expected<Plugin, PluginLoadError> load(const Folder& folder);

  // "manifest.json" and "main.js", built once.
  [[nodiscard]] static const Basename& manifestBasename();
  // The base name of the script file, "main.js".
  [[nodiscard]] static const Basename& mainJSBasename();

  // The plugin's decoded manifest.json.
  [[nodiscard]] const Manifest& manifest() const { return manifest_; }
  // The plugin's main.js.
  [[nodiscard]] const JavaScript& javaScript() const { return javaScript_; }
  // The fingerprint of the plugin folder when it was loaded.
  [[nodiscard]] const Checksum& checksum() const { return checksum_; }
  // The identity: the manifest's name, unchanged. The folder's name and place play no part.
  [[nodiscard]] PluginIdentifier id() const { return PluginIdentifier(manifest_.name()); }
  // The manifest's name.
  [[nodiscard]] const std::string& name() const { return manifest_.name(); }

  bool operator==(const Plugin&) const = default;

 private:
  Plugin(Manifest manifest, JavaScript javaScript, Checksum checksum)
      : manifest_(std::move(manifest)),
        javaScript_(std::move(javaScript)),
        checksum_(std::move(checksum)) {}

  Manifest manifest_;
  JavaScript javaScript_;
  Checksum checksum_;
};

}  // namespace quillantra

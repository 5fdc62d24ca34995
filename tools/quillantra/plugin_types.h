// SPDX-License-Identifier: MIT
#pragma once

// The declaration file an editor checks a plugin's main.js against: the globals `input`,
// `output` and `utils` typed after the plugin's manifest, so that what the manifest does not
// declare is an error where the script uses it.

#include <string>

#include "quillantra/manifest/manifest.h"

namespace quillantra::tool {

// The TypeScript declarations for a plugin with this manifest. `folderName` is named in the
// file's head, as the folder that the file belongs to.
[[nodiscard]] std::string pluginTypes(const Manifest& manifest, const std::string& folderName);

// Where the declaration file of the plugin folder `folder` goes: beside the folder, named
// after it ("plugins/word-count" gives "plugins/word-count.d.ts"). Never inside it, where it
// would be part of the plugin's fingerprint.
[[nodiscard]] std::string typesPathFor(const std::string& folder);

// The folder's own name, without a trailing slash.
[[nodiscard]] std::string folderNameOf(const std::string& folder);

}  // namespace quillantra::tool

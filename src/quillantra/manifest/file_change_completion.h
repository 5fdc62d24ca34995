// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include "quillantra/export.h"

namespace quillantra {

// What the host does once it has written a file that a script asked for.
enum class FileChangeCompletion { notify, showFile, showFileInNewTab, showFileInNewWindow };

// Used when a manifest names no completion.
inline constexpr FileChangeCompletion defaultFileChangeCompletion = FileChangeCompletion::showFile;

// The manifest's text for `completion`, e.g. "showFileInNewTab".
[[nodiscard]] QUILLANTRA_EXPORT std::string_view rawValue(FileChangeCompletion completion);
// Exactly one of the raw texts ("notify", "showFile", ...), case-sensitive; else no value.
[[nodiscard]] QUILLANTRA_EXPORT std::optional<FileChangeCompletion>
fileChangeCompletionFromRawValue(std::string_view raw);

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "quillantra/host/package_error.h"

namespace quillantra {

// Replaces the file at path with text at once: written to a temporary file beside it, synced,
// renamed over it, the folder synced. A kill at any moment leaves the old or the new content.
[[nodiscard]] std::expected<void, PackageError> replaceFileAtomically(const std::string& path,
                                                                      std::string_view text);

// Writes all of text to fd, going on after interrupted writes; false (errno set) on failure.
[[nodiscard]] bool writeWhole(int fd, std::string_view text);

// The folder part of a path ("." for a bare name).
[[nodiscard]] std::string folderOfPath(const std::string& path);

}  // namespace quillantra

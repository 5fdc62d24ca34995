// SPDX-License-Identifier: MIT
#pragma once

// Fingerprints of a plugin folder and of one file, as loading a plugin takes them: what a host
// records when a plugin is enabled, and what a tool shows an author.
//
//   auto checksum = fingerprintFolder(Folder::atPath("/plugins/word-count/"));
//   if (!checksum) log(describe(checksum.error()));

#include <expected>

#include "quillantra/checksum/checksum.h"
#include "quillantra/checksum/checksum_error.h"
#include "quillantra/export.h"
#include "quillantra/pathutils/file_url.h"
#include "quillantra/pathutils/folder.h"
#include "quillantra/pathutils/url.h"

namespace quillantra {

// The fingerprint of a plugin folder: every entry below it by relative path, content and
// modification time, so that any change of content, time or name changes it. Fails on the
// first entry that cannot be fingerprinted: a symbolic link, a sub-folder, anything that is not
// a regular file, a file that vanished meanwhile.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<Checksum, ChecksumFailure> fingerprintFolder(
    const Folder& folder);

// The fingerprint of one file, as the folder's fingerprint records it for that entry (its
// modification time and content). A symbolic link is refused, not followed.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<Checksum, ChecksumFailure> fingerprintFile(
    const FileURL& file);

// The same for a file given by URL (it may lie in a sub-folder of a FileURL's folder).
[[nodiscard]] QUILLANTRA_EXPORT std::expected<Checksum, ChecksumFailure> fingerprintFile(
    const Url& file);

}  // namespace quillantra

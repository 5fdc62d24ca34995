// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/checksum/checksum.h"
#include "quillantra/checksum/checksum_error.h"
#include "quillantra/checksum/fingerprint.h"
#include "quillantra/files/internal/file_manager.h"
#include "quillantra/pathutils/path.h"

namespace quillantra {

// fingerprint.h's functions, reading the folder's listing and attributes through
// `fileManager`.
//
// The fingerprint of a plugin folder: every entry below it by relative path, content and
// modification time. A line "path,file checksum" per entry, sorted by path as Unicode text,
// joined by line feeds and digested. Any change of content, time or name changes it. Fails on
// the first entry that cannot be fingerprinted: a symbolic link, a sub-folder (its content
// cannot be read), anything that is not a regular file, a file that vanished meanwhile.
[[nodiscard]] std::expected<Checksum, ChecksumFailure> fingerprintFolder(
    const Folder& folder, const FileManager& fileManager);

// A folder's fingerprint and the content of some of its files, read in the same pass.
struct FolderFingerprint {
  Checksum checksum;
  // One per requested path, in the order asked for: the bytes that went into the checksum, or
  // no value when the listing held no entry of exactly that path.
  std::vector<std::optional<std::string>> contents;
};

// fingerprintFolder, keeping the content of the entries at `keptPaths` (relative paths as the
// listing gives them, e.g. "manifest.json"). Reading them here rather than afresh afterwards
// saves reading them twice, and the contents are exactly what the checksum covers.
[[nodiscard]] std::expected<FolderFingerprint, ChecksumFailure> fingerprintFolderKeeping(
    const Folder& folder, const std::vector<std::string>& keptPaths,
    const FileManager& fileManager = defaultFileManager());

// One entry of a folder held in memory: its path as a listing gives it, its content and its
// modification time (seconds since 1970).
struct FingerprintEntry {
  std::string path;
  std::string_view content;
  double modificationDate = 0;
};

// The fingerprint of a folder held in memory: what fingerprintFolder gives for a folder that
// holds exactly these entries. Fails on content too large to be fingerprinted or a path that
// is not valid UTF-8.
[[nodiscard]] std::expected<Checksum, ChecksumFailure> fingerprintEntries(
    const std::vector<FingerprintEntry>& entries);

// The fingerprint of one file, as the folder fingerprint records it for each entry: the
// digest of "time digest,content digest".
[[nodiscard]] std::expected<Checksum, ChecksumFailure> fingerprintFile(
    const FileURL& file, const FileManager& fileManager);

// The same for an entry given by URL (it may lie in a sub-folder of a FileURL's folder).
[[nodiscard]] std::expected<Checksum, ChecksumFailure> fingerprintFile(
    const Url& url, const FileManager& fileManager);

// A modification time as the fingerprint writes it: the shortest decimal that reads back as
// the same double, in positional notation, with at least one digit after the point
// (1600000000 -> "1600000000.0", 1600000000.25 -> "1600000000.25", -1.5 -> "-1.5").
[[nodiscard]] std::string modificationTimeText(double secondsSince1970);

}  // namespace quillantra

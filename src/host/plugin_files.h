// SPDX-License-Identifier: MIT
#pragma once

// The files of a plugin as they are shared: read from a folder or a package, digested without
// their times (the content digest an author publishes) and with them (the folder fingerprint).

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/host/package_error.h"

namespace quillantra {

// A modification time to the nanosecond.
struct FileTime {
  std::int64_t seconds = 0;       // whole seconds since 1970
  std::uint32_t nanoseconds = 0;  // and nanoseconds past them, below 1e9

  // As the fingerprint takes it: seconds since 1970 as a double.
  [[nodiscard]] double secondsSince1970() const {
    return static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9;
  }
  bool operator==(const FileTime&) const = default;
};

// One regular file directly in a plugin folder.
struct PluginFile {
  std::string name;     // the file name, without a folder
  std::string content;  // the bytes of the file
  FileTime modified;    // its modification time

  bool operator==(const PluginFile&) const = default;
};

// The most files a plugin may hold, unpacked; a package or folder beyond it is refused.
inline constexpr std::size_t kMaxPluginFiles = 1000;
// The most bytes the files of a plugin may hold together, unpacked.
inline constexpr std::uint64_t kMaxPluginBytes = 64ull * 1024 * 1024;

// Every entry directly in the folder, hidden ones included, in the order of contentDigest.
// Refuses (unsafeEntry) a sub-folder, a link or any special file, and a name that is not valid
// UTF-8; refuses (tooLarge) more than kMaxPluginFiles files or kMaxPluginBytes bytes.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<std::vector<PluginFile>, PackageError>
readPluginFiles(const std::string& folder);

// The files sorted as the digests take them: by the Unicode scalar values of their NFC names,
// names of the same NFC form by their bytes.
QUILLANTRA_EXPORT void sortPluginFiles(std::vector<PluginFile>& files);

// The content digest: SHA-256 over, for each file in the order of sortPluginFiles, its NFC name
// in UTF-8, a NUL byte, the content's length as 8 bytes big-endian, and the content; 64
// lowercase hexadecimal digits. Times play no part, so a copy has the digest of its original.
[[nodiscard]] QUILLANTRA_EXPORT std::string contentDigest(const std::vector<PluginFile>& files);

// The digest of one file's content alone, 64 lowercase hexadecimal digits.
[[nodiscard]] QUILLANTRA_EXPORT std::string fileContentDigest(const std::string& content);

// The fingerprint that a folder holding exactly these files, with these times, has (the value
// of fingerprintFolder), computed without a folder.
[[nodiscard]] QUILLANTRA_EXPORT std::string fingerprintOf(const std::vector<PluginFile>& files);

// Whether the name may be a file's name in a plugin folder: valid UTF-8, not empty, "." or
// "..", no "/" and no NUL.
[[nodiscard]] QUILLANTRA_EXPORT bool isPlainFileName(const std::string& name);

}  // namespace quillantra

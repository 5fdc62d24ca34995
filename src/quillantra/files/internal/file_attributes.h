// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillantra {

// What the file system tells about one entry, read without following a final symbolic link.
// The fields are optional where a file system (or a test double) may not report them.
struct FileAttributes {
  enum class Type {
    regular,
    directory,
    symbolicLink,
    fifo,
    socket,
    characterDevice,
    blockDevice,
    unknown,
  };

  std::optional<Type> type;
  // Seconds since 1970-01-01 00:00:00 UTC, with the fraction the file system reports.
  std::optional<double> modificationDate;
  std::int64_t size = 0;
  std::optional<std::uint32_t> posixPermissions;
  std::optional<std::uint32_t> ownerAccountID;
  std::optional<std::uint32_t> groupOwnerAccountID;
  std::optional<std::uint64_t> systemFileNumber;
  std::optional<std::uint64_t> referenceCount;

  // Every reported attribute as name -> text ("type" -> "regular", "size" -> "12"), for error
  // payloads and messages. Built on demand: the fingerprint only needs it when it fails.
  [[nodiscard]] std::map<std::string, std::string> attributeMap() const;

  bool operator==(const FileAttributes&) const = default;
};

// "regular", "directory", "symbolicLink", "fifo", ...
[[nodiscard]] std::string_view typeName(FileAttributes::Type type);

// The entry type of a POSIX st_mode value.
[[nodiscard]] FileAttributes::Type fileTypeOfMode(unsigned mode);

}  // namespace quillantra

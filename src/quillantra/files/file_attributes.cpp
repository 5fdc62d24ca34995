// SPDX-License-Identifier: MIT
#include "quillantra/files/internal/file_attributes.h"

#include <sys/stat.h>

#include <charconv>

namespace quillantra {

// Turns file metadata into text: a mode's type bits become a FileAttributes::Type, and
// attributeMap() writes the attributes as a string map, taking the type's word from typeName().
std::string_view typeName(FileAttributes::Type type) {
  switch (type) {
    case FileAttributes::Type::regular:
      return "regular";
    case FileAttributes::Type::directory:
      return "directory";
    case FileAttributes::Type::symbolicLink:
      return "symbolicLink";
    case FileAttributes::Type::fifo:
      return "fifo";
    case FileAttributes::Type::socket:
      return "socket";
    case FileAttributes::Type::characterDevice:
      return "characterDevice";
    case FileAttributes::Type::blockDevice:
      return "blockDevice";
    case FileAttributes::Type::unknown:
      return "unknown";
  }
  // Reached only by a value that is none of the enumerators; the switch has no default, so
  // compilers can warn when a new enumerator lacks a case.
  return "unknown";
}

// The S_IS macros look only at the file type bits, so permission bits may stay in `mode`: 0100644
// gives regular. A link shows as symbolicLink only when the mode comes from lstat or the like,
// since stat follows links.
FileAttributes::Type fileTypeOfMode(unsigned mode) {
  if (S_ISREG(mode)) return FileAttributes::Type::regular;
  if (S_ISDIR(mode)) return FileAttributes::Type::directory;
  if (S_ISLNK(mode)) return FileAttributes::Type::symbolicLink;
  if (S_ISFIFO(mode)) return FileAttributes::Type::fifo;
  if (S_ISSOCK(mode)) return FileAttributes::Type::socket;
  if (S_ISCHR(mode)) return FileAttributes::Type::characterDevice;
  if (S_ISBLK(mode)) return FileAttributes::Type::blockDevice;
  return FileAttributes::Type::unknown;
}

// An attribute without a value gets no key at all, rather than an empty string; only "size" is
// always there.
std::map<std::string, std::string> FileAttributes::attributeMap() const {
  std::map<std::string, std::string> map;
  if (type) map.emplace("type", std::string(typeName(*type)));
  if (modificationDate) {
    char buffer[64];
    // to_chars ignores the locale and writes enough digits to read the same value back. It adds no
    // terminating null, so result.ptr marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *modificationDate);
    map.emplace("modificationDate", std::string(buffer, result.ptr));
  }
  map.emplace("size", std::to_string(size));
  if (posixPermissions) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *posixPermissions, 8);
    // Base 8 output has no prefix, so the leading zero is put in first: 420 gives "644" and
    // becomes "0644", while 0 becomes "00".
    std::string octal(1, '0');
    octal.append(buffer, result.ptr);
    map.emplace("posixPermissions", std::move(octal));
  }
  if (ownerAccountID) map.emplace("ownerAccountID", std::to_string(*ownerAccountID));
  if (groupOwnerAccountID) {
    map.emplace("groupOwnerAccountID", std::to_string(*groupOwnerAccountID));
  }
  if (systemFileNumber) map.emplace("systemFileNumber", std::to_string(*systemFileNumber));
  if (referenceCount) map.emplace("referenceCount", std::to_string(*referenceCount));
  return map;
}

}  // namespace quillantra

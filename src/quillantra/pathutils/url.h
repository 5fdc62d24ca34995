// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillantra/export.h"

namespace quillantra {

// A location: a file URL with a decoded path, or another URL kept as text. Only the handful
// of operations the path values need are offered. A file URL's path is absolute and
// "directory path" means it ends in "/".
class QUILLANTRA_EXPORT Url {
 public:
  // Parses "scheme:rest". File URLs ("file:///p", "file://localhost/p") have their path
  // percent-decoded; any other scheme is kept as given. No value for text without a scheme.
  [[nodiscard]] static std::optional<Url> parse(std::string_view text);

  // The file URL of an absolute path ("/tmp/x/" is a directory path, "/tmp/x" is not). A
  // relative path is taken relative to the current working directory.
  [[nodiscard]] static Url fileURL(std::string_view path);

  // Whether the scheme is "file".
  [[nodiscard]] bool isFileURL() const { return isFile_; }
  // Whether the path ends in "/".
  [[nodiscard]] bool hasDirectoryPath() const;

  // The path without a trailing "/" (except for the root itself, "/").
  [[nodiscard]] std::string path() const;
  // "file://" followed by the percent-encoded path, trailing "/" kept; other URLs as parsed.
  [[nodiscard]] std::string absoluteString() const;

  // The last path component ("/" for the root), its extension (without the dot; empty when
  // the name has none), and the name without that extension.
  [[nodiscard]] std::string lastPathComponent() const;
  // The last component's extension, without the dot; empty when it has none.
  [[nodiscard]] std::string pathExtension() const;

  // The URL without its last path component, as a directory path.
  [[nodiscard]] Url deletingLastPathComponent() const;
  // The URL with `component` appended as its last path component.
  [[nodiscard]] Url appendingPathComponent(std::string_view component) const;
  // Appends "." and the extension to the last component; an empty extension changes nothing.
  [[nodiscard]] Url appendingPathExtension(std::string_view extension) const;

  bool operator==(const Url& other) const { return absoluteString() == other.absoluteString(); }

 private:
  Url(bool isFile, std::string text) : isFile_(isFile), text_(std::move(text)) {}

  bool isFile_;
  std::string text_;  // the decoded path of a file URL; the whole text of any other URL
};

// The extension of a file name as a file system reports it: the text after the last dot,
// unless that dot starts the name or ends it ("archive.tar.gz" -> "gz", ".profile" -> "").
[[nodiscard]] QUILLANTRA_EXPORT std::string pathExtensionOf(std::string_view name);
// The file name without its extension and the dot before it.
[[nodiscard]] QUILLANTRA_EXPORT std::string deletingPathExtension(std::string_view name);

}  // namespace quillantra

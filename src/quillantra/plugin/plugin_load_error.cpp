// SPDX-License-Identifier: MIT
#include "quillantra/plugin/plugin_load_error.h"

#include "quillantra/base/internal/overloaded.h"
#include "quillantra/plugin/plugin.h"

namespace quillantra {
namespace {

// A path inside the folder by its relative path; anything else (the folder itself included)
// by its full path.
std::string shownPath(const Folder& folder, const std::string& path) {
  std::string prefix = folder.path();
  // The slash ends the match at a component boundary: for the folder "/p/a", the file "/p/ab/x" is
  // not taken as inside it, while "/p/a/main.js" loses 5 characters and becomes "main.js".
  if (!prefix.ends_with('/')) prefix += '/';
  if (path.size() > prefix.size() && path.starts_with(prefix)) return path.substr(prefix.size());
  return path;
}

// An error without a path shows its message alone, with no stray colon in front.
std::string located(const Folder& folder, const std::string& path, const std::string& message) {
  if (path.empty()) return message;
  return shownPath(folder, path) + ": " + message;
}

}  // namespace

// ChecksumFailure is itself a variant, so it needs a second visit inside the first. Both visits
// must handle each alternative, so a new kind of error does not compile until it has a branch
// here.
std::string PluginLoadError::describe() const {
  return std::visit(
      Overloaded{
          [&](const ChecksumFailure& failure) {
            return std::visit(Overloaded{
                                  [&](const ChecksumError& error) {
                                    return located(folder_, error.path().value_or(""),
                                                   error.message());
                                  },
                                  [&](const FileError& error) {
                                    return located(folder_, error.path, error.message());
                                  },
                              },
                              failure);
          },
          [&](const FileError& error) { return located(folder_, error.path, error.message()); },
          [&](const ManifestError& error) {
            // This branch takes no path from the error, so the file name is supplied here.
            return Plugin::manifestBasename().string() + ": " + error.describe();
          },
      },
      cause_);
}

}  // namespace quillantra

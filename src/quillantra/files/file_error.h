// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/export.h"

namespace quillantra {

// A failed file-system operation: what was attempted, on which path, and why (the errno of
// the failing call, or a reason of our own where no call failed).
struct QUILLANTRA_EXPORT FileError {
  // The step of reading that failed.
  enum class Operation {
    listFolder,      // the recursive listing of a folder
    readAttributes,  // the attributes of one entry
    readFile,        // the whole content of a file
  };

  // The step that failed.
  Operation operation;
  // The path of the file or folder it failed on.
  std::string path;
  int errorNumber = 0;  // 0 when `reason` says what went wrong
  std::string reason;   // e.g. "not a regular file (FIFO)"; empty when errorNumber is set

  // What went wrong without the path: "cannot read file: No such file or directory".
  [[nodiscard]] std::string message() const;
  // "main.js: cannot read file: No such file or directory".
  [[nodiscard]] std::string describe() const;

  bool operator==(const FileError&) const = default;
};

// "cannot list folder", "cannot read attributes", "cannot read file".
[[nodiscard]] QUILLANTRA_EXPORT const char* operationText(FileError::Operation operation);

// The system's text for an errno value, safe to call from several threads.
[[nodiscard]] QUILLANTRA_EXPORT std::string errorNumberText(int errorNumber);

}  // namespace quillantra

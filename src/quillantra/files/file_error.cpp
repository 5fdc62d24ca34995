// SPDX-License-Identifier: MIT
#include "quillantra/files/file_error.h"

#include <string.h>

namespace quillantra {
namespace {

// strerror_r comes in two flavours: the GNU one returns the text, the POSIX one fills the
// buffer and returns a status. Overloads pick whichever this C library declares.
[[maybe_unused]] const char* strerrorResult(const char* text, const char*) { return text; }
[[maybe_unused]] const char* strerrorResult(int status, const char* buffer) {
  return status == 0 ? buffer : nullptr;
}

}  // namespace

const char* operationText(FileError::Operation operation) {
  switch (operation) {
    case FileError::Operation::listFolder:
      return "cannot list folder";
    case FileError::Operation::readAttributes:
      return "cannot read attributes";
    case FileError::Operation::readFile:
      return "cannot read file";
  }
  return "file operation failed";
}

std::string errorNumberText(int errorNumber) {
  char buffer[256] = {};
  const char* text = strerrorResult(strerror_r(errorNumber, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return "error " + std::to_string(errorNumber);
  return text;
}

std::string FileError::message() const {
  std::string out = operationText(operation);
  out += ": ";
  if (!reason.empty()) {
    out += reason;
  } else {
    out += errorNumberText(errorNumber);
  }
  return out;
}

std::string FileError::describe() const {
  if (path.empty()) return message();
  return path + ": " + message();
}

}  // namespace quillantra

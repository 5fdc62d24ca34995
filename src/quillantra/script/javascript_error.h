// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/export.h"

namespace quillantra {

// Why a script run failed: the string form of the exception that ended the script, or a
// fixed text saying why the run could not complete.
struct QUILLANTRA_EXPORT JavaScriptError {
  // The script's exception as text, or why the run failed.
  std::string message;

  // "JavaScript error: " + message.
  [[nodiscard]] std::string describe() const { return "JavaScript error: " + message; }

  bool operator==(const JavaScriptError&) const = default;
};

}  // namespace quillantra

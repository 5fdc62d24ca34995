// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/export.h"

namespace quillantra {

// The full source text of a plugin's script (UTF-8).
struct QUILLANTRA_EXPORT JavaScript {
  // The whole script text, UTF-8.
  std::string code;
  bool operator==(const JavaScript&) const = default;
};

}  // namespace quillantra

#pragma once

#include <string>

#include "quillantra/export.h"

namespace quillantra {

// The full source text of a plugin's script (UTF-8).
struct QUILLANTRA_EXPORT JavaScript {
  std::string code;
  bool operator==(const JavaScript&) const = default;
};

}  // namespace quillantra

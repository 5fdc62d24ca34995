#pragma once

#include <string>

namespace quillantra {

// The full source text of a plugin's script (UTF-8).
struct JavaScript {
  std::string code;
  bool operator==(const JavaScript&) const = default;
};

}  // namespace quillantra

#pragma once

#include <string>

#include "quillantra/export.h"

namespace quillantra {

// One note handed to a script, as the host built it (texts in UTF-8).
struct QUILLANTRA_EXPORT Note {
  std::string path;
  std::string filename;
  std::string content;
  bool operator==(const Note&) const = default;
};

}  // namespace quillantra

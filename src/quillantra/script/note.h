// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/export.h"

namespace quillantra {

// One note handed to a script, as the host built it (texts in UTF-8).
struct QUILLANTRA_EXPORT Note {
  // The note file's full path.
  std::string path;
  // The note file's name.
  std::string filename;
  // The note's text.
  std::string content;
  bool operator==(const Note&) const = default;
};

}  // namespace quillantra

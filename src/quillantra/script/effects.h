// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "quillantra/export.h"
#include "quillantra/script/file_effect.h"
#include "quillantra/script/text_effect.h"

namespace quillantra {

// Everything one run asks the host to do, in order. A run yields at most one text effect
// and at most one file effect.
struct QUILLANTRA_EXPORT Effects {
  // The texts to insert, in the order the script asked for them.
  std::vector<TextEffect> textEffects;
  // The files to create or change, in the order the script asked for them.
  std::vector<FileEffect> fileEffects;
  bool operator==(const Effects&) const = default;
};

}  // namespace quillantra

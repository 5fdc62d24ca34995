// SPDX-License-Identifier: MIT
#pragma once

#include "quillantra/export.h"
#include "quillantra/script/text_mutation.h"

namespace quillantra {

// One change of the host's text that a run asks for.
struct QUILLANTRA_EXPORT TextEffect {
  // The text to insert.
  TextMutation mutation;
  bool operator==(const TextEffect&) const = default;
};

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#pragma once

#include "quillantra/script/internal/js_string.h"

namespace quillantra {

// The script-visible names, made once per process: engine strings are immutable and may be
// shared by every context and thread, and making them once keeps the per-note work of
// building input objects to the values themselves.
struct PropertyNames {
  JSString input, output, utils;
  JSString notes, text, all, selected;
  JSString path, filename, content;
};

[[nodiscard]] const PropertyNames& propertyNames();

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/property_names.h"

namespace quillantra {

// Builds the names once, on the first call, and returns the same set from then on; the
// initializers are positional, so their order must match PropertyNames.
const PropertyNames& propertyNames() {
  static const PropertyNames names{
      JSString::fromUtf8("input"),    JSString::fromUtf8("output"), JSString::fromUtf8("utils"),
      JSString::fromUtf8("notes"),    JSString::fromUtf8("text"),   JSString::fromUtf8("all"),
      JSString::fromUtf8("selected"), JSString::fromUtf8("path"),   JSString::fromUtf8("filename"),
      JSString::fromUtf8("content"),
  };
  return names;
}

}  // namespace quillantra

// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the version reader: a version or an error value, never a crash; a
// version read back from its own text form is the same version.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillantra/version/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto version = quillantra::Version::fromString(text);
  if (!version) return 0;
  if (version->major() < 0 || version->minor() < 0 || version->patch() < 0) std::abort();
  const auto again = quillantra::Version::fromString(version->string());
  if (!again || *again != *version) std::abort();
  return 0;
}

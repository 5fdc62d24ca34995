// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the manifest reader: whatever they are, it must return a manifest
// or an error value, and an error must describe itself on one line. Whatever document the
// direct JSON parser reads, nlohmann's own parser must read the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillantra/decoding/json_text.h"
#include "quillantra/manifest/manifest_decoding.h"
#include "quillantra/text/unicode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto manifest = quillantra::decodeManifest(bytes);
  if (!manifest) {
    const std::string line = manifest.error().describe();
    if (line.find('\n') != std::string::npos) std::abort();
  }
  // The direct parser takes only text that is valid UTF-8, as parseJson checks first.
  if (!quillantra::isValidUtf8(bytes)) return 0;
  if (const auto tree = quillantra::JsonTree::parseWellFormed(bytes, quillantra::kMaxJsonDepth)) {
    const auto json = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || json.dump() != tree->toJson().dump()) std::abort();
  }
  return 0;
}

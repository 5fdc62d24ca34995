// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the manifest reader: whatever they are, it must return a manifest
// or an error value, and an error must describe itself on one line. Whatever text our JSON
// parser reads, nlohmann's parser must read the same, and what nlohmann's reads ours must read
// too (but for what ours refuses on purpose: NUL bytes after the value, nesting past the limit;
// and what it reads on purpose, numbers beyond a double's range).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillantra/decoding/internal/json_text.h"
#include "quillantra/manifest/internal/manifest_decoding.h"
#include "support/json_tree_as_json.h"

namespace {

bool holdsInfinity(const quillantra::JsonTree& tree) {
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const auto& node = tree.node(i);
    if (node.type == quillantra::JsonTree::Type::floating && std::isinf(node.floating)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto manifest = quillantra::decodeManifest(bytes);
  if (!manifest) {
    const std::string line = manifest.error().describe();
    if (line.find('\n') != std::string::npos) std::abort();
  }
  const auto tree = quillantra::parseJsonTree(bytes);
  const auto json = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (tree) {
    // nlohmann's parser refuses numbers beyond a double's range, which ours reads.
    if (!holdsInfinity(*tree) &&
        (json.is_discarded() || json.dump() != quillantra::jsonTreeAsJson(*tree).dump())) {
      std::abort();
    }
  } else if (!json.is_discarded() && bytes.find('\0') == std::string_view::npos &&
             tree.error().debugDescription.find("nest deeper") == std::string::npos) {
    std::abort();
  }
  return 0;
}

// Feeds arbitrary bytes to the manifest reader: whatever they are, it must return a manifest
// or an error value, and an error must describe itself on one line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillantra/manifest/manifest_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto manifest = quillantra::decodeManifest(bytes);
  if (!manifest) {
    const std::string line = manifest.error().describe();
    if (line.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}

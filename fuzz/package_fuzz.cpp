// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the plugin package reader and, when it reads them, to the
// verifier: a package or an error value of one line, never a crash, a hang or a read past the
// limits; every file read keeps to the rules an installed plugin relies on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "quillantra/host/plugin_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto package = quillantra::readPluginPackage(bytes);
  if (!package) {
    if (package.error().describe().find('\n') != std::string::npos) std::abort();
    return 0;
  }
  std::uint64_t total = 0;
  if (package->files.size() > quillantra::kMaxPluginFiles) std::abort();
  for (const auto& file : package->files) {
    if (!quillantra::isPlainFileName(file.name)) std::abort();
    total += file.content.size();
  }
  if (total > quillantra::kMaxPluginBytes) std::abort();
  const auto signer = quillantra::verifyPluginPackage(*package, quillantra::TrustedKeys());
  if (!signer && signer.error().describe().find('\n') != std::string::npos) std::abort();
  return 0;
}

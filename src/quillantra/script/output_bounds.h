// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

namespace quillantra {

// Bounds on what a run hands back, so that a host never has to hold, print or apply an
// output of any size a script cares to make. Each bound is off when absent.
struct OutputBounds {
  // Most bytes (UTF-8) that one text effect's text or one file effect's content may hold. A
  // run that writes more fails with "the plugin's output exceeds the bound of N MiB".
  std::optional<std::uint64_t> effectBytes;
  // Most bytes of an error message kept. A longer one is cut at a character boundary and
  // ends with "… (cut at N KiB)".
  std::optional<std::uint64_t> errorMessageBytes;

  // 64 MiB for each effect, 64 KiB of an error message: what isolated runs and the
  // command-line tool use.
  [[nodiscard]] static OutputBounds standard() {
    return {std::uint64_t{64} << 20, std::uint64_t{64} << 10};
  }
  bool operator==(const OutputBounds&) const = default;
};

}  // namespace quillantra

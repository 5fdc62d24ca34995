// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/output_bounding.h"

namespace quillantra {

// Holds a run's result to the host's bounds. A result with an effect over the limit becomes an
// error, while a failure keeps its place and has its message and stack shortened. bounded chooses
// the path, and the error it makes for oversized effects is returned as it is, without passing
// through cutMessage.
std::string sizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024;
  // Zero divides evenly by both units, so it is kept out here and reads "0 bytes"; 1536 is no
  // whole number of KiB and reads "1536 bytes".
  if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes != 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string cutMessage(std::string message, std::uint64_t bytes) {
  if (message.size() <= bytes) return message;
  // The check above leaves end below the size, so message[end] is a byte of the text. With "é" (C3
  // A9) and a bound of 1, end falls on A9 and moves back to 0.
  std::size_t end = static_cast<std::size_t>(bytes);
  // Back to the start of the character the cut would split (continuation bytes are 10xxxxxx).
  while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
  message.resize(end);
  // The bound counts the bytes kept; this note comes on top of it.
  message += "\u2026 (cut at " + sizeText(bytes) + ")";
  return message;
}

JavaScriptError outputBoundError(std::uint64_t effectBytes) {
  return {"the plugin's output exceeds the bound of " + sizeText(effectBytes)};
}

// Each effect is measured alone, not their sum, and a size equal to the bound passes.
bool withinEffectBound(const Effects& effects, std::uint64_t effectBytes) {
  for (const TextEffect& effect : effects.textEffects) {
    if (effect.mutation.text().size() > effectBytes) return false;
  }
  for (const FileEffect& effect : effects.fileEffects) {
    if (effect.mutation.content().size() > effectBytes) return false;
  }
  return true;
}

std::expected<Effects, JavaScriptError> bounded(std::expected<Effects, JavaScriptError> result,
                                                const OutputBounds& bounds) {
  if (result) {
    if (bounds.effectBytes && !withinEffectBound(*result, *bounds.effectBytes)) {
      return std::unexpected(outputBoundError(*bounds.effectBytes));
    }
    return result;
  }
  if (bounds.errorMessageBytes) {
    // The place stays; the texts are cut.
    JavaScriptError error = std::move(result).error();
    error.message = cutMessage(std::move(error.message), *bounds.errorMessageBytes);
    if (error.stack) error.stack = cutMessage(std::move(*error.stack), *bounds.errorMessageBytes);
    return std::unexpected(std::move(error));
  }
  return result;
}

}  // namespace quillantra

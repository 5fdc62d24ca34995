// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/result_check.h"

#include "quillantra/script/internal/output_bounding.h"
#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {
namespace {

std::expected<void, std::string> checkText(const std::string& text, std::uint64_t bound,
                                           const std::string& what) {
  if (text.size() > bound) return std::unexpected(what + " beyond the output bound");
  if (!isValidUtf8(text)) return std::unexpected(what + " that is not valid UTF-8");
  return {};
}

}  // namespace

std::expected<void, std::string> checkResult(const channel::Result& result,
                                             const Manifest::Output& declared,
                                             const IsolationLimits& limits) {
  if (!result.value) {
    // A cut message is at most the bound and the note that it was cut.
    const std::uint64_t longest =
        limits.errorMessageBytes +
        std::string_view("\u2026 (cut at " + sizeText(limits.errorMessageBytes) + ")").size();
    return checkText(result.value.error().message, longest, "an error message");
  }
  const Effects& effects = *result.value;
  if (!effects.textEffects.empty() && !declared.text()) {
    return std::unexpected("a text effect the manifest does not declare");
  }
  if (effects.textEffects.size() > 1) return std::unexpected("more than one text effect");
  for (const TextEffect& effect : effects.textEffects) {
    if (auto checked = checkText(effect.mutation.text(), limits.effectBytes, "an insertion");
        !checked) {
      return checked;
    }
  }
  if (effects.fileEffects.size() > 1) return std::unexpected("more than one file effect");
  for (const FileEffect& effect : effects.fileEffects) {
    const auto* change = std::get_if<FileMutation::Change>(&effect.mutation.value());
    const auto* declaredChange =
        declared.file() ? std::get_if<Manifest::Output::Change>(&*declared.file()) : nullptr;
    if (!declared.file()) return std::unexpected("a file effect the manifest does not declare");
    if (change && !declaredChange)
      return std::unexpected("a file change where a new file is declared");
    if (!change && declaredChange)
      return std::unexpected("a new file where a file change is declared");
    // The very name the host declared, byte for byte: no other note the name might stand for.
    if (change && change->filename.string() != declaredChange->filename.string()) {
      return std::unexpected("a change of a file other than the declared one");
    }
    if (effect.completion != declared.fileChangeCompletion()) {
      return std::unexpected("a completion other than the declared one");
    }
    if (auto checked = checkText(effect.mutation.content(), limits.effectBytes, "file content");
        !checked) {
      return checked;
    }
  }
  return {};
}

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/result_check.h"

#include "quillantra/script/internal/output_bounding.h"
#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {
namespace {

// Checks a runner's result against what the host asked for and the manifest declares, before it is
// used. checkResult looks at the diagnostics first, then at either the error message or the
// effects, and stops at the first breach, whose description becomes the error. checkText is the
// shared test for texts: size first, so that an oversized text is refused without being scanned,
// then UTF-8.
std::expected<void, std::string> checkText(const std::string& text, std::uint64_t bound,
                                           const std::string& what) {
  if (text.size() > bound) return std::unexpected(what + " beyond the output bound");
  if (!isValidUtf8(text)) return std::unexpected(what + " that is not valid UTF-8");
  return {};
}

// What an in-process run's recorder would have kept: each line within its bound, the
// console's text (a line break counted per line) within the run's bound, and its warnings.
std::expected<void, std::string> checkDiagnostics(const RunDiagnostics& diagnostics) {
  std::uint64_t consoleBytes = 0;
  for (const ConsoleLine& line : diagnostics.console) {
    if (auto checked = checkText(line.text, RunDiagnostics::kConsoleLineBytes, "a console line");
        !checked) {
      return checked;
    }
    // An empty line still counts one byte, so endless empty lines reach the run's bound too: three
    // lines of 0, 4 and 5 bytes count 12.
    consoleBytes += line.text.size() + 1;
  }
  // The allowance on top leaves room for a closing line added once the run's bound is reached.
  if (consoleBytes > RunDiagnostics::kConsoleRunBytes + channel::kClosingConsoleLineBytes) {
    return std::unexpected(std::string("console output beyond its bound"));
  }
  if (diagnostics.warnings.size() > channel::kMaxWarnings) {
    return std::unexpected(std::string("more warnings than a run gives"));
  }
  for (const std::string& warning : diagnostics.warnings) {
    if (auto checked = checkText(warning, channel::kMaxWarningBytes, "a warning"); !checked) {
      return checked;
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> checkResult(const channel::Result& result,
                                             const Manifest::Output& declared,
                                             const IsolationLimits& limits, bool diagnosticsAsked) {
  // Both directions are refused: diagnostics missing though asked for, and diagnostics sent
  // unasked.
  if (result.diagnostics.has_value() != diagnosticsAsked) {
    return std::unexpected(std::string(diagnosticsAsked ? "a result without its diagnostics"
                                                        : "diagnostics that were not asked for"));
  }
  if (result.diagnostics) {
    if (auto checked = checkDiagnostics(*result.diagnostics); !checked) return checked;
  }
  if (!result.value) {
    // A cut message is at most the bound and the note that it was cut.
    const std::uint64_t longest =
        limits.errorMessageBytes +
        std::string_view("\u2026 (cut at " + sizeText(limits.errorMessageBytes) + ")").size();
    // A failed run has no effects to check, so its message is the last thing looked at.
    return checkText(result.value.error().message, longest, "an error message");
  }
  const Effects& effects = *result.value;
  // No effect at all passes, even where the manifest declares one; what is refused is an effect
  // without a declaration.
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
    // Null when the effect makes a new file instead of changing one.
    const auto* change = std::get_if<FileMutation::Change>(&effect.mutation.value());
    // Null both when no file output is declared and when a new file is; the check of
    // declared.file() just below tells the two apart.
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
    // Applies to new files and changes alike, with the same bound as a text insertion.
    if (auto checked = checkText(effect.mutation.content(), limits.effectBytes, "file content");
        !checked) {
      return checked;
    }
  }
  return {};
}

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "quillantra/export.h"
#include "quillantra/script/extracts_note_id.h"

// The engine's handle types, named here so that this header needs no engine header.
struct OpaqueJSContext;
struct OpaqueJSValue;

namespace quillantra {

// The script's `utils`: helpers backed by the host. Its only script-visible member is the
// method extractNoteID(text), which returns the host's answer or undefined.
class Utils {
 public:
  // The helpers over `idExtractor` (which may be null: then no identifier is ever found).
  [[nodiscard]] static std::shared_ptr<Utils> make(std::shared_ptr<ExtractsNoteID> idExtractor) {
    return std::shared_ptr<Utils>(new Utils(std::move(idExtractor)));
  }

  // The host's note identifier extractor.
  [[nodiscard]] const std::shared_ptr<ExtractsNoteID>& idExtractor() const { return idExtractor_; }

  // The host's answer, unchanged; no value without an extractor. Whatever the extractor
  // throws propagates.
  [[nodiscard]] std::optional<std::string> extractNoteID(const std::string& text) const {
    if (!idExtractor_) return std::nullopt;
    return idExtractor_->extractNoteID(text);
  }

  // \cond INTERNAL
  // A new script object over `utils`; null when the engine makes none. Not exported.
  [[nodiscard]] static OpaqueJSValue* jsObject(const OpaqueJSContext* context,
                                               std::shared_ptr<Utils> utils);
  // \endcond

 private:
  explicit Utils(std::shared_ptr<ExtractsNoteID> idExtractor)
      : idExtractor_(std::move(idExtractor)) {}
  std::shared_ptr<ExtractsNoteID> idExtractor_;
};

}  // namespace quillantra

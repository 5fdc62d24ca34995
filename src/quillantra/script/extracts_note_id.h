// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "quillantra/export.h"

namespace quillantra {

// The host's rule for finding a note identifier in a text (a file name, a link). Called
// from scripts through utils.extractNoteID, on the thread of the run. An exception thrown
// from here becomes a script exception, and so a failed run.
class QUILLANTRA_EXPORT ExtractsNoteID {
 public:
  virtual ~ExtractsNoteID() = default;
  // The note identifier found in `text`, or no value.
  [[nodiscard]] virtual std::optional<std::string> extractNoteID(const std::string& text) = 0;
};

}  // namespace quillantra

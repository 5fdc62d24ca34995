// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillantra/export.h"

namespace quillantra {

// One step of the way from a document's root to a value: an object key or an array index.
using CodingKey = std::variant<std::string, std::size_t>;

// The keys leading to a value, written "output.onCompletion" or "authors[2].name"; the root
// is the empty path.
using CodingPath = std::vector<CodingKey>;
// The path written as "output.onCompletion" or "authors[2].name"; empty for the root.
[[nodiscard]] QUILLANTRA_EXPORT std::string codingPathString(const CodingPath& path);

// Why a JSON document could not be read into a value.
struct QUILLANTRA_EXPORT DecodingError {
  // The kinds of fault.
  enum class Kind {
    keyNotFound,    // a required key is missing
    valueNotFound,  // a required value is null
    typeMismatch,   // a value has the wrong JSON type
    dataCorrupted,  // not JSON at all, or a value of the right type that is not allowed
  };

  // What kind of fault it is.
  Kind kind;
  CodingPath codingPath;  // where the fault is; for keyNotFound, the missing key last
  // What was found and what was expected, for people.
  std::string debugDescription;

  // One line for people: the coding path, then what is wrong, e.g.
  // `output.onCompletion: "shwoFile" is not one of "notify", "showFile", ...`. Control
  // characters that a document put into the text are escaped, so it stays one line.
  [[nodiscard]] std::string describe() const;

  bool operator==(const DecodingError&) const = default;
};

// The name of the kind as describe() writes it, e.g. "keyNotFound".
[[nodiscard]] QUILLANTRA_EXPORT const char* kindName(DecodingError::Kind kind);

// `text` with line breaks, tabs and other control characters written as \n, \r, \t and
// \xHH (C1 controls and U+2028, U+2029 as \uXXXX), so that a message quoting a document's
// text stays on one line.
[[nodiscard]] QUILLANTRA_EXPORT std::string singleLine(std::string_view text);

}  // namespace quillantra

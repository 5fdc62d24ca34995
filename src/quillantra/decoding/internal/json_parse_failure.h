// SPDX-License-Identifier: MIT
#pragma once

// Where and why the JSON parser stopped, and the error that says so. The parser notes only
// what it was reading and where; the wording, which needs a look at the token found there, is
// worked out here, off the parser's path through well-formed text.

#include <cstddef>
#include <string>
#include <string_view>

#include "quillantra/decoding/decoding_error.h"

namespace quillantra {

struct JsonParseFailure {
  // What the parser was reading when the text stopped fitting: a value, an object's key, the
  // ':' after a key, what follows a member or an element (',' or the closing bracket), the end
  // of the document; or it met a container one level deeper than allowed.
  enum class Reading {
    value,
    objectKey,
    objectSeparator,
    objectEnd,
    arrayEnd,
    documentEnd,
    tooDeep
  };

  Reading reading = Reading::value;
  // Where the token that does not fit starts, or white space before it; for tooDeep the
  // opening bracket.
  std::size_t offset = 0;
  // Where the last string or number before the fault began (0 before any): the message
  // quotes the text read from there up to the fault.
  std::size_t lastTokenStart = 0;

  // The dataCorrupted error at the root path for this failure in `bytes`, the document the
  // parser read; `maxDepth` is the nesting it allowed.
  [[nodiscard]] DecodingError error(std::string_view bytes, std::size_t maxDepth) const;
};

// "byte 10 (line 2, column 8)": where the byte at `offset` (from 0) of `bytes` is, counted
// from 1. An offset at the end names the place just past the last byte.
[[nodiscard]] std::string jsonPosition(std::string_view bytes, std::size_t offset);

}  // namespace quillantra

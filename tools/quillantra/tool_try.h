// SPDX-License-Identifier: MIT
#pragma once

// The tool's one-line propagation of a failed std::expected, for its functions whose errors
// are passed on unchanged:
//
//   auto manifest = TOOL_TRY(newManifest(options));  // returns the error if it failed
//
// The expression is evaluated once; its value, moved out, is what TOOL_TRY gives. (The
// library's own form of this is internal to it, so the tool keeps its own.)

#include <expected>
#include <utility>

namespace quillantra::tool::detail {

template <typename T, typename E>
T propagatedValue(std::expected<T, E>&& result) {
  return std::move(*result);
}

template <typename E>
void propagatedValue(std::expected<void, E>&&) {}

}  // namespace quillantra::tool::detail

// A statement expression (GNU C++, which g++ and clang both take): the only form that can both
// return from the enclosing function and give a value. __extension__ keeps -Wpedantic quiet.
#define TOOL_TRY(...)                                                      \
  __extension__({                                                          \
    auto toolTryResult = (__VA_ARGS__);                                    \
    if (!toolTryResult) [[unlikely]] {                                     \
      return std::unexpected(std::move(toolTryResult).error());            \
    }                                                                      \
    ::quillantra::tool::detail::propagatedValue(std::move(toolTryResult)); \
  })

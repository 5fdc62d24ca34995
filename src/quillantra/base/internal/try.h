// SPDX-License-Identifier: MIT
#pragma once

// Propagation of a failed std::expected in one line, for functions that return a
// std::expected whose error type can be made from the operand's:
//
//   std::expected<Record, DecodingError> readRecord(const JsonReader& json) {
//     auto id = QUILLANTRA_TRY(json.requiredString("id"));  // returns the error if it failed
//     QUILLANTRA_TRY(check(id));                             // a std::expected<void, E> too
//     return Record{std::move(id)};
//   }
//
// The expression is evaluated once; its value, moved out, is what QUILLANTRA_TRY gives. Where
// an error is changed on its way out, the function says so by hand instead.

#include <expected>
#include <utility>

namespace quillantra::detail {

template <typename T, typename E>
T tryValue(std::expected<T, E>&& result) {
  return std::move(*result);
}

template <typename E>
void tryValue(std::expected<void, E>&&) {}

}  // namespace quillantra::detail

// A statement expression (GNU C++, which g++ and clang both take): the only form that can both
// return from the enclosing function and give a value. __extension__ keeps -Wpedantic quiet.
// Variadic, so that an expression with commas outside parentheses (a call of f<A, B>) is one.
#define QUILLANTRA_TRY(...)                                           \
  __extension__({                                                     \
    auto quillantraTryResult = (__VA_ARGS__);                         \
    if (!quillantraTryResult) [[unlikely]] {                          \
      return std::unexpected(std::move(quillantraTryResult).error()); \
    }                                                                 \
    ::quillantra::detail::tryValue(std::move(quillantraTryResult));   \
  })

// SPDX-License-Identifier: MIT
#include "quillantra/base/internal/try.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace quillantra {
namespace {

// Checks QUILLANTRA_TRY on two steps that fail with different types, Missing and Broken, inside
// both(), whose Error variant can hold either. The defaulted comparisons let the test compare
// whole results, key included.
struct Missing {
  std::string key;
  bool operator==(const Missing&) const = default;
};
struct Broken {
  bool operator==(const Broken&) const = default;
};
using Error = std::variant<Missing, Broken>;

// The unique_ptr cannot be copied, so both() compiles only if the macro moves the value out;
// `calls` shows how often the macro evaluates its operand.
std::expected<std::unique_ptr<int>, Missing> lookUp(bool found, int& calls) {
  ++calls;
  if (!found) return std::unexpected(Missing{"k"});
  return std::make_unique<int>(7);
}

std::expected<void, Broken> check(bool ok) {
  if (!ok) return std::unexpected(Broken{});
  return {};
}

// The error of either step, carried into a wider error type; the value moved out, once.
std::expected<int, Error> both(bool found, bool ok, int& calls) {
  std::unique_ptr<int> value = QUILLANTRA_TRY(lookUp(found, calls));
  QUILLANTRA_TRY(check(ok));
  return *value + 1;
}

TEST(QuillantraTry, GivesTheValueOrReturnsTheFirstError) {
  struct Case {
    bool found, ok;
    std::expected<int, Error> expected;
  };
  // When both steps would fail, Missing is expected, because the first error returns before
  // check() runs.
  const Case cases[] = {
      {true, true, 8},
      {false, true, std::unexpected(Error(Missing{"k"}))},
      {true, false, std::unexpected(Error(Broken{}))},
      {false, false, std::unexpected(Error(Missing{"k"}))},
  };
  for (const Case& c : cases) {
    int calls = 0;
    EXPECT_EQ(both(c.found, c.ok, calls), c.expected) << c.found << c.ok;
    EXPECT_EQ(calls, 1);
  }
}

}  // namespace
}  // namespace quillantra

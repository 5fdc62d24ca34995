// SPDX-License-Identifier: MIT
#include "quillantra/script/syntax_check.h"

#include <gtest/gtest.h>

namespace quillantra {
namespace {

TEST(SyntaxCheck, FindsTheEnginesSyntaxErrorsWithoutRunningAnything) {
  EXPECT_TRUE(checkSyntax(JavaScript{""}));
  // Nothing runs: the reference error and the endless loop are never reached.
  EXPECT_TRUE(checkSyntax(JavaScript{"nope(); while (true) {}"}));
  const auto error = checkSyntax(JavaScript{"let a = 1;\n\nlet x = ;\n"});
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().message, "SyntaxError: Unexpected token ';'");
  EXPECT_EQ(error.error().line, 3);
  EXPECT_EQ(error.error().place(), "main.js:3");
  // Text after a U+0000 is checked too.
  EXPECT_FALSE(checkSyntax(JavaScript{std::string("1;\0 let = = 1;", 14)}));
}

}  // namespace
}  // namespace quillantra

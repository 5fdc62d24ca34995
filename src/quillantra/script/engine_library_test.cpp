// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/engine_library.h"

#include <gtest/gtest.h>

#include <string>

namespace quillantra {
namespace {

TEST(EngineLibrary, OpensThisBuildsEngine) { EXPECT_EQ(openEngineLibrary(), std::nullopt); }

// What a library that cannot serve as the engine is refused with: the line a context's error
// then carries.
TEST(EngineLibrary, NamesWhyALibraryCannotServeAsTheEngine) {
  struct Case {
    const char* library;
    std::string expectedStart;
  } cases[] = {
      {"libquillantra-no-such-engine.so.0",
       "the JavaScript engine library libquillantra-no-such-engine.so.0 cannot be opened: "},
      // A library every process has, without a single engine function.
      {"libm.so.6", "the JavaScript engine library libm.so.6 has no JSCheckScriptSyntax"},
  };
  for (const Case& c : cases) {
    const auto failure = checkEngineLibrary(c.library);
    ASSERT_TRUE(failure) << c.library;
    EXPECT_TRUE(failure->starts_with(c.expectedStart)) << *failure;
    EXPECT_EQ(failure->find('\n'), std::string::npos) << *failure;
  }
}

}  // namespace
}  // namespace quillantra

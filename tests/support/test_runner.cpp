// SPDX-License-Identifier: MIT
// Test programs run the runner of their own build: the library never looks in a build folder,
// and a build with tests reads QUILLANTRA_TEST_RUNNER, set here before main unless the
// environment already names one.
#include <cstdlib>

namespace {

const bool testRunnerNamed = [] {
  setenv("QUILLANTRA_TEST_RUNNER", QUILLANTRA_BUILT_RUNNER, /*overwrite=*/0);
  return true;
}();

}  // namespace

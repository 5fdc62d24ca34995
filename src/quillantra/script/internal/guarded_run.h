// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <expected>
#include <new>
#include <string>

#include "quillantra/script/effects.h"
#include "quillantra/script/javascript_error.h"

namespace quillantra {

// Calls `run` and turns anything it throws into a failed run, so that no exception leaves a
// context's execute, whichever environment the context belongs to.
template <class Run>
[[nodiscard]] std::expected<Effects, JavaScriptError> guardedRun(Run&& run) noexcept {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return std::unexpected(JavaScriptError{"the run ran out of memory"});
  } catch (const std::exception& error) {
    return std::unexpected(JavaScriptError{std::string("the run failed: ") + error.what()});
  } catch (...) {
    return std::unexpected(JavaScriptError{"the run failed"});
  }
}

}  // namespace quillantra

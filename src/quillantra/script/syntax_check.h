// SPDX-License-Identifier: MIT
#pragma once

#include <expected>

#include "quillantra/export.h"
#include "quillantra/plugin/javascript.h"
#include "quillantra/script/javascript_error.h"

namespace quillantra {

// Parses the script as a run would evaluate it, without running any of it: no error, or the
// engine's SyntaxError with its place in main.js. A run of a script that passes can still
// fail, but never with a syntax error.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<void, JavaScriptError> checkSyntax(
    const JavaScript& javaScript);

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include "quillantra/script/javascript_error.h"

namespace quillantra {

// Longest stack text kept, in bytes; a longer one is cut after its last whole frame.
inline constexpr std::size_t kMaxStackBytes = std::size_t{16} << 10;

// Adds to `error` the line, column and stack that the engine gave the thrown value, when it
// is an object that has them (an error raised by the engine or made by `new Error`).
// Reading them may run script code (a getter), as the string conversion of the value did.
void addErrorPlace(JSContextRef context, JSValueRef thrown, JavaScriptError& error);

}  // namespace quillantra

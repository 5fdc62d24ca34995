// SPDX-License-Identifier: MIT
#pragma once

// Holding a run's result to its OutputBounds: shared by contexts in process, the runner and
// the host's check of what a runner sends.

#include <cstdint>
#include <expected>
#include <string>

#include "quillantra/script/effects.h"
#include "quillantra/script/javascript_error.h"
#include "quillantra/script/output_bounds.h"

namespace quillantra {

// `bytes` for people: "64 MiB", "64 KiB", or "1000 bytes" when it is no whole number of either.
[[nodiscard]] std::string sizeText(std::uint64_t bytes);

// `message`, or its first `bytes` bytes (never half a character) followed by
// "… (cut at N KiB)" when it is longer.
[[nodiscard]] std::string cutMessage(std::string message, std::uint64_t bytes);

// The error of an effect text or content over `effectBytes`.
[[nodiscard]] JavaScriptError outputBoundError(std::uint64_t effectBytes);

// Whether every text of `effects` is within `effectBytes`.
[[nodiscard]] bool withinEffectBound(const Effects& effects, std::uint64_t effectBytes);

// A run's result held to `bounds`: an effect past its bound turns the run into a failure, an
// error's message (and stack) past its bound is cut; its place stays.
[[nodiscard]] std::expected<Effects, JavaScriptError> bounded(
    std::expected<Effects, JavaScriptError> result, const OutputBounds& bounds);

}  // namespace quillantra

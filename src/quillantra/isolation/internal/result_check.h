// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <string>

#include "quillantra/isolation/internal/channel_messages.h"
#include "quillantra/isolation/isolation_limits.h"
#include "quillantra/manifest/manifest.h"

namespace quillantra {

// Whether a runner's result is one that a run of this output declaration within these limits
// can give: only the declared kinds of effect, at most one of each, the declared change file
// and the declared completion, every text valid UTF-8 and within its bound, and console
// output and warnings exactly when they were asked for, within their bounds. A runner whose
// engine a plugin has taken over may send anything; what fails here never becomes an effect.
// The error says what was wrong, never quoting the runner's bytes.
[[nodiscard]] std::expected<void, std::string> checkResult(const channel::Result& result,
                                                           const Manifest::Output& declared,
                                                           const IsolationLimits& limits,
                                                           bool diagnosticsAsked);

}  // namespace quillantra

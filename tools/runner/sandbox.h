// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "quillantra/isolation/channel_messages.h"

namespace quillantra::runner {

// Ties the runner to its host: it is killed when the host's starting thread ends, and it
// (and whatever it starts) can never gain privileges. Returns false when the host is
// already gone.
[[nodiscard]] bool bindToHost(pid_t host);

// What the runner was started with: its descriptors, its session, its process flags.
[[nodiscard]] channel::Ready selfReport();

// The system-call filter for a runner whose engine is up: what a run needs is allowed;
// opening files, sockets, starting programs and processes kill the runner; anything else
// fails with EPERM. Applies to every thread of the runner.
[[nodiscard]] bool installSystemCallFilter();

}  // namespace quillantra::runner

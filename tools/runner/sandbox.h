// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "quillantra/isolation/internal/channel_messages.h"

namespace quillantra::runner {

// As root, becomes user 65534 (dropping every capability with it); a runner started by
// another user stays that user. Before anything else: the parent-death signal, which a change
// of user clears, is armed after it.
void becomeUnprivileged();

// Once the engine has loaded what it needs from files: a runner started in its own
// namespaces replaces its root by an empty one; then every capability is dropped and
// Landlock denies all file access where the kernel has it. Returns the layers now in force,
// the filter aside. (The namespaces are not the runner's to enter: the engine has started a
// thread of its own before the runner's first instruction, and a process of several threads
// cannot enter a new user namespace; its host starts it in them.)
[[nodiscard]] IsolationLayers closeOff(bool inNamespaces);

// Ties the runner to its host: it is killed when the host's starting thread ends, and it
// (and whatever it starts) can never gain privileges. Returns false when the host is
// already gone.
[[nodiscard]] bool bindToHost(pid_t host);

// What the runner was started with: its descriptors, its session, its process flags.
[[nodiscard]] channel::Ready selfReport();

// The system-call filter for a runner whose engine is up: what a run needs is allowed;
// opening files, sockets, starting programs and processes kill the runner; signals,
// scheduling, priorities and process settings only on the runner's own process and with
// harmless arguments; anything else fails with EPERM. Applies to every thread of the runner.
[[nodiscard]] bool installSystemCallFilter();

}  // namespace quillantra::runner

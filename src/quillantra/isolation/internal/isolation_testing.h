// SPDX-License-Identifier: MIT
#pragma once

// Test helpers for isolated runs: the host's child processes and open descriptors, and
// fake runners that misbehave on their channel.

#include <sys/types.h>

#include <string>
#include <vector>

namespace quillantra::testing {

// The processes whose parent is this one, zombies included.
[[nodiscard]] std::vector<pid_t> childProcesses();
// The processes whose parent is this one once those the host let go are reaped: killed runners
// are reaped in the background, so this waits (up to 20 s) for none to be left.
[[nodiscard]] std::vector<pid_t> remainingChildProcesses();
// Waits (up to 10 s) until the process has ended: gone, or a zombie awaiting its reaping.
void waitUntilEnded(pid_t pid);
// How many descriptors this process has open.
[[nodiscard]] int openDescriptorCount();

// A runner program in `folder` that plays the stand-in runner's `scenario`
// (tools/runner/stand_in_runner.cpp), for RunnerOptions::runnerPath.
[[nodiscard]] std::string standInRunner(const std::string& folder, const std::string& scenario);

}  // namespace quillantra::testing

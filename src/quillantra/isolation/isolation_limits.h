// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quillantra {

// The bounds of an isolated run.
struct IsolationLimits {
  // CPU time of each evaluation and promise job, as Environment bounds it. None when absent.
  std::optional<std::chrono::duration<double>> cpuTime;
  // Wall-clock time of each run, however the script spends it (endless promise jobs,
  // waiting). No limit when zero, negative or not finite.
  std::chrono::duration<double> wallClock = std::chrono::seconds(10);
  // The runner process's resident size. No limit when zero.
  std::uint64_t memoryMegabytes = 1024;
};

// How runners are found and kept.
struct RunnerOptions {
  // The runner program; by default the library's own (findRunner).
  std::optional<std::string> runnerPath;
  // Runners kept started and waiting. Two, so that one is ready while the other, replacing
  // a runner that was stopped or retired, starts its engine.
  std::size_t warmRunners = 2;
  // Contexts one runner serves before it is replaced (a long-lived engine heap fragments).
  int contextsPerRunner = 1000;
};

}  // namespace quillantra

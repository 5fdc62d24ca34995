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
  // The runner process's resident size. No limit when zero; a limit beyond what the
  // machine's addresses can hold is no limit either.
  std::uint64_t memoryMegabytes = 1024;
  // Most bytes (UTF-8) of one effect's text or content: a run that writes more fails with
  // "the plugin's output exceeds the bound of N MiB". Always in force: the host never takes
  // more from a runner than what it asked for may need.
  std::uint64_t effectBytes = std::uint64_t{64} << 20;
  // Most bytes of an error message kept; a longer one is cut with "… (cut at N KiB)".
  std::uint64_t errorMessageBytes = std::uint64_t{64} << 10;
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

// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "quillantra/isolation/internal/runner_process.h"

namespace quillantra {

// Runners started ahead and reused: a context takes one for its life and gives it back,
// and the runner then serves the next context with a fresh engine context. A runner that
// was stopped (a limit, a crash, garbage on its channel) or that served its number of
// contexts is replaced.
class RunnerPool {
 public:
  // Starts the warm runners and waits for the first one's report: fails when that runner
  // speaks another protocol version (a runner of another build). Any other failure of a warm
  // runner is left to the first context, which then starts one of its own.
  [[nodiscard]] static std::expected<std::shared_ptr<RunnerPool>, RunnerFailure> make(
      RunnerProcess::Settings settings, std::size_t warmRunners, int contextsPerRunner);
  RunnerPool(const RunnerPool&) = delete;
  RunnerPool& operator=(const RunnerPool&) = delete;

  // Starts a runner without waiting for its report, unless one is idle already: its engine
  // starts while the caller gathers a context's input, rather than after.
  void startOneAhead();
  // A started runner whose report has arrived.
  [[nodiscard]] std::expected<std::unique_ptr<RunnerProcess>, RunnerFailure> acquire();
  // Takes a runner back; keeps it when it is healthy, has contexts left to serve and holds
  // no more than a quarter of its memory limit.
  void release(std::unique_ptr<RunnerProcess> runner);

  [[nodiscard]] const RunnerProcess::Settings& settings() const { return settings_; }
  // The sandbox's layers, as the latest runner to report said; none before the first report.
  [[nodiscard]] std::optional<IsolationLayers> layers() const;

 private:
  RunnerPool(RunnerProcess::Settings settings, std::size_t warmRunners, int contextsPerRunner);
  void topUp();
  void noteLayers(const channel::Ready& report);

  RunnerProcess::Settings settings_;
  std::size_t warmRunners_;
  int contextsPerRunner_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<RunnerProcess>> idle_;
  std::optional<IsolationLayers> layers_;
};

}  // namespace quillantra

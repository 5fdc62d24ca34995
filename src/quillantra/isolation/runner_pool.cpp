// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/runner_pool.h"

#include "quillantra/base/internal/try.h"

namespace quillantra {
namespace {

// How long a runner may take to start its engine and report.
constexpr auto kStartTime = std::chrono::seconds(20);

}  // namespace

std::expected<std::shared_ptr<RunnerPool>, RunnerFailure> RunnerPool::make(
    RunnerProcess::Settings settings, std::size_t warmRunners, int contextsPerRunner) {
  auto pool = std::shared_ptr<RunnerPool>(
      new RunnerPool(std::move(settings), warmRunners, contextsPerRunner));
  pool->topUp();
  RunnerProcess* first = nullptr;
  {
    std::lock_guard lock(pool->mutex_);
    if (!pool->idle_.empty()) first = pool->idle_.front().get();
  }
  if (first) {
    // Only make and the pool's own calls touch the idle runners until make returns.
    const auto ready = first->ready(RunnerProcess::Clock::now() + kStartTime);
    if (!ready && ready.error().kind == RunnerFailure::Kind::otherProtocol) {
      return std::unexpected(ready.error());
    }
    if (ready) pool->noteLayers(*ready);
  }
  return pool;
}

void RunnerPool::noteLayers(const channel::Ready& report) {
  std::lock_guard lock(mutex_);
  layers_ = report.layers;
}

std::optional<IsolationLayers> RunnerPool::layers() const {
  std::lock_guard lock(mutex_);
  return layers_;
}

RunnerPool::RunnerPool(RunnerProcess::Settings settings, std::size_t warmRunners,
                       int contextsPerRunner)
    : settings_(std::move(settings)),
      warmRunners_(warmRunners),
      contextsPerRunner_(contextsPerRunner) {}

void RunnerPool::topUp() {
  // Started without waiting for their reports: the engines start while the host goes on.
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (idle_.size() >= warmRunners_) return;
    }
    auto runner = RunnerProcess::start(settings_);
    if (!runner) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(*runner));
  }
}

void RunnerPool::startOneAhead() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) return;
  }
  // A runner that cannot be started now is left to acquire, which says why.
  auto runner = RunnerProcess::start(settings_);
  if (!runner) return;
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(*runner));
}

std::expected<std::unique_ptr<RunnerProcess>, RunnerFailure> RunnerPool::acquire() {
  // Idle runners may have died while they waited (killed from outside); those are dropped
  // and the next is tried, then a new one.
  for (;;) {
    std::unique_ptr<RunnerProcess> runner;
    {
      std::lock_guard lock(mutex_);
      // The longest waiting first: a runner just started to replace a retired one is
      // still starting its engine.
      if (!idle_.empty()) {
        runner = std::move(idle_.front());
        idle_.erase(idle_.begin());
      }
    }
    const bool pooled = runner != nullptr;
    if (!runner) {
      runner = QUILLANTRA_TRY(RunnerProcess::start(settings_));
    }
    auto ready = runner->ready(RunnerProcess::Clock::now() + kStartTime);
    // A pooled runner killed while it waited is found here, not by the caller's first send
    // (which a dying process may still accept).
    if (ready && runner->healthy() && (!pooled || runner->idleAndAlive())) {
      noteLayers(*ready);
      return runner;
    }
    if (pooled) {
      runner->stop();
      continue;
    }
    if (!ready && ready.error().kind == RunnerFailure::Kind::otherProtocol) {
      return std::unexpected(ready.error());
    }
    return std::unexpected(RunnerFailure{RunnerFailure::Kind::cannotStart,
                                         ready ? "stopped" : ready.error().describe()});
  }
}

void RunnerPool::release(std::unique_ptr<RunnerProcess> runner) {
  if (!runner) return;
  // A runner that still holds much of its limit after a context (its engine's heap has not
  // shrunk back) would charge one plugin's memory to the next: it is retired instead.
  const bool heldBack = runner->healthy() && runner->contextsOpened < contextsPerRunner_ &&
                        runner->residentBytes() <= settings_.memoryLimitBytes / 4;
  if (heldBack) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < warmRunners_) {
      idle_.push_back(std::move(runner));
      return;
    }
  }
  runner.reset();  // stops and reaps it
  topUp();
}

}  // namespace quillantra

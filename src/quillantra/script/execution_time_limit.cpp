// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/execution_time_limit.h"

#include <time.h>

#include <algorithm>

#include "quillantra/script/internal/engine_library.h"
#include "quillantra/script/internal/script_run_state.h"

namespace quillantra {
namespace {

// How often the watchdog looks at a run, in CPU seconds: a cancel takes effect within this
// much of the script's time. Each look costs a few microseconds.
constexpr double kWatchSeconds = 0.01;
// The shortest wait: a run just short of its limit is looked at again soon after.
constexpr double kShortestWatchSeconds = 0.001;

double nextWatch(const ScriptRunState& run) {
  if (!run.timeLimitSeconds) return kWatchSeconds;
  const double left = *run.timeLimitSeconds - (threadCpuSeconds() - run.startCpuSeconds);
  return std::clamp(left, kShortestWatchSeconds, kWatchSeconds);
}

// Called on the evaluating thread after each watch; true stops the script.
bool watch(JSContextRef context, void*) {
  ScriptRunState* run = ScriptRunState::current();
  if (!run) return true;
  if (run->cancelRequest && run->cancelRequest->load()) {
    run->cancelled = true;
    return true;
  }
  if (run->timeLimitSeconds &&
      threadCpuSeconds() - run->startCpuSeconds >= *run->timeLimitSeconds) {
    run->timedOut = true;
    return true;
  }
  JSContextGroupSetExecutionTimeLimit(JSContextGetGroup(context), nextWatch(*run), watch, nullptr);
  return false;
}

}  // namespace

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void armExecutionTimeLimit(JSContextGroupRef group) {
  const ScriptRunState* run = ScriptRunState::current();
  JSContextGroupSetExecutionTimeLimit(group, run ? nextWatch(*run) : kWatchSeconds, watch, nullptr);
}

void clearExecutionTimeLimit(JSContextGroupRef group) {
  JSContextGroupClearExecutionTimeLimit(group);
}

}  // namespace quillantra

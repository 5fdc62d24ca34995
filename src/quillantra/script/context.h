#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "quillantra/plugin/javascript.h"
#include "quillantra/script/effects.h"
#include "quillantra/script/environment_input.h"
#include "quillantra/script/environment_output.h"
#include "quillantra/script/javascript_core_error.h"
#include "quillantra/script/javascript_error.h"
#include "quillantra/script/js_global_context.h"
#include "quillantra/script/js_group_lock.h"
#include "quillantra/script/js_protected_value.h"
#include "quillantra/script/promise_rejection_tracker.h"
#include "quillantra/script/utils.h"

namespace quillantra {

class OutputAccessors;

// One plugin's script context: its gathered input, its output declaration, its utils and a
// JavaScript context of its own. Obtained from Environment::context. Scripts' own globals
// stay in the context from one run to the next.
class Context {
 public:
  // Makes a new, empty engine context in `group`, its promise rejections reported through
  // `rejections` (of the same group). `timeLimitSeconds` bounds each run. Everything the
  // context does in the engine, from its making to its release, holds `groupLock`, the lock
  // of every user of `group`.
  [[nodiscard]] static std::expected<std::shared_ptr<Context>, JavaScriptCoreError> make(
      EnvironmentInput input, EnvironmentOutput output, std::shared_ptr<Utils> utils,
      JSContextGroupRef group, JSGroupLock groupLock, const PromiseRejectionTracker& rejections,
      std::optional<double> timeLimitSeconds = {});

  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context();

  [[nodiscard]] const EnvironmentInput& input() const { return input_; }
  [[nodiscard]] const EnvironmentOutput& output() const { return output_; }
  [[nodiscard]] const std::shared_ptr<Utils>& utils() const { return utils_; }

  // Installs fresh "input", "output" and "utils" globals, evaluates the script and returns
  // what it wrote, or why it failed. Runs on one context are serialised; a host callback
  // that runs a script on the context already running fails that inner run.
  [[nodiscard]] std::expected<Effects, JavaScriptError> execute(const JavaScript& javaScript);

 private:
  Context(EnvironmentInput input, EnvironmentOutput output, std::shared_ptr<Utils> utils,
          JSGroupLock groupLock, JSGlobalContext jsContext, std::optional<double> timeLimitSeconds);

  [[nodiscard]] std::expected<Effects, JavaScriptError> run(const JavaScript& javaScript);
  void releaseLargeInput(JSGlobalContextRef context);

  // Note text from which a run's input counts as large.
  static constexpr std::size_t kLargeInputBytes = std::size_t{32} << 20;

  EnvironmentInput input_;
  EnvironmentOutput output_;
  std::shared_ptr<Utils> utils_;
  std::optional<double> timeLimitSeconds_;
  std::size_t inputBytes_ = 0;
  JSGroupLock groupLock_;
  // Locked by the destructor; declared before the engine handles, so released after them.
  JSGroupLock::Hold releaseHold_;
  JSGlobalContext jsContext_;
  // The same `utils` object for every run; released before the context.
  JSProtectedValue utilsObject_;
  std::shared_ptr<const OutputAccessors> outputAccessors_;
  std::mutex runMutex_;
  std::atomic<std::thread::id> runningThread_{};
};

}  // namespace quillantra

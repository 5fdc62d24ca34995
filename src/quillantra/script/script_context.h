// SPDX-License-Identifier: MIT
#pragma once

#include <expected>

#include "quillantra/export.h"
#include "quillantra/plugin/javascript.h"
#include "quillantra/script/effects.h"
#include "quillantra/script/environment_input.h"
#include "quillantra/script/environment_output.h"
#include "quillantra/script/javascript_error.h"

namespace quillantra {

// One plugin's context, wherever its scripts run: in the host's process (Context) or in a
// sandboxed runner process (IsolatedContext). Both give the same answer for the same script.
class QUILLANTRA_EXPORT ScriptContext {
 public:
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;
  virtual ~ScriptContext();

  // The host data gathered when the context was made.
  [[nodiscard]] virtual const EnvironmentInput& input() const = 0;
  // The plugin's output declaration.
  [[nodiscard]] virtual const EnvironmentOutput& output() const = 0;

  // Runs the script and returns what it wrote, or why it failed. Runs on one context are
  // serialised; a host callback that runs a script on the context already running fails that
  // inner run.
  [[nodiscard]] virtual std::expected<Effects, JavaScriptError> execute(
      const JavaScript& javaScript) = 0;

  // Ends the run in progress from any thread: execute returns "the run was cancelled" with
  // nothing the script wrote, and the context stays usable. A cancel that arrives while no
  // run is in progress ends the next run as soon as it starts, so a host that cancels before
  // its worker thread reached execute loses nothing to the race.
  virtual void cancel() = 0;

  // Tells the context that the host will run it once only (a host that does not call this
  // may run it any number of times): the context may then let the input go as the script
  // takes it, so that a large input is never held twice, and a later execute fails. Call it
  // before the run.
  virtual void runOnlyOnce();

 protected:
  ScriptContext() = default;
};

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <memory>

#include "quillantra/export.h"
#include "quillantra/manifest/manifest.h"
#include "quillantra/script/javascript_core_error.h"
#include "quillantra/script/script_context.h"

namespace quillantra {

// Where a host's plugins run: in its own process (Environment) or in sandboxed runner
// processes (IsolatedEnvironment). A host picks one where it starts and holds it as this.
class QUILLANTRA_EXPORT ScriptEnvironment {
 public:
  ScriptEnvironment(const ScriptEnvironment&) = delete;
  ScriptEnvironment& operator=(const ScriptEnvironment&) = delete;
  virtual ~ScriptEnvironment();

  // Gathers the input the manifest asks for (calling the host's provider now) and makes a
  // context for it. Fails when no context can be made for it.
  [[nodiscard]] virtual std::expected<std::shared_ptr<ScriptContext>, JavaScriptCoreError>
  scriptContext(const Manifest& manifest) const = 0;

 protected:
  ScriptEnvironment() = default;
};

}  // namespace quillantra

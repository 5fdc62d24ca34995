// SPDX-License-Identifier: MIT
#pragma once

// What the tool tells a plugin's author besides the result: where a script failed, the
// warnings of the manifest and of the run, and the script's console output. All of it goes to
// standard error, one escaped line each, and never changes an exit code.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/plugin/plugin_load_error.h"
#include "quillantra/script/javascript_error.h"
#include "quillantra/script/run_diagnostics.h"

namespace quillantra::tool {

// "error: main.js:4:10: ReferenceError: ..." and then each line of the stack, indented.
[[nodiscard]] std::string scriptErrorText(const JavaScriptError& error);

// {"message", "line", "column", "stack"}, the last three null when the engine gave none.
[[nodiscard]] nlohmann::ordered_json scriptErrorJson(const JavaScriptError& error);

// The load error's message, with a hint where the error does not say how a value is written.
[[nodiscard]] std::string loadErrorMessage(const PluginLoadError& error);

// "warning: " and the message on one line.
[[nodiscard]] std::string warningLine(std::string_view message);

// The warnings of the manifest in `folder` ("output.insertTex is not a known key; ..."); none
// when it cannot be read (loading has said why).
[[nodiscard]] std::vector<std::string> manifestWarningsOf(const std::string& folder);

// "console.log: text" a line; a line break in the text starts another such line.
[[nodiscard]] std::string consoleText(const std::vector<ConsoleLine>& console);

// [{"level": RAW, "text": TEXT}, ...]
[[nodiscard]] nlohmann::ordered_json consoleJson(const std::vector<ConsoleLine>& console);

// Keeps the diagnostics of the runs it is handed, in order.
class KeepingDiagnosticsSink : public DiagnosticsSink {
 public:
  void receive(const RunDiagnostics& diagnostics) override;
  // Everything received so far, as one value.
  [[nodiscard]] const RunDiagnostics& received() const { return received_; }

 private:
  RunDiagnostics received_;
};

}  // namespace quillantra::tool

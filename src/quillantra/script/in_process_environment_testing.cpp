// SPDX-License-Identifier: MIT
// The script tests of this module run in the host's process.

#include "quillantra/script/internal/script_testing.h"

namespace quillantra::testing {
namespace {

class InProcessContext : public ScriptContext {
 public:
  explicit InProcessContext(std::shared_ptr<Context> context) : context_(std::move(context)) {}
  std::expected<Effects, JavaScriptError> execute(const JavaScript& javaScript) override {
    return context_->execute(javaScript);
  }
  const EnvironmentInput& input() const override { return context_->input(); }
  std::shared_ptr<Utils> utils() const override { return context_->utils(); }

 private:
  std::shared_ptr<Context> context_;
};

class InProcessEnvironment : public ScriptEnvironment {
 public:
  explicit InProcessEnvironment(std::shared_ptr<Environment> environment)
      : environment_(std::move(environment)) {}
  std::expected<std::shared_ptr<ScriptContext>, JavaScriptCoreError> context(
      const Manifest& manifest) const override {
    auto context = environment_->context(manifest);
    if (!context) return std::unexpected(context.error());
    return std::make_shared<InProcessContext>(std::move(*context));
  }

 private:
  std::shared_ptr<Environment> environment_;
};

}  // namespace

std::shared_ptr<ScriptEnvironment> makeEnvironment(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    std::optional<std::chrono::duration<double>> timeLimit,
    std::shared_ptr<DiagnosticsSink> diagnosticsSink) {
  return std::make_shared<InProcessEnvironment>(
      Environment::make(std::move(inputProvider), std::move(idExtractor), timeLimit,
                        std::move(diagnosticsSink)));
}

bool runsIsolated() { return false; }

}  // namespace quillantra::testing

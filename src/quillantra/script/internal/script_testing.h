// SPDX-License-Identifier: MIT
#pragma once

// Test fixtures for the script runtime: manifests with given inputs and outputs, a provider
// that records its calls, an extractor with a fixed table, and one-call runs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillantra/manifest/manifest.h"
#include "quillantra/script/environment.h"
#include "quillantra/script/script_environment.h"

namespace quillantra::testing {

using Selection = Manifest::Input::Selection;

[[nodiscard]] Manifest manifestWith(Manifest::Input input, Manifest::Output output);
[[nodiscard]] Manifest::Output noOutputs();
[[nodiscard]] Manifest::Output insertOutput();
[[nodiscard]] Manifest::Output newFileOutput(FileChangeCompletion completion);
[[nodiscard]] Manifest::Output changeFileOutput(const std::string& filename,
                                                FileChangeCompletion completion);
[[nodiscard]] Manifest::Input noInput();

// Returns the notes and texts it was given and records each call as "notes:all",
// "text:selected", ...
class RecordingProvider : public InputProvider {
 public:
  std::vector<Note> selectedNotes, allNotes;
  std::optional<std::string> selectedText, allText;
  std::vector<std::string> calls;

  std::vector<Note> notes(Selection selection) override;
  std::optional<std::string> text(Selection selection) override;
};

// Through which a script tells the host that it is running: each call sets `running`.
class SignallingExtractor : public ExtractsNoteID {
 public:
  std::atomic<bool> running = false;
  std::optional<std::string> extractNoteID(const std::string&) override {
    running = true;
    return std::nullopt;
  }
};

// Answers from a fixed table; "throw" as the argument makes it throw.
class TableExtractor : public ExtractsNoteID {
 public:
  std::map<std::string, std::string> ids;
  std::optional<std::string> extractNoteID(const std::string& text) override;
};

// Where the script tests run their scripts: every test of a ScriptEnvironmentTest suite runs
// once against each.
enum class EnvironmentKind { inProcess, isolated };

// Makes an isolated environment as Environment::make takes its arguments, or says why it
// cannot. A test program that can start runners registers one (as the script tests' own
// isolated_script_environment_testing.cpp does); without it the isolated instances skip.
using IsolatedMaker = std::expected<std::shared_ptr<ScriptEnvironment>, std::string> (*)(
    std::shared_ptr<InputProvider>, std::shared_ptr<ExtractsNoteID>,
    std::optional<std::chrono::duration<double>>, std::shared_ptr<DiagnosticsSink>);
bool registerIsolatedMaker(IsolatedMaker maker);

// The fixture of the tests that run scripts: selects the environment of the instance, and
// skips the isolated one, saying why, where no runner can start.
class ScriptEnvironmentTest : public ::testing::TestWithParam<EnvironmentKind> {
 protected:
  void SetUp() override;
  void TearDown() override;
};
[[nodiscard]] std::string environmentName(const ::testing::TestParamInfo<EnvironmentKind>& info);
void PrintTo(EnvironmentKind kind, std::ostream* out);

// The environment under test, as Environment::make takes it: in the host's process or in a
// runner process, whichever the running ScriptEnvironmentTest instance is for (in process
// outside one).
[[nodiscard]] std::shared_ptr<ScriptEnvironment> makeEnvironment(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    std::optional<std::chrono::duration<double>> timeLimit = {},
    std::shared_ptr<DiagnosticsSink> diagnosticsSink = nullptr);
// True when the environment under test runs scripts in a runner process.
[[nodiscard]] bool runsIsolated();

// One run of `code` in a new context of a new environment.
[[nodiscard]] std::expected<Effects, JavaScriptError> runOnce(
    const Manifest& manifest, const std::string& code,
    std::shared_ptr<InputProvider> provider = std::make_shared<RecordingProvider>(),
    std::shared_ptr<ExtractsNoteID> extractor = std::make_shared<TableExtractor>());

// What a script sees: runs `output.insert.text = String(<expression>)` after `prelude`
// and returns the inserted text, or "error: " and the error message.
[[nodiscard]] std::string scriptSees(
    const std::string& expression, Manifest::Input input = Manifest::Input({}, {}),
    std::shared_ptr<InputProvider> provider = std::make_shared<RecordingProvider>(),
    const std::string& prelude = "");

// The inserted text of a run's effects, or "error: " and the message; "(none)" without one.
[[nodiscard]] std::string insertedText(const std::expected<Effects, JavaScriptError>& result);

}  // namespace quillantra::testing

// Declares `Suite` as a suite of tests (TEST_P) that each run in process and isolated.
#define QUILLANTRA_SCRIPT_TEST_SUITE(Suite)                                                     \
  class Suite : public ::quillantra::testing::ScriptEnvironmentTest {};                         \
  INSTANTIATE_TEST_SUITE_P(, Suite,                                                             \
                           ::testing::Values(::quillantra::testing::EnvironmentKind::inProcess, \
                                             ::quillantra::testing::EnvironmentKind::isolated), \
                           ::quillantra::testing::environmentName)

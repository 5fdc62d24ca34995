// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/script_testing.h"

#include <ostream>
#include <stdexcept>

namespace quillantra::testing {

// Supplies the script tests with manifests, fake host services and one-line ways to run a script.
// The fixture's SetUp stores the test's environment kind in a file-wide variable that
// makeEnvironment reads, so the same test body can run in process or isolated. scriptSees builds a
// script and passes it to runOnce, which makes a new environment and context for that single run,
// and insertedText turns the outcome into a string to compare. An isolated environment needs a
// maker registered before SetUp first asks for one.
Manifest manifestWith(Manifest::Input input, Manifest::Output output) {
  return Manifest("org.example.test", "Test", "A test plugin", Version(1, 0, 0), Date{},
                  Version(1, 0, 0), {}, std::move(input), std::move(output), {});
}

Manifest::Output noOutputs() {
  return Manifest::Output(std::nullopt, FileChangeCompletion::showFile, std::nullopt);
}

Manifest::Output insertOutput() {
  return Manifest::Output(std::nullopt, FileChangeCompletion::showFile,
                          Manifest::Output::Text::insert);
}

Manifest::Output newFileOutput(FileChangeCompletion completion) {
  return Manifest::Output(Manifest::Output::New{}, completion, std::nullopt);
}

// The name must be one that Filename::from accepts, because its result is dereferenced unchecked.
Manifest::Output changeFileOutput(const std::string& filename, FileChangeCompletion completion) {
  return Manifest::Output(Manifest::Output::Change{*Filename::from(filename)}, completion,
                          std::nullopt);
}

Manifest::Input noInput() { return Manifest::Input({}, {}); }

std::vector<Note> RecordingProvider::notes(Selection selection) {
  // The call is logged before the answer is given, so a test can check which selection was asked
  // for, how often and in what order.
  calls.push_back(selection == Selection::all ? "notes:all" : "notes:selected");
  return selection == Selection::all ? allNotes : selectedNotes;
}

std::optional<std::string> RecordingProvider::text(Selection selection) {
  calls.push_back(selection == Selection::all ? "text:all" : "text:selected");
  return selection == Selection::all ? allText : selectedText;
}

std::optional<std::string> TableExtractor::extractNoteID(const std::string& text) {
  // The text "throw" is reserved: it exercises the path of a host extractor that fails with an
  // exception. Other texts are looked up in the table, and an unlisted one has no identifier.
  if (text == "throw") throw std::runtime_error("extractor exploded");
  const auto found = ids.find(text);
  if (found == ids.end()) return std::nullopt;
  return found->second;
}

namespace {

// In process is the resting value, which TearDown restores, so a test outside the fixture does not
// inherit the kind of an earlier one.
EnvironmentKind currentKind = EnvironmentKind::inProcess;
IsolatedMaker isolatedMaker = nullptr;

}  // namespace

// Returning a value lets a namespace-scope variable register the maker in its initialiser. The
// pointer above is constant-initialised, so start-up code in another source file cannot have its
// registration overwritten.
bool registerIsolatedMaker(IsolatedMaker maker) {
  isolatedMaker = maker;
  return true;
}

void ScriptEnvironmentTest::SetUp() {
  currentKind = GetParam();
  if (currentKind != EnvironmentKind::isolated) return;
  // Whether a runner starts here is asked once: a sandbox the machine refuses stays refused.
  static const std::optional<std::string> unavailable = []() -> std::optional<std::string> {
    // Each step must work before the next is tried, up to a completed run of an empty script. The
    // first failure supplies the skip reason, and the static keeps that answer for the rest of the
    // process.
    if (!isolatedMaker) return "this test program starts no runner processes";
    auto environment = isolatedMaker(std::make_shared<RecordingProvider>(),
                                     std::make_shared<TableExtractor>(), {}, nullptr);
    if (!environment) return environment.error();
    auto context = (*environment)->scriptContext(manifestWith(noInput(), noOutputs()));
    if (!context) return context.error().describe();
    const auto run = (*context)->execute(JavaScript{""});
    if (!run) return run.error().message;
    return std::nullopt;
  }();
  // Skipping in SetUp keeps the test body from running; TearDown still runs and resets the kind.
  if (unavailable)
    GTEST_SKIP() << "no isolated run here: the runner cannot start: " << *unavailable;
}

void ScriptEnvironmentTest::TearDown() { currentKind = EnvironmentKind::inProcess; }

// GoogleTest allows no spaces in a parameter's name, hence "inProcess" here while PrintTo writes
// "in process".
std::string environmentName(const ::testing::TestParamInfo<EnvironmentKind>& info) {
  return info.param == EnvironmentKind::isolated ? "isolated" : "inProcess";
}

void PrintTo(EnvironmentKind kind, std::ostream* out) {
  *out << (kind == EnvironmentKind::isolated ? "isolated" : "in process");
}

std::shared_ptr<ScriptEnvironment> makeEnvironment(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    std::optional<std::chrono::duration<double>> timeLimit,
    std::shared_ptr<DiagnosticsSink> diagnosticsSink) {
  // Without a registered maker this falls through to an in-process environment; SetUp skips
  // isolated tests in that case. A maker that fails throws, as there is no environment to return.
  if (currentKind == EnvironmentKind::isolated && isolatedMaker) {
    auto environment = isolatedMaker(std::move(inputProvider), std::move(idExtractor), timeLimit,
                                     std::move(diagnosticsSink));
    if (!environment) throw std::runtime_error("no isolated environment: " + environment.error());
    return std::move(*environment);
  }
  return Environment::make(std::move(inputProvider), std::move(idExtractor), timeLimit,
                           std::move(diagnosticsSink));
}

bool runsIsolated() { return currentKind == EnvironmentKind::isolated; }

std::expected<Effects, JavaScriptError> runOnce(const Manifest& manifest, const std::string& code,
                                                std::shared_ptr<InputProvider> provider,
                                                std::shared_ptr<ExtractsNoteID> extractor) {
  auto environment = makeEnvironment(std::move(provider), std::move(extractor));
  auto context = environment->scriptContext(manifest);
  if (!context) return std::unexpected(JavaScriptError{"no context"});
  return (*context)->execute(JavaScript{code});
}

// Folds three outcomes into one string: a failed run gives "error: " and its message, a run
// without text effects gives "(none)", and otherwise the first effect's text is returned.
std::string insertedText(const std::expected<Effects, JavaScriptError>& result) {
  if (!result) return "error: " + result.error().message;
  if (result->textEffects.empty()) return "(none)";
  return result->textEffects.front().mutation.text();
}

// The expression "1 + 1" becomes output.insert.text = String(1 + 1); and yields "2". The newline
// after the prelude keeps a trailing line comment there from swallowing the assignment.
std::string scriptSees(const std::string& expression, Manifest::Input input,
                       std::shared_ptr<InputProvider> provider, const std::string& prelude) {
  return insertedText(runOnce(manifestWith(std::move(input), insertOutput()),
                              prelude + "\noutput.insert.text = String(" + expression + ");",
                              std::move(provider)));
}

}  // namespace quillantra::testing

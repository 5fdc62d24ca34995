// SPDX-License-Identifier: MIT
#include "plugin_test_cases.h"

#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <regex>

#include "author_output.h"
#include "error_line.h"
#include "quillantra/decoding/decoding_error.h"
#include "run_command.h"

namespace quillantra::tool {
namespace {

using Json = nlohmann::ordered_json;

// Reads one expected value of a case: a plain string is compared exactly, an object whose only
// member is a string "matches" is a pattern. The key serves only to name the value in the message.
std::expected<ExpectedText, std::string> expectedText(const Json& value, const std::string& key) {
  if (value.is_string()) return ExpectedText{value.get<std::string>(), false};
  // The order of these tests matters: indexing a const JSON object with a key it lacks is
  // undefined, so contains must come before value["matches"].
  if (value.is_object() && value.size() == 1 && value.contains("matches") &&
      value["matches"].is_string()) {
    const std::string pattern = value["matches"].get<std::string>();
    try {
      // Compiled only to find a syntax error while the cases are being read, before any plugin
      // runs. The pattern is kept as text and compiled again in matchOnThread with the same
      // syntax, which must stay the same in both places.
      std::regex check(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      return std::unexpected("expect." + key + ": not a regular expression: " + e.what());
    }
    return ExpectedText{pattern, true};
  }
  return std::unexpected("expect." + key + ": must be a string or {\"matches\": REGEX}");
}

// Checks one case and copies it into a PluginTestCase, stopping at the first thing that is wrong.
// Optional keys that are absent leave their member empty, so a later comparison can tell "not
// given" from "given as an empty text".
std::expected<PluginTestCase, std::string> parseCase(const Json& value) {
  if (!value.is_object()) return std::unexpected("must be an object");
  static const char* const kKeys[] = {"name", "notes", "note", "select", "selection", "expect"};
  for (const auto& [key, ignored] : value.items()) {
    // Unknown keys are refused so that a misspelt one, such as "notse", fails loudly instead of
    // leaving the case to run without its notes.
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
      return std::unexpected(jsonQuoted(key) + " is not a key of a case");
    }
  }
  PluginTestCase c;
  if (!value.contains("name") || !value["name"].is_string()) {
    return std::unexpected("name: a string is required");
  }
  c.name = value["name"].get<std::string>();
  if (value.contains("notes")) {
    if (!value["notes"].is_object()) return std::unexpected("notes: must be an object");
    for (const auto& [filename, content] : value["notes"].items()) {
      // runCase joins each name to its notes folder and writes there, so a name must denote a file
      // directly in it. "a.md" passes; "../a.md" and "/tmp/a.md" are refused for their slash, and
      // "." and ".." because they name directories.
      const bool plainName = !filename.empty() && filename != "." && filename != ".." &&
                             filename.find('/') == std::string::npos &&
                             filename.find('\0') == std::string::npos;
      if (!plainName) return std::unexpected("notes: " + jsonQuoted(filename) + " is no file name");
      if (!content.is_string()) return std::unexpected("notes." + filename + ": must be a string");
      c.notes.emplace_back(filename, content.get<std::string>());
    }
  }
  if (value.contains("note")) {
    if (!value["note"].is_string()) return std::unexpected("note: must be a string");
    c.note = value["note"].get<std::string>();
  }
  if (value.contains("select")) {
    if (!value["select"].is_array()) return std::unexpected("select: must be an array");
    for (const auto& item : value["select"]) {
      if (!item.is_string()) return std::unexpected("select: must hold strings");
      c.select.push_back(item.get<std::string>());
    }
  }
  if (value.contains("selection")) {
    if (!value["selection"].is_string()) return std::unexpected("selection: must be a string");
    c.selection = value["selection"].get<std::string>();
  }
  if (!value.contains("expect") || !value["expect"].is_object()) {
    return std::unexpected("expect: an object is required");
  }
  for (const auto& [key, expected] : value["expect"].items()) {
    // Four of the keys hold the same kind of value, so the key only picks the member to fill. A
    // null slot leaves "completion", which is a plain string without a pattern form, or an unknown
    // key.
    std::optional<ExpectedText>* slot = key == "insert"   ? &c.insert
                                        : key == "create" ? &c.create
                                        : key == "change" ? &c.change
                                        : key == "error"  ? &c.error
                                                          : nullptr;
    if (slot) {
      auto text = expectedText(expected, key);
      if (!text) return std::unexpected(text.error());
      *slot = std::move(*text);
    } else if (key == "completion" && expected.is_string()) {
      c.completion = expected.get<std::string>();
    } else if (key == "completion") {
      return std::unexpected("expect.completion: must be a string");
    } else {
      return std::unexpected("expect: " + jsonQuoted(key) + " is not one of insert, create, "
                             "change, completion, error");
    }
  }
  return c;
}

// Longest text a pattern is matched against: the library's matcher recurses once per
// character, and the match runs on a thread whose stack is sized for this.
constexpr std::size_t kMaxMatchedBytes = std::size_t{256} << 10;
// 512 MiB of stack over 256 KiB of text leaves 2048 bytes for each character's recursion. Raising
// the text limit without raising this shrinks that share.
constexpr std::size_t kMatcherStackBytes = std::size_t{512} << 20;

// What mismatch and its thread share. The pointers borrow from the caller, which waits for the
// thread before they go out of scope; the two flags are the answer.
struct MatchJob {
  const std::string* pattern;
  const std::string* text;
  bool found = false;
  bool failed = false;
};

// Has the signature that pthread_create asks for, and reports through the job instead of the
// return value.
void* matchOnThread(void* argument) {
  auto* job = static_cast<MatchJob*>(argument);
  try {
    // Searches rather than matches the whole text, so the pattern "b" is found in "abc" while "^b"
    // is not.
    job->found = std::regex_search(*job->text, std::regex(*job->pattern, std::regex::ECMAScript));
  } catch (...) {
    // An exception that left a thread's start function would end the whole process, so each one
    // becomes a flag that mismatch turns into a fault of this case.
    job->failed = true;
  }
  return nullptr;
}

// Why `actual` is not what was expected; nothing when it is.
std::optional<std::string> mismatch(const ExpectedText& expected, const std::string& actual) {
  if (!expected.isPattern) {
    if (actual == expected.text) return std::nullopt;
    return "expected " + jsonQuoted(expected.text) + ", got " + jsonQuoted(actual);
  }
  // Counted in bytes, not characters, and only for patterns: an exact comparison has no length
  // limit.
  if (actual.size() > kMaxMatchedBytes) {
    return "the text is longer than 256 KiB, too long to match a pattern against; compare it "
           "exactly";
  }
  MatchJob job{&expected.text, &actual};
  // Uses pthreads directly because std::thread has no way to ask for a stack size.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kMatcherStackBytes);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, matchOnThread, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    // Without a new thread the match runs on the current one, so the job has an answer either way.
    matchOnThread(&job);
  } else {
    // The join must come before job is read: it makes the thread's writes visible and keeps job
    // alive until the thread is done with it.
    pthread_join(thread, nullptr);
  }
  if (job.failed) return "the pattern " + jsonQuoted(expected.text) + " could not be matched";
  if (job.found) return std::nullopt;
  return "expected a match of " + jsonQuoted(expected.text) + ", got " + jsonQuoted(actual);
}

// Compares one effect: expected and present, expected and absent, or unexpected.
void compare(const char* what, const std::optional<ExpectedText>& expected,
             const std::optional<std::string>& actual, std::vector<std::string>& faults) {
  // With neither side present no branch applies and no fault is added, which is how an effect that
  // is neither expected nor given passes.
  if (expected && !actual) {
    faults.push_back(std::string(what) + ": expected, but the run gave none");
  } else if (!expected && actual) {
    faults.push_back(std::string(what) + ": not expected, got " + jsonQuoted(*actual));
  } else if (expected) {
    if (auto why = mismatch(*expected, *actual)) faults.push_back(std::string(what) + ": " + *why);
  }
}

// The faults of one case; none when it passed.
std::vector<std::string> runCase(const std::string& folder, const PluginTestCase& c,
                                 const std::filesystem::path& notesFolder) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The cases share one folder path, so it is emptied first; otherwise a note of the previous case
  // would show up as input of this one.
  fs::remove_all(notesFolder, error);
  fs::create_directories(notesFolder, error);
  for (const auto& [filename, content] : c.notes) {
    std::ofstream out(notesFolder / filename, std::ios::binary);
    out << content;
    if (!out) return {"cannot write the note " + jsonQuoted(filename)};
  }
  RunOptions options;
  options.folder = folder;
  options.input.notesFolder = notesFolder.string();
  options.input.selected = c.select;
  options.input.currentNote = c.note;
  options.input.selection = c.selection;
  const PluginRun run = executePlugin(options);
  // A failure here means the run gave nothing to compare, so it is the only fault, even when the
  // case expects an error: "error" is compared with script errors alone.
  if (run.failure) return {*run.failure};

  std::vector<std::string> faults;
  std::optional<std::string> insert, create, change, completion, scriptError;
  if (run.result) {
    for (const TextEffect& effect : run.result->textEffects) insert = effect.mutation.text();
    for (const FileEffect& effect : run.result->fileEffects) {
      completion = std::string(rawValue(effect.completion));
      if (std::holds_alternative<FileMutation::Change>(effect.mutation.value())) {
        change = effect.mutation.content();
      } else {
        create = effect.mutation.content();
      }
    }
  } else {
    scriptError = run.result.error().message;
    const std::string place = run.result.error().place();
    // An expected error is compared with the bare message, so a case need not know the position in
    // the script. When no error was expected the place is put in front, to help whoever reads the
    // fault.
    if (!c.error && !place.empty()) scriptError = place + ": " + *scriptError;
  }
  compare("error", c.error, scriptError, faults);
  compare("insert", c.insert, insert, faults);
  compare("create", c.create, create, faults);
  compare("change", c.change, change, faults);
  // Unlike the effects, a completion that the case does not name is not a fault. When it is named
  // and there was no file effect, the empty optional differs from it and the fault says so.
  if (c.completion && completion != c.completion) {
    faults.push_back("completion: expected " + jsonQuoted(*c.completion) + ", got " +
                     (completion ? jsonQuoted(*completion) : std::string("no file effect")));
  }
  return faults;
}

}  // namespace

// Returns all the cases or none: the first bad one ends the reading. Cases are numbered from 0, so
// an error in the second one starts with "case 1: ".
std::expected<std::vector<PluginTestCase>, std::string> parseTestCases(const std::string& text) {
  // With exceptions turned off, the parser marks bad input by returning a discarded value, which
  // must be tested before anything else is asked of it.
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) return std::unexpected("not valid JSON");
  if (!root.is_array()) return std::unexpected("must be a JSON array of cases");
  std::vector<PluginTestCase> cases;
  for (std::size_t i = 0; i < root.size(); ++i) {
    auto c = parseCase(root[i]);
    if (!c) return std::unexpected("case " + std::to_string(i) + ": " + c.error());
    cases.push_back(std::move(*c));
  }
  return cases;
}

// Runs the cases one after another through runCase, each against the same scratch path. A case
// with faults does not stop the ones after it.
int runTestCases(const std::string& folder, const std::vector<PluginTestCase>& cases,
                 std::ostream& out, std::ostream&) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The process id and the address of the cases go into the name so that test runs going on at the
  // same time do not empty each other's notes.
  fs::path scratch = fs::temp_directory_path(error) /
                     ("quillantra-test-" + std::to_string(::getpid()) + "-" +
                      std::to_string(reinterpret_cast<std::uintptr_t>(&cases)));
  std::size_t passed = 0, failed = 0;
  for (const PluginTestCase& c : cases) {
    const std::vector<std::string> faults = runCase(folder, c, scratch / "notes");
    if (faults.empty()) {
      ++passed;
      // Names and faults may hold line breaks, from the cases file or from plugin output, and the
      // report keeps each on a line of its own.
      out << "PASS " << singleLine(c.name) << "\n";
    } else {
      ++failed;
      out << "FAIL " << singleLine(c.name) << "\n";
      for (const std::string& fault : faults) out << "    " << singleLine(fault) << "\n";
    }
  }
  fs::remove_all(scratch, error);
  out << passed << " passed, " << failed << " failed\n";
  // An empty list of cases has no failure, so it prints "0 passed, 0 failed" and gives 0.
  return failed == 0 ? 0 : 1;
}

}  // namespace quillantra::tool

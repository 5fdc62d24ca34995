// SPDX-License-Identifier: MIT
#pragma once

// quillantra test: a plugin's kept test cases, each a run against notes of its own, compared
// with the effects or the error it must give.
//
// The cases file is a JSON array of
//   {"name": TEXT, "notes": {FILENAME: CONTENT, ...}, "note": FILENAME, "select": [FILENAME],
//    "selection": TEXT, "expect": {"insert": T, "create": T, "change": T, "completion": RAW,
//    "error": T}}
// where only "name" and "expect" are required, and T is a text compared exactly or
// {"matches": REGEX} (ECMAScript syntax, found anywhere in the text unless anchored). An effect
// that "expect" does not name must not happen.

#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quillantra::tool {

// An expected text: exactly this, or matching this regular expression.
struct ExpectedText {
  std::string text;
  bool isPattern = false;
};

struct PluginTestCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> notes;  // file name, content
  std::optional<std::string> note;
  std::vector<std::string> select;
  std::optional<std::string> selection;
  std::optional<ExpectedText> insert, create, change, error;
  std::optional<std::string> completion;
};

// The cases in the text of a cases file, or what is wrong with it (with the case's index).
[[nodiscard]] std::expected<std::vector<PluginTestCase>, std::string> parseTestCases(
    const std::string& text);

// Runs every case against the plugin in `folder`, printing one line per case and then
// "N passed, M failed" to `out`; the exit code: 0 when all passed, else 1.
[[nodiscard]] int runTestCases(const std::string& folder, const std::vector<PluginTestCase>& cases,
                               std::ostream& out, std::ostream& err);

}  // namespace quillantra::tool

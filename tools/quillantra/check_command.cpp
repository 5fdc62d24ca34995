// SPDX-License-Identifier: MIT
// quillantra check FOLDER [--json]: loads a plugin and describes it, or says what is wrong.

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "author_output.h"
#include "commands.h"
#include "error_line.h"
#include "quillantra/host/app_version_note.h"
#include "terminal_text.h"
#include "quillantra/decoding/decoding_error.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/script/syntax_check.h"

namespace quillantra::tool {
namespace {

// The release date as the calendar day it was read from: the date in the host's time zone.
std::string isoDay(Date date) {
  // Rounds down before the cast, which alone would cut towards zero: half a second before the
  // epoch is -0.5, which must become -1 and not 0, or in UTC the day would read 1970-01-01 and not
  // 1969-12-31.
  const auto seconds = static_cast<std::time_t>(std::floor(date.time_since_epoch().count()));
  std::tm local{};
  // The conversion fails when the year does not fit the fields of std::tm; the description then
  // carries a "?" and the check goes on.
  if (localtime_r(&seconds, &local) == nullptr) return "?";
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, so 124, 0 and 5 print as "2024-01-05".
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

// Raw texts of a selection set, in text order ("all" before "selected").
std::vector<std::string> rawTexts(const Manifest::Input::Selections& selections) {
  std::vector<std::string> texts;
  for (auto s : selections) texts.emplace_back(rawValue(s));
  // Sorting makes the output independent of the order in which the set is iterated.
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Has three results: null when the manifest asks for no file, {"change": NAME} for changing a
// named one, and the plain string "new" otherwise.
nlohmann::ordered_json fileJson(const std::optional<Manifest::Output::File>& file) {
  if (!file) return nullptr;
  if (const auto* change = std::get_if<Manifest::Output::Change>(&*file)) {
    return {{"change", change->filename.string()}};
  }
  return "new";
}

nlohmann::ordered_json describeAsJson(const Plugin& plugin) {
  const Manifest& m = plugin.manifest();
  nlohmann::ordered_json authors = nlohmann::ordered_json::array();
  for (const auto& a : m.authors()) authors.push_back(a.name);
  // nlohmann reads a braced list as an object only when each element is a pair that starts with a
  // string. One entry of another shape would turn the whole description into an array.
  return {
      {"id", plugin.id().rawValue()},
      {"name", m.name()},
      {"title", m.title()},
      {"description", m.description()},
      {"version", m.version().string()},
      {"appVersion", m.appVersion().string()},
      {"releaseDate", isoDay(m.releaseDate())},
      {"authors", authors},
      {"input", {{"notes", rawTexts(m.input().notes())}, {"text", rawTexts(m.input().text())}}},
      {"output",
       {{"file", fileJson(m.output().file())},
        {"onCompletion", std::string(rawValue(m.output().fileChangeCompletion()))},
        {"insertText", m.output().text().has_value()}}},
      {"dependencies", m.dependencies()},
      {"checksum", plugin.checksum().value()},
  };
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

std::string describeAsText(const Plugin& plugin) {
  const Manifest& m = plugin.manifest();
  std::vector<std::string> authors;
  for (const auto& a : m.authors()) authors.push_back(a.name);
  std::vector<std::string> inputs;
  // The raw text fits as an adjective here: "all" gives "all notes" and "selected" gives "selected
  // notes". The text selections below need wordings of their own.
  for (const auto& t : rawTexts(m.input().notes())) inputs.push_back(t + " notes");
  for (const auto& t : rawTexts(m.input().text())) {
    inputs.push_back(t == "all" ? "text of the current note" : "selected text");
  }
  std::vector<std::string> outputs;
  if (const auto& file = m.output().file()) {
    if (const auto* change = std::get_if<Manifest::Output::Change>(&*file)) {
      // The file name is escaped here because the "asks for" line is later put together without
      // terminalLine; the other entries of `outputs` are fixed words.
      outputs.push_back("change file \"" + terminalLine(change->filename.string()) + "\"");
    } else {
      outputs.push_back("new file");
    }
  }
  if (m.output().text()) outputs.push_back("insert text");
  // Every text of the manifest stays on its line (see terminalLine).
  std::string out;
  out += terminalLine(m.title()) + " " + m.version().string() + " (" + terminalLine(m.name()) + ")\n";
  out += "  " + terminalLine(m.description()) + "\n";
  out += "  released " + isoDay(m.releaseDate()) + " for app version " + m.appVersion().string();
  if (!authors.empty()) out += " by " + terminalLine(joined(authors, ", "));
  out += "\n";
  out += "  reads: " + (inputs.empty() ? std::string("nothing") : joined(inputs, ", ")) + "\n";
  out += "  asks for: " + (outputs.empty() ? std::string("nothing") : joined(outputs, ", "));
  // The completion step belongs to a file, so a plugin that only inserts text ends its line at
  // "insert text".
  if (m.output().file()) {
    out += ", then " + std::string(rawValue(m.output().fileChangeCompletion()));
  }
  out += "\n";
  if (!m.dependencies().empty()) {
    out += "  depends on: " + terminalLine(joined(m.dependencies(), ", ")) + "\n";
  }
  out += "  checksum: " + plugin.checksum().value() + "\n";
  return out;
}

}  // namespace

// Only registers the command; the work happens in the callback, which runs while the app parses
// its arguments. `exitCode` is captured by reference and must therefore outlive the parse.
void addCheckCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("check", "Load a plugin folder and describe it");
  struct Options {
    std::string folder;
    bool json = false;
    std::string appVersion;
  };
  // CLI11 keeps references to these fields and fills them during the parse, after this function
  // has returned. The callback's copy of the shared pointer keeps them alive until then.
  auto options = std::make_shared<Options>();
  command->add_option("FOLDER", options->folder, "The plugin folder")->required();
  command->add_flag("--json", options->json, "Print the description as JSON");
  command->add_option("--app-version", options->appVersion,
                      "Note when the plugin was written for a later major version than this");
  command->callback([options, &exitCode] {
    std::optional<Version> appVersion;
    // The version is parsed before the folder is touched, so a malformed one ends as wrong usage
    // with code 2, whatever state the plugin is in. An empty value counts as not given.
    if (!options->appVersion.empty()) {
      auto parsed = Version::fromString(options->appVersion);
      if (!parsed) {
        printError("--app-version: " + parsed.error().describe());
        exitCode = 2;
        return;
      }
      appVersion = *parsed;
    }
    const auto plugin = Plugin::load(Folder::atPath(options->folder));
    if (!plugin) {
      printError(loadErrorMessage(plugin.error()));
      exitCode = 1;
      return;
    }
    const std::vector<std::string> warnings = manifestWarningsOf(options->folder);
    // Written before the syntax check, so the warnings show even when the script then fails. They
    // go to standard error in both output forms; with --json they are also part of the
    // description.
    for (const std::string& warning : warnings) {
      const std::string line = warningLine(warning);
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    // Loading reads the script as text; only here is it parsed.
    if (auto syntax = checkSyntax(plugin->javaScript()); !syntax) {
      const std::string text = scriptErrorText(syntax.error());
      std::fwrite(text.data(), 1, text.size(), stderr);
      exitCode = 1;
      return;
    }
    // The app-version note is only a note, on a line of its own after the description: it
    // never fails the check.
    const std::optional<std::string> note =
        appVersion ? appVersionNote(plugin->manifest().appVersion(), *appVersion) : std::nullopt;
    std::string text;
    if (options->json) {
      auto json = describeAsJson(*plugin);
      if (!warnings.empty()) json["warnings"] = warnings;
      // The key tells three cases apart: absent without --app-version, null when a version was
      // given but there is nothing to note, and otherwise the note as a string.
      if (appVersion) json["appVersionNote"] = note ? nlohmann::ordered_json(*note) : nullptr;
      text = json.dump(2) + "\n";
    } else {
      text = describeAsText(*plugin);
      if (note) text += "  note: " + *note + "\n";
    }
    // The only write to standard output. Every failure returns earlier, so a reader of the output
    // gets a whole description or nothing.
    std::fwrite(text.data(), 1, text.size(), stdout);
    exitCode = 0;
  });
}

}  // namespace quillantra::tool

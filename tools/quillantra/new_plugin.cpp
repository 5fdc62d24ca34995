// SPDX-License-Identifier: MIT
#include "new_plugin.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "plugin_types.h"
#include "tool_try.h"
#include "quillantra/manifest/manifest_json.h"

namespace quillantra::tool {
namespace {

// Creates a starter plugin from command line options: a manifest, a matching script and a file of
// type declarations. declarationOf turns the option texts into flags, and newManifest and
// newScript both start from it, so the script touches just what the manifest declares.
// writeNewPlugin has both texts ready before it changes anything on disk, so options that are
// refused leave no folder behind.
struct Declaration {
  bool notesSelected = false, notesAll = false, textSelected = false, textAll = false;
  bool insertText = false, newFile = false;
  // Holds the name of the file to change; when set it is not empty, since declarationOf refuses
  // "change-file:" without a name.
  std::optional<std::string> changeFile;
};

std::expected<Declaration, std::string> declarationOf(const NewPluginOptions& options) {
  Declaration d;
  // Repeating a value is harmless, as it sets the same flag again.
  for (const std::string& read : options.reads) {
    if (read == "notes:selected") d.notesSelected = true;
    else if (read == "notes:all") d.notesAll = true;
    else if (read == "text:selected") d.textSelected = true;
    else if (read == "text:all") d.textAll = true;
    else {
      return std::unexpected("--reads: \"" + read +
                             "\" is not one of notes:selected, notes:all, text:selected, text:all");
    }
  }
  for (const std::string& may : options.mays) {
    const bool file = may == "new-file" || may.starts_with("change-file:");
    // Looks at what earlier values have set, so it must come before this value is stored. Any
    // second file request is refused, even the same one twice.
    if (file && (d.newFile || d.changeFile)) {
      return std::unexpected("--may: a plugin may create a new file or change one file, not both");
    }
    // The prefix "change-file:" is 12 characters long: "change-file:a.md" stores "a.md", while the
    // bare prefix fails the length test and ends in the error below.
    if (may == "insert-text") d.insertText = true;
    else if (may == "new-file") d.newFile = true;
    else if (may.starts_with("change-file:") && may.size() > 12) d.changeFile = may.substr(12);
    else {
      return std::unexpected("--may: \"" + may +
                             "\" is not one of insert-text, new-file, change-file:NAME");
    }
  }
  return d;
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// A JavaScript string literal holding `text` (JSON's form is one).
std::string literal(const std::string& text) {
  // With the replace handler, invalid UTF-8 becomes U+FFFD; the default handler would throw.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::expected<std::string, std::string> newManifest(const NewPluginOptions& options) {
  const Declaration d = TOOL_TRY(declarationOf(options));
  if (options.name.empty()) return std::unexpected("--name: a plugin needs a name");
  // Both start as arrays, so an input that was not asked for is written as [] and not null.
  nlohmann::ordered_json notes = nlohmann::ordered_json::array(),
                         text = nlohmann::ordered_json::array();
  // The order is fixed here, whatever the order of the options.
  if (d.notesSelected) notes.push_back("selected");
  if (d.notesAll) notes.push_back("all");
  if (d.textSelected) text.push_back("selected");
  if (d.textAll) text.push_back("all");
  nlohmann::ordered_json output = nlohmann::ordered_json::object();
  // Only what was asked for gets a key. At most one of the two file keys is written, because
  // declarationOf lets no more than one through.
  if (d.newFile) output["newFile"] = true;
  if (d.changeFile) output["changeFile"] = *d.changeFile;
  // The completion is used only together with a file; without one the option has no effect on the
  // manifest.
  if (d.newFile || d.changeFile) output["onCompletion"] = options.completion;
  if (d.insertText) output["insertText"] = true;
  const nlohmann::ordered_json manifest = {
      {"name", options.name},
      {"title", options.title},
      {"description", options.title},
      {"version", "0.1.0"},
      {"releaseDate", today()},
      {"appVersion", "1.0"},
      {"authors", nlohmann::ordered_json::array()},
      {"input", {{"notes", notes}, {"text", text}}},
      {"output", output},
      {"dependencies", nlohmann::ordered_json::array()},
  };
  std::string out = manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // What loading would say of it, said now.
  if (auto decoded = decodeManifest(out); !decoded) {
    return std::unexpected(decoded.error().describe());
  }
  return out;
}

std::expected<std::string, std::string> newScript(const NewPluginOptions& options) {
  const Declaration d = TOOL_TRY(declarationOf(options));
  // The path leads one level up because the declarations lie beside the plugin folder, not in it.
  // It has to agree with where typesPathFor puts them.
  std::string out = "// @ts-check\n/// <reference path=\"../" + folderNameOf(options.folder) +
                    ".d.ts\" />\n\n";
  out += "// Reads and writes exactly what manifest.json declares; `quillantra types` keeps the\n"
         "// declarations beside this folder in step with it.\n";
  // The title passes through literal, so quotes or line feeds in it cannot end the string early:
  // Say "hi" becomes "Say \"hi\"".
  out += "const title = " + literal(options.title) + ";\n";
  out += "const lines = [];\n";
  if (d.notesSelected) {
    // The `${...}` parts are plain text to C++; they are evaluated when the plugin runs.
    out += "for (const note of input.notes.selected) lines.push(`- ${note.filename}`);\n";
  }
  if (d.notesAll) out += "lines.push(`${input.notes.all.length} notes in all`);\n";
  if (d.textSelected) {
    // The fallback to "" lets the script report 0 characters when there is no selection, where
    // reading the length of null would throw.
    out += "const selection = input.text.selected ?? \"\";\n"
           "lines.push(`selected: ${selection.length} characters`);\n";
  }
  if (d.textAll) {
    out += "const noteText = input.text.all ?? \"\";\n"
           "lines.push(`current note: ${noteText.length} characters`);\n";
  }
  // The doubled backslash puts the two characters \n into the script, where they form an escape; a
  // single one would break the JavaScript string across two lines.
  out += "const summary = lines.join(\"\\n\");\n";
  out += "console.log(title, summary);\n";
  if (d.insertText) out += "output.insert.text = summary;\n";
  if (d.newFile) out += "output.newFile.content = `# ${title}\\n\\n${summary}\\n`;\n";
  if (d.changeFile) {
    out += "output.changeFile.content = `# ${output.changeFile.filename}\\n\\n${summary}\\n`;\n";
  }
  return out;
}

std::expected<std::vector<std::string>, std::string> writeNewPlugin(
    const NewPluginOptions& options) {
  const std::string manifest = TOOL_TRY(newManifest(options));
  const std::string script = TOOL_TRY(newScript(options));
  namespace fs = std::filesystem;
  const fs::path folder(options.folder);
  std::error_code error;
  // symlink_status does not follow links, so a link to nowhere counts as existing. is_empty gives
  // false on an error, so what cannot be examined is refused as well. An existing empty folder is
  // accepted.
  if (fs::exists(fs::symlink_status(folder, error)) && !fs::is_empty(folder, error)) {
    return std::unexpected(options.folder + ": already exists and is not empty");
  }
  fs::create_directories(folder, error);
  // Tests the error and not the return value, which is also false when the folder was already
  // there.
  if (error) return std::unexpected(options.folder + ": cannot make the folder: " + error.message());
  const std::string typesPath = typesPathFor(options.folder);
  auto decoded = decodeManifest(manifest);  // checked in newManifest
  const std::pair<std::string, std::string> files[] = {
      {(folder / "manifest.json").string(), manifest},
      {(folder / "main.js").string(), script},
      {typesPath, pluginTypes(*decoded, folderNameOf(options.folder))},
  };
  std::vector<std::string> written;
  for (const auto& [path, text] : files) {
    // Binary mode keeps line feeds as they are on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Tested after close, because buffered text may reach the disk only then, and a full disk
    // would otherwise go unnoticed.
    if (!out) return std::unexpected(path + ": cannot write the file");
    written.push_back(path);
  }
  return written;
}

}  // namespace quillantra::tool

// SPDX-License-Identifier: MIT
#include "plugin_types.h"

#include <filesystem>

#include "quillantra/decoding/decoding_error.h"

namespace quillantra::tool {
namespace {

bool has(const Manifest::Input::Selections& selections, Manifest::Input::Selection selection) {
  return selections.contains(selection);
}

// One member of `input.notes` or `input.text`, or nothing when it is not declared: reading an
// undeclared member is then an error in the editor.
std::string member(bool declared, const std::string& name, const std::string& type,
                   const std::string& doc) {
  // The empty text lets pluginTypes append both members without conditions of its own.
  if (!declared) return "";
  return "    /** " + doc + " */\n    readonly " + name + ": " + type + ";\n";
}

}  // namespace

// A path with a trailing slash has an empty last part: "plugins/word-count/" has no filename, so
// its parent "plugins/word-count" is taken first, which gives "word-count".
std::string folderNameOf(const std::string& folder) {
  std::filesystem::path path(folder);
  if (!path.has_filename()) path = path.parent_path();
  return path.filename().string();
}

std::string typesPathFor(const std::string& folder) {
  std::filesystem::path path(folder);
  // Without this step "plugins/word-count/" would give "plugins/word-count/.d.ts", a file inside
  // the plugin folder instead of beside it.
  if (!path.has_filename()) path = path.parent_path();
  // The ending is appended rather than swapped in as an extension, so a folder "my.plugin" gives
  // "my.plugin.d.ts" and keeps its full name.
  return (path.parent_path() / (path.filename().string() + ".d.ts")).string();
}

// Builds the declarations as one text, in a fixed order: the note type, input, output, then the
// helpers. Only input and output depend on the manifest. Each of their members is declared either
// with its real shape or as never, so a script that uses an undeclared one gets a type error that
// leads to a comment with the reason.
std::string pluginTypes(const Manifest& manifest, const std::string& folderName) {
  using Selection = Manifest::Input::Selection;
  const auto& input = manifest.input();
  const auto& output = manifest.output();
  // A name in a comment: no line break may end the comment early.
  std::string out = "// Types of the plugin \"" + singleLine(folderName) +
                    "\", written by `quillantra types` from its manifest.json.\n"
                    "// Write it again after changing the manifest's input or output.\n\n";
  out +=
      "/** One note the host hands the script. */\n"
      "interface QuillantraNote {\n"
      "  /** The note's full path. */\n"
      "  readonly path: string;\n"
      "  /** The note's file name, e.g. \"202103041230 Shopping list.md\". */\n"
      "  readonly filename: string;\n"
      "  /** The note's text. */\n"
      "  readonly content: string;\n"
      "}\n\n";

  out += "/** What the manifest's \"input\" declares; nothing else can be read. */\n";
  out += "declare const input: {\n";
  // With no selections the whole member is never; with just one, the object holds that one and the
  // other is missing from it.
  if (input.notes().empty()) {
    out += "  /** The manifest reads no notes. */\n  readonly notes: never;\n";
  } else {
    out += "  readonly notes: {\n";
    out += member(has(input.notes(), Selection::all), "all", "readonly QuillantraNote[]",
                  "All notes.");
    out += member(has(input.notes(), Selection::selected), "selected", "readonly QuillantraNote[]",
                  "The notes the user selected.");
    out += "  };\n";
  }
  if (input.text().empty()) {
    out += "  /** The manifest reads no text. */\n  readonly text: never;\n";
  } else {
    out += "  readonly text: {\n";
    // The undefined in the type makes a strict editor check ask the script to handle a missing
    // note or selection.
    out += member(has(input.text(), Selection::all), "all", "string | undefined",
                  "The whole text of the current note; undefined when there is none.");
    out += member(has(input.text(), Selection::selected), "selected", "string | undefined",
                  "The selected text; undefined when nothing is selected.");
    out += "  };\n";
  }
  out += "};\n\n";

  // A manifest declares at most one file output, so at most one of these is true. With no file
  // output both are false, and newFile and changeFile both become never.
  const bool newFile = output.file() && std::holds_alternative<Manifest::Output::New>(*output.file());
  const bool changeFile = output.file() && !newFile;
  out += "/** What the manifest's \"output\" declares; nothing else can be written. */\n";
  out += "declare const output: {\n";
  out += newFile ? "  /** The new note file: set its content. */\n"
                   "  readonly newFile: { content: string; readonly filename: undefined };\n"
                 : "  /** The manifest declares no new file. */\n  readonly newFile: never;\n";
  if (changeFile) {
    // std::get throws when the variant holds another alternative. Everything that is not New
    // counts as Change here, so a third kind of file output would need its own branch above.
    const auto& change = std::get<Manifest::Output::Change>(*output.file());
    // The file name lands inside a comment, so its line breaks must go, as with the folder name in
    // the head.
    out += "  /** The note file \"" + singleLine(change.filename.string()) +
           "\": set its new content. */\n"
           "  readonly changeFile: { content: string; readonly filename: string };\n";
  } else {
    out += "  /** The manifest declares no file change. */\n  readonly changeFile: never;\n";
  }
  out += output.text() ? "  /** The text to insert: set it. */\n"
                         "  readonly insert: { text: string };\n"
                       : "  /** The manifest declares no text to insert. */\n"
                         "  readonly insert: never;\n";
  out += "};\n\n";

  // This part is the same for every plugin. In TypeScript interfaces merge and a var may be
  // declared again with the same type, so Console and console can stand next to a library that
  // declares them too; a const could not.
  out +=
      "/** Helpers the host provides. */\n"
      "declare const utils: {\n"
      "  /** The note identifier in `text` (such as 202103041230), or undefined. */\n"
      "  extractNoteID(text: string): string | undefined;\n"
      "};\n\n"
      "/** Output for the plugin's author: shown by `quillantra run`, and in the host's plugin\n"
      " * console when it has one. */\n"
      "interface Console {\n"
      "  log(...data: any[]): void;\n"
      "  info(...data: any[]): void;\n"
      "  warn(...data: any[]): void;\n"
      "  error(...data: any[]): void;\n"
      "  debug(...data: any[]): void;\n"
      "}\n"
      "declare var console: Console;\n";
  return out;
}

}  // namespace quillantra::tool

// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/manifest/date.h"
#include "quillantra/manifest/file_change_completion.h"
#include "quillantra/pathutils/filename.h"
#include "quillantra/version/version.h"

namespace quillantra {

// A plugin's declaration: who it is, its versions, which host data its script reads and which
// changes it may hand back. A plain immutable value.
class QUILLANTRA_EXPORT Manifest {
 public:
  // One author of the plugin.
  struct Author {
    // The author's name as the manifest gives it.
    std::string name;
    bool operator==(const Author& other) const;
  };

  // Which of the host's data the script may read.
  class Input {
   public:
    // Which part of the host's notes or text.
    enum class Selection { selected, all };
    // A set of selections; empty when the manifest asks for none.
    using Selections = std::set<Selection>;

    // The notes and texts the script may read.
    Input(Selections notes, Selections text) : notes_(std::move(notes)), text_(std::move(text)) {}

    // The notes the script may read: the selected ones, all of them, or none.
    [[nodiscard]] const Selections& notes() const { return notes_; }
    // The text the script may read: the selected text, the current note's whole text, or none.
    [[nodiscard]] const Selections& text() const { return text_; }

    bool operator==(const Input&) const = default;

   private:
    Selections notes_;
    Selections text_;
  };

  // Which changes the script may hand back, and what the host does once a file was written.
  class Output {
   public:
    // The script may replace the content of this one note file.
    struct Change {
      // The file's name as the manifest gives it.
      Filename filename;
      bool operator==(const Change&) const = default;
    };
    // The script may create one new note file.
    struct New {
      bool operator==(const New&) const = default;
    };
    // The one file change a plugin may make.
    using File = std::variant<Change, New>;
    // The text effects a plugin may ask for.
    enum class Text { insert };

    // What the plugin may change, and what the host does after a file change.
    Output(std::optional<File> file, FileChangeCompletion fileChangeCompletion,
           std::optional<Text> text)
        : file_(std::move(file)), fileChangeCompletion_(fileChangeCompletion), text_(text) {}

    // The file the plugin may create or change; none when it may not touch files.
    [[nodiscard]] const std::optional<File>& file() const { return file_; }
    // What the host does once a file was written.
    [[nodiscard]] FileChangeCompletion fileChangeCompletion() const {
      return fileChangeCompletion_;
    }
    // Whether the plugin may insert text; absent when it may not.
    [[nodiscard]] const std::optional<Text>& text() const { return text_; }

    bool operator==(const Output&) const = default;

   private:
    std::optional<File> file_;
    FileChangeCompletion fileChangeCompletion_;
    std::optional<Text> text_;
  };

  // A manifest of the given parts, unchecked.
  Manifest(std::string name, std::string title, std::string description, Version version,
           Date releaseDate, Version appVersion, std::vector<Author> authors, Input input,
           Output output, std::vector<std::string> dependencies);

  // The plugin's name, which is also its identifier (PluginIdentifier).
  [[nodiscard]] const std::string& name() const { return name_; }
  // The title shown to people.
  [[nodiscard]] const std::string& title() const { return title_; }
  // What the plugin does, for people.
  [[nodiscard]] const std::string& description() const { return description_; }
  // The plugin's own version.
  [[nodiscard]] const Version& version() const { return version_; }
  // The day the plugin was released (local midnight).
  [[nodiscard]] Date releaseDate() const { return releaseDate_; }
  // The host version the plugin was written for.
  [[nodiscard]] const Version& appVersion() const { return appVersion_; }
  // The plugin's authors, in the manifest's order.
  [[nodiscard]] const std::vector<Author>& authors() const { return authors_; }
  // Which of the host's data the script may read.
  [[nodiscard]] const Input& input() const { return input_; }
  // Which changes the script may hand back.
  [[nodiscard]] const Output& output() const { return output_; }
  // The names of other plugins this one needs, as the manifest gives them.
  [[nodiscard]] const std::vector<std::string>& dependencies() const { return dependencies_; }

  // Field by field; texts compare as Unicode text (canonical equivalence).
  bool operator==(const Manifest& other) const;

 private:
  std::string name_;
  std::string title_;
  std::string description_;
  Version version_;
  Date releaseDate_;
  Version appVersion_;
  std::vector<Author> authors_;
  Input input_;
  Output output_;
  std::vector<std::string> dependencies_;
};

// The manifest's text for `selection`: "selected" or "all".
[[nodiscard]] QUILLANTRA_EXPORT std::string_view rawValue(Manifest::Input::Selection selection);
// "selected" or "all", case-sensitive, no trimming; else no value.
[[nodiscard]] QUILLANTRA_EXPORT std::optional<Manifest::Input::Selection> selectionFromRawValue(
    std::string_view raw);

}  // namespace quillantra

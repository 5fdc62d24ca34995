#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pathutils/filename.h"
#include "quillantra/export.h"
#include "quillantra/manifest/date.h"
#include "quillantra/manifest/file_change_completion.h"
#include "version/version.h"

namespace quillantra {

// A plugin's declaration: who it is, its versions, which host data its script reads and which
// changes it may hand back. A plain immutable value.
class QUILLANTRA_EXPORT Manifest {
 public:
  struct Author {
    std::string name;
    bool operator==(const Author& other) const;
  };

  class Input {
   public:
    enum class Selection { selected, all };
    using Selections = std::set<Selection>;

    Input(Selections notes, Selections text) : notes_(std::move(notes)), text_(std::move(text)) {}

    [[nodiscard]] const Selections& notes() const { return notes_; }
    [[nodiscard]] const Selections& text() const { return text_; }

    bool operator==(const Input&) const = default;

   private:
    Selections notes_;
    Selections text_;
  };

  class Output {
   public:
    // The script may replace the content of this one note file.
    struct Change {
      Filename filename;
      bool operator==(const Change&) const = default;
    };
    // The script may create one new note file.
    struct New {
      bool operator==(const New&) const = default;
    };
    using File = std::variant<Change, New>;
    enum class Text { insert };

    Output(std::optional<File> file, FileChangeCompletion fileChangeCompletion,
           std::optional<Text> text)
        : file_(std::move(file)), fileChangeCompletion_(fileChangeCompletion), text_(text) {}

    [[nodiscard]] const std::optional<File>& file() const { return file_; }
    [[nodiscard]] FileChangeCompletion fileChangeCompletion() const {
      return fileChangeCompletion_;
    }
    [[nodiscard]] const std::optional<Text>& text() const { return text_; }

    bool operator==(const Output&) const = default;

   private:
    std::optional<File> file_;
    FileChangeCompletion fileChangeCompletion_;
    std::optional<Text> text_;
  };

  Manifest(std::string name, std::string title, std::string description, Version version,
           Date releaseDate, Version appVersion, std::vector<Author> authors, Input input,
           Output output, std::vector<std::string> dependencies);

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const std::string& title() const { return title_; }
  [[nodiscard]] const std::string& description() const { return description_; }
  [[nodiscard]] const Version& version() const { return version_; }
  [[nodiscard]] Date releaseDate() const { return releaseDate_; }
  [[nodiscard]] const Version& appVersion() const { return appVersion_; }
  [[nodiscard]] const std::vector<Author>& authors() const { return authors_; }
  [[nodiscard]] const Input& input() const { return input_; }
  [[nodiscard]] const Output& output() const { return output_; }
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

[[nodiscard]] QUILLANTRA_EXPORT std::string_view rawValue(Manifest::Input::Selection selection);
// "selected" or "all", case-sensitive, no trimming; else no value.
[[nodiscard]] QUILLANTRA_EXPORT std::optional<Manifest::Input::Selection> selectionFromRawValue(
    std::string_view raw);

}  // namespace quillantra

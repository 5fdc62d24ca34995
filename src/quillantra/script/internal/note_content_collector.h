// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "quillantra/manifest/file_change_completion.h"
#include "quillantra/pathutils/filename.h"
#include "quillantra/script/file_effect.h"

namespace quillantra {

// What a script writes to a note file's `content`: the base of output.newFile and
// output.changeFile. Lives for one run (or as long as a script object holds it).
class NoteContentCollector {
 public:
  virtual ~NoteContentCollector() = default;

  [[nodiscard]] const std::string& content() const { return content_; }
  [[nodiscard]] bool contentDidChange() const { return contentDidChange_; }
  // Every write counts, the empty string and the value already held included.
  void setContent(std::string content) {
    content_ = std::move(content);
    contentDidChange_ = true;
  }

  // The script-visible file name; none for a new file.
  [[nodiscard]] virtual std::optional<std::string> filename() const { return std::nullopt; }
  [[nodiscard]] virtual FileMutation mutation() const = 0;
  // The file change, once the script wrote `content`.
  [[nodiscard]] std::optional<FileEffect> effect(FileChangeCompletion completion) const {
    if (!contentDidChange_) return std::nullopt;
    return FileEffect{mutation(), completion};
  }

 protected:
  NoteContentCollector() = default;

 private:
  bool contentDidChange_ = false;
  std::string content_;
};

// output.newFile: the content of one new note file.
class NewFileContentCollector final : public NoteContentCollector {
 public:
  [[nodiscard]] static std::shared_ptr<NewFileContentCollector> make() {
    return std::shared_ptr<NewFileContentCollector>(new NewFileContentCollector());
  }
  [[nodiscard]] FileMutation mutation() const override { return FileMutation::create(content()); }

 private:
  NewFileContentCollector() = default;
};

// output.changeFile: the new content of the one note file the manifest names.
class ChangeFileContentCollector final : public NoteContentCollector {
 public:
  [[nodiscard]] static std::shared_ptr<ChangeFileContentCollector> make(Filename filename) {
    return std::shared_ptr<ChangeFileContentCollector>(
        new ChangeFileContentCollector(std::move(filename)));
  }
  [[nodiscard]] const Filename& declaredFilename() const { return filename_; }
  [[nodiscard]] std::optional<std::string> filename() const override { return filename_.string(); }
  // Always the declared file name, whatever the script did.
  [[nodiscard]] FileMutation mutation() const override {
    return FileMutation::change(filename_, content());
  }

 private:
  explicit ChangeFileContentCollector(Filename filename) : filename_(std::move(filename)) {}
  Filename filename_;
};

}  // namespace quillantra

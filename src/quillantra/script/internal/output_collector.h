// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "quillantra/manifest/manifest.h"
#include "quillantra/script/effects.h"
#include "quillantra/script/internal/insert_text_collector.h"
#include "quillantra/script/internal/note_content_collector.h"

namespace quillantra {

// The run's `output`: one collector per declared output, none for the others.
class OutputCollector {
 public:
  [[nodiscard]] static std::shared_ptr<OutputCollector> make(
      FileChangeCompletion fileChangeCompletion,
      std::shared_ptr<NewFileContentCollector> newFileContentCollector,
      std::shared_ptr<ChangeFileContentCollector> changeFileContentCollector,
      std::shared_ptr<InsertTextCollector> insertTextCollector);
  // Fresh collectors for one run of a plugin with this output declaration.
  [[nodiscard]] static std::shared_ptr<OutputCollector> make(const Manifest::Output& declaration);

  [[nodiscard]] FileChangeCompletion fileChangeCompletion() const { return fileChangeCompletion_; }
  [[nodiscard]] const std::shared_ptr<NewFileContentCollector>& newFileContentCollector() const {
    return newFile_;
  }
  [[nodiscard]] const std::shared_ptr<ChangeFileContentCollector>& changeFileContentCollector()
      const {
    return changeFile_;
  }
  [[nodiscard]] const std::shared_ptr<InsertTextCollector>& insertTextCollector() const {
    return insert_;
  }

  // What the script wrote: a text effect if it wrote `insert.text`, then a file effect for a
  // written new file and one for a written changed file. Changes nothing.
  [[nodiscard]] Effects effects() const;

 private:
  OutputCollector(FileChangeCompletion fileChangeCompletion,
                  std::shared_ptr<NewFileContentCollector> newFile,
                  std::shared_ptr<ChangeFileContentCollector> changeFile,
                  std::shared_ptr<InsertTextCollector> insert)
      : fileChangeCompletion_(fileChangeCompletion),
        newFile_(std::move(newFile)),
        changeFile_(std::move(changeFile)),
        insert_(std::move(insert)) {}

  FileChangeCompletion fileChangeCompletion_;
  std::shared_ptr<NewFileContentCollector> newFile_;
  std::shared_ptr<ChangeFileContentCollector> changeFile_;
  std::shared_ptr<InsertTextCollector> insert_;
};

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/output_collector.h"

#include <optional>
#include <vector>

#include "quillantra/base/internal/compacted.h"

namespace quillantra {

// Groups the collectors of a run's declared outputs and turns what they hold into Effects. One
// make takes collectors that already exist; the other builds them from a manifest's declaration
// and passes them to the first. A null collector stands for an output that is not declared, and
// effects() passes over it.
std::shared_ptr<OutputCollector> OutputCollector::make(
    FileChangeCompletion fileChangeCompletion,
    std::shared_ptr<NewFileContentCollector> newFileContentCollector,
    std::shared_ptr<ChangeFileContentCollector> changeFileContentCollector,
    std::shared_ptr<InsertTextCollector> insertTextCollector) {
  return std::shared_ptr<OutputCollector>(
      new OutputCollector(fileChangeCompletion, std::move(newFileContentCollector),
                          std::move(changeFileContentCollector), std::move(insertTextCollector)));
}

std::shared_ptr<OutputCollector> OutputCollector::make(const Manifest::Output& declaration) {
  std::shared_ptr<NewFileContentCollector> newFile;
  std::shared_ptr<ChangeFileContentCollector> changeFile;
  if (const auto& file = declaration.file()) {
    // A declared file output is either a change or a new file, so at most one of the two
    // collectors is built here.
    if (const auto* change = std::get_if<Manifest::Output::Change>(&*file)) {
      changeFile = ChangeFileContentCollector::make(change->filename);
    } else {
      newFile = NewFileContentCollector::make();
    }
  }
  std::shared_ptr<InsertTextCollector> insert;
  if (declaration.text()) insert = InsertTextCollector::make();
  return make(declaration.fileChangeCompletion(), std::move(newFile), std::move(changeFile),
              std::move(insert));
}

Effects OutputCollector::effects() const {
  Effects effects;
  if (insert_) {
    if (auto effect = insert_->effect()) effects.textEffects.push_back(std::move(*effect));
  }
  // The order of this list is the order of the file effects: create before change, whichever was
  // written first. Collectors without an effect give nullopt, which compacted drops.
  const std::vector<std::optional<FileEffect>> candidates{
      newFile_ ? newFile_->effect(fileChangeCompletion_) : std::nullopt,
      changeFile_ ? changeFile_->effect(fileChangeCompletion_) : std::nullopt,
  };
  effects.fileEffects = compacted(candidates);
  return effects;
}

}  // namespace quillantra

#pragma once

#include "quillantra/manifest/file_change_completion.h"
#include "quillantra/script/file_mutation.h"

namespace quillantra {

// One note file change that a run asks for, and what the host does once it is written.
struct FileEffect {
  FileMutation mutation;
  FileChangeCompletion completion;
  bool operator==(const FileEffect&) const = default;
};

}  // namespace quillantra

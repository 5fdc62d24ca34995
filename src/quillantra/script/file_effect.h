// SPDX-License-Identifier: MIT
#pragma once

#include "quillantra/export.h"
#include "quillantra/manifest/file_change_completion.h"
#include "quillantra/script/file_mutation.h"

namespace quillantra {

// One note file change that a run asks for, and what the host does once it is written.
struct QUILLANTRA_EXPORT FileEffect {
  // The file to create, or the file to change and its new content.
  FileMutation mutation;
  // What the host does once the file was written.
  FileChangeCompletion completion;
  bool operator==(const FileEffect&) const = default;
};

}  // namespace quillantra

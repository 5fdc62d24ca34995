// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace quillantra::notes {

// A folder of the build tree, given relative to the program's own folder, while the program
// runs from its build tree (the tree's CMakeCache.txt sits where the build says); empty for an
// installed program, which looks for its files only inside its prefix and so names no folder
// of the machine it was built on.
QString buildTreeFolder(const char* relativeToProgram);

}  // namespace quillantra::notes

// SPDX-License-Identifier: MIT
#include "build_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quillantra::notes {

// Resolves a folder next to the running program, but only where the CMakeCache.txt probe succeeds;
// other programs get an empty string back.
QString buildTreeFolder(const char* relativeToProgram) {
  const QString here = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  if (!QFileInfo::exists(here + QStringLiteral(QUILLANTRA_NOTES_BUILD_ROOT "/CMakeCache.txt")))
    return {};
  return QDir::cleanPath(here + QString::fromUtf8(relativeToProgram));
}

}  // namespace quillantra::notes

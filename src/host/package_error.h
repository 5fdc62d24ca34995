// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/export.h"

namespace quillantra {

// Why a plugin could not be packed, verified or installed, or a key made or read. Every
// refusal of a package comes before anything is written.
struct QUILLANTRA_EXPORT PackageError {
  // What kind of refusal it is.
  enum class Kind {
    // A file, folder or key could not be read or written; the message names it and the cause.
    fileSystem,
    // The archive is no package: not a tar archive, cut short, or without its index.
    malformed,
    // An entry's name is absolute, holds "..", a sub-folder or is not valid UTF-8, or the
    // entry is a link, a device or a FIFO.
    unsafeEntry,
    // More files or more bytes than a plugin may have.
    tooLarge,
    // The index does not describe the files: another content digest, fingerprint, name or
    // version.
    indexMismatch,
    // The signature does not verify with the key it names.
    badSignature,
    // A key file holds no Ed25519 key of the kind expected.
    badKey,
    // The plugin's files do not load as a plugin.
    notAPlugin,
    // The package's plugin has the name of a built-in plugin.
    builtInName,
    // A plugin of that name is installed and replacing it was not asked for.
    alreadyInstalled,
  };

  Kind kind;  // what kind of refusal it is
  // What was refused and where, e.g. "plugin/../evil: the name holds \"..\"".
  std::string message;

  // The message as one line.
  [[nodiscard]] std::string describe() const { return message; }

  bool operator==(const PackageError&) const = default;
};

}  // namespace quillantra

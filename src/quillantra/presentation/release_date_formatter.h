// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/export.h"
#include "quillantra/manifest/date.h"

namespace quillantra {

// A release date as the management screen shows it: the medium date style without a time, in
// the default locale (with its calendar) and time zone in effect at the moment of the call.
// One formatter serves the process; it is built on first use and rebuilt only when the default
// locale or time zone has changed since. Safe to call from several threads at once.
[[nodiscard]] QUILLANTRA_EXPORT std::string formatReleaseDate(Date date);

}  // namespace quillantra

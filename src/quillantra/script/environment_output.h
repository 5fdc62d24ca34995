// SPDX-License-Identifier: MIT
#pragma once

#include "quillantra/export.h"
#include "quillantra/manifest/manifest.h"

namespace quillantra {

// A context's copy of the manifest's output declaration (Environment::Output): the source
// of every run's OutputCollector.
struct QUILLANTRA_EXPORT EnvironmentOutput {
  // What the manifest lets the script change.
  Manifest::Output configuration;
  bool operator==(const EnvironmentOutput&) const = default;
};

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

namespace quillantra {

// Collects the garbage of the context's group now, before returning, so that the memory of
// large unreachable values is given back at once.
void collectGarbage(JSContextRef context);

// Collects, now, only what was made since the group's last collection: cheap when little of it
// is still reachable, as after a run whose input is dropped.
void collectYoungGarbage(JSContextRef context);

}  // namespace quillantra

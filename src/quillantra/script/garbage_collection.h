#pragma once

#include <JavaScriptCore/JavaScript.h>

namespace quillantra {

// Collects the garbage of the context's group now, before returning, so that the memory of
// large unreachable values is given back at once.
void collectGarbage(JSContextRef context);

}  // namespace quillantra

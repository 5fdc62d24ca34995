// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/garbage_collection.h"

#ifdef QUILLANTRA_GC_HINT_ONLY
void quillantra::collectGarbage(JSContextRef context) { JSGarbageCollect(context); }
void quillantra::collectYoungGarbage(JSContextRef context) { JSGarbageCollect(context); }
#else
// Exported by the engine library without a public header: a full collection, or one of what
// was made since the last collection, each followed by a sweep, synchronously. The public
// JSGarbageCollect only hints that garbage exists.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef context);
extern "C" void JSSynchronousEdenCollectForDebugging(JSContextRef context);

void quillantra::collectGarbage(JSContextRef context) {
  JSSynchronousGarbageCollectForDebugging(context);
}

void quillantra::collectYoungGarbage(JSContextRef context) {
  JSSynchronousEdenCollectForDebugging(context);
}
#endif

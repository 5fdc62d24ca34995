// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/garbage_collection.h"

#ifdef QUILLANTRA_GC_HINT_ONLY
// Runs a full or a young collection on the context's group; with QUILLANTRA_GC_HINT_ONLY defined
// both functions make the same JSGarbageCollect call, so the young one is no narrower there.
void quillantra::collectGarbage(JSContextRef context) { JSGarbageCollect(context); }
void quillantra::collectYoungGarbage(JSContextRef context) { JSGarbageCollect(context); }
#else
#include "quillantra/script/internal/engine_library.h"

void quillantra::collectGarbage(JSContextRef context) {
  JSSynchronousGarbageCollectForDebugging(context);
}

void quillantra::collectYoungGarbage(JSContextRef context) {
  JSSynchronousEdenCollectForDebugging(context);
}
#endif

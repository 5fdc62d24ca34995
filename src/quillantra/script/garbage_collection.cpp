#include "quillantra/script/garbage_collection.h"

#ifdef QUILLANTRA_GC_HINT_ONLY
void quillantra::collectGarbage(JSContextRef context) { JSGarbageCollect(context); }
#else
// Exported by the engine library without a public header: a full collection followed by a
// sweep, synchronously. The public JSGarbageCollect only hints that garbage exists.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef context);

void quillantra::collectGarbage(JSContextRef context) {
  JSSynchronousGarbageCollectForDebugging(context);
}
#endif

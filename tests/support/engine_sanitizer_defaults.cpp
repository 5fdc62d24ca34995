// Sanitizer settings for every test program that runs the engine, read by the sanitizer
// runtimes at start-up (unused in a build without sanitizers). They cover the engine library only,
// which is not instrumented; everything of ours stays fully checked.

#include <cstddef>
#include <cstdlib>
#include <string>

extern "C" {

// The engine allocates a small per-thread record for each thread that entered it and never
// frees it when the thread ends (one allocation of about 50 bytes per such thread).
const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk-4.1.so\n"; }

// The engine, built without RTTI, releases its own shared_ptr control blocks through the
// instrumented libstdc++ code that the test program exports; UBSan cannot read their vptr.
__attribute__((no_sanitize("address", "undefined"))) const char* __ubsan_default_options() {
  // Called while the sanitizer runtime starts, before its shadow memory exists: the path is
  // put together in a static buffer, by plain uninstrumented loops.
  static char options[4096];
  const char* const file = __FILE__;
  const char* const prefix = "print_stacktrace=1:suppressions=";
  const char* const suppressions = "/ubsan_suppressions.txt";
  std::size_t folder = 0;
  for (std::size_t i = 0; file[i] != '\0'; ++i) {
    if (file[i] == '/') folder = i;
  }
  std::size_t n = 0;
  for (std::size_t i = 0; prefix[i] != '\0' && n + 1 < sizeof options; ++i)
    options[n++] = prefix[i];
  for (std::size_t i = 0; i < folder && n + 1 < sizeof options; ++i) options[n++] = file[i];
  for (std::size_t i = 0; suppressions[i] != '\0' && n + 1 < sizeof options; ++i) {
    options[n++] = suppressions[i];
  }
  options[n] = '\0';
  return options;
}

// The engine is not instrumented: its own lock-free synchronisation (parking lot, heap
// helper threads, its GLib run loop) is invisible to ThreadSanitizer, so the allocations,
// locks and file descriptors it and GLib make
// are left out of the analysis; and its collector stops the threads it scans with a signal
// whose handler changes errno. Races in our code, including our engine callbacks, are still
// reported.
const char* __tsan_default_suppressions() {
  return "called_from_lib:libjavascriptcoregtk-4.1.so\n"
         "called_from_lib:libglib-2.0.so\n"
         "signal:libjavascriptcoregtk-4.1.so\n";
}

}  // extern "C"

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer holds back asynchronous signals until the thread next calls instrumented
// code, which compiled script code never does. The engine's concurrent collector suspends the
// threads it scans with such a signal and would deadlock: collect on the thread that runs
// scripts instead. (The library itself makes the engine poll for the traps that stop a script
// at its time limit.) Set before any other start-up code can start the engine, which reads
// its settings once.
__attribute__((constructor(101))) static void avoidEngineSignals() {
  setenv("JSC_useConcurrentGC", "false", /*overwrite=*/0);
}
#endif

// SPDX-License-Identifier: MIT
// Sanitizer settings for every test program that runs the engine, read by the sanitizer
// runtimes at start-up (unused in a build without sanitizers). They cover the engine library only,
// which is not instrumented; everything of ours stays fully checked.

#include <cstddef>
#include <cstdlib>
#include <string>

namespace {

// "<prefix><this folder>/<file>" in `options`. Called while a sanitizer runtime starts,
// before its shadow memory exists: put together by plain uninstrumented loops.
__attribute__((no_sanitize("address", "undefined", "thread"))) void optionsWithFile(
    char* options, std::size_t size, const char* prefix, const char* file) {
  const char* const source = __FILE__;
  std::size_t folder = 0;
  for (std::size_t i = 0; source[i] != '\0'; ++i) {
    if (source[i] == '/') folder = i;
  }
  std::size_t n = 0;
  for (std::size_t i = 0; prefix[i] != '\0' && n + 1 < size; ++i) options[n++] = prefix[i];
  for (std::size_t i = 0; i <= folder && n + 1 < size; ++i) options[n++] = source[i];
  for (std::size_t i = 0; file[i] != '\0' && n + 1 < size; ++i) options[n++] = file[i];
  options[n] = '\0';
}

}  // namespace

extern "C" {

// The engine allocates a small per-thread record for each thread that entered it and never
// frees it when the thread ends (one allocation of about 50 bytes per such thread). The font
// configuration library under the Qt widget tests keeps its cache for the life of the process.
const char* __lsan_default_suppressions() {
  return "leak:libjavascriptcoregtk-4.1.so\nleak:libfontconfig.so\n";
}

// No fake stack frames, also where code was built to use them at run time (the build itself
// turns them off, see cmake/QuillantraSanitizers.cmake): locals moved into them are heap
// memory that the engine's conservative scan of the stack cannot see, so engine values held
// there would be collected while still in use.
__attribute__((no_sanitize("address", "undefined"))) const char* __asan_default_options() {
  return "detect_stack_use_after_return=0";
}

// The engine, built without RTTI, releases its own shared_ptr control blocks through the
// instrumented libstdc++ code that the test program exports; UBSan cannot read their vptr.
__attribute__((no_sanitize("address", "undefined"))) const char* __ubsan_default_options() {
  static char options[4096];
  optionsWithFile(options, sizeof options,
                  "print_stacktrace=1:suppressions=", "ubsan_suppressions.txt");
  return options;
}

// The engine's own synchronisation is invisible to ThreadSanitizer (tsan_suppressions.txt
// says what is left out); races in our code, including our engine callbacks, are still
// reported.
__attribute__((no_sanitize("thread"))) const char* __tsan_default_options() {
  static char options[4096];
  optionsWithFile(options, sizeof options, "suppressions=", "tsan_suppressions.txt");
  return options;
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

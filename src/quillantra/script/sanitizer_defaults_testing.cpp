// Sanitizer settings for the script runtime tests, read by the sanitizer runtimes at start-up
// (unused in a build without sanitizers). They cover the engine library only, which is not
// instrumented; everything of ours stays fully checked.

#include <string>

extern "C" {

// The engine allocates a small per-thread record for each thread that entered it and never
// frees it when the thread ends (one allocation of about 50 bytes per such thread).
const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk-4.1.so\n"; }

// The engine, built without RTTI, releases its own shared_ptr control blocks through the
// instrumented libstdc++ code that the test program exports; UBSan cannot read their vptr.
const char* __ubsan_default_options() {
  static const std::string options =
      "print_stacktrace=1:suppressions=" +
      std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) +
      "/ubsan_suppressions.txt";
  return options.c_str();
}

// The engine's own threads and locks are invisible to ThreadSanitizer (the library is not
// instrumented); what it reports inside the engine is not a race of ours.
const char* __tsan_default_suppressions() {
  return "race:libjavascriptcoregtk-4.1.so\n"
         "deadlock:libjavascriptcoregtk-4.1.so\n";
}

}  // extern "C"

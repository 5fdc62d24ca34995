#include "quillantra/script/engine_options.h"

// The engine's option setters, exported by the engine library; the C API has no other way
// to change an option. Declared here with plain int for the platform's boolean so that the
// engine's toolkit headers stay out of the library.
extern "C" {
int jsc_options_set_boolean(const char* option, int value);
int jsc_options_get_boolean(const char* option, int* value);
}

namespace quillantra {

bool enginePollsForTraps() {
  int value = 0;
  return jsc_options_get_boolean("usePollingTraps", &value) != 0 && value != 0;
}

void applyEngineOptions() {
  // Setting an option after the engine made its first virtual machine is fatal, so it is set
  // only when it is not on already, and only once.
  static const bool applied = [] {
    if (enginePollsForTraps()) return true;
    return jsc_options_set_boolean("usePollingTraps", 1) != 0;
  }();
  (void)applied;
}

namespace {
// At load time, before the host's own code can start the engine. (A test program's
// sanitizer settings for the engine run before this, at constructor priority 101.)
__attribute__((constructor)) void applyEngineOptionsAtLoad() { applyEngineOptions(); }
}  // namespace

}  // namespace quillantra

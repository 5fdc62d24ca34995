// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/engine_options.h"

#include <cstdlib>

// The engine's option setters, exported by the engine library; the C API has no other way
// to change an option. Declared here with plain int for the platform's boolean so that the
// engine's toolkit headers stay out of the library.
extern "C" {
int jsc_options_set_boolean(const char* option, int value);
int jsc_options_get_boolean(const char* option, int* value);
int jsc_options_set_uint(const char* option, unsigned value);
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
    // One marking thread, set only along with the traps, while no virtual machine can exist
    // yet. The collections a run sets off are small (a run's young objects, or its input
    // once dropped), and waking a dozen helper threads for each costs more than they mark:
    // runs over a thousand notes took twice as long with them. Someone tuning the engine
    // through its own environment variable keeps that setting.
    if (std::getenv("JSC_numberOfGCMarkers") == nullptr) {
      (void)jsc_options_set_uint("numberOfGCMarkers", 1);
    }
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

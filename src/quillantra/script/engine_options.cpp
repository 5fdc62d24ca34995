// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/engine_options.h"

#include <cstdlib>

#include "quillantra/script/internal/engine_library.h"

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

}  // namespace quillantra

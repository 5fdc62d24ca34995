// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

namespace quillantra {

// Waits for killed runners off the caller's path. A runner's exit takes the kernel a while
// (its whole address space is torn down before its parent can collect it), and nothing the
// host does next needs that to have finished: the host hands the process here once it has
// sent the kill, and one thread of the host's collects each in turn, so none is left a zombie.
// That thread is never joined: a host that ends leaves the killed processes to the system,
// which collects them in its place.
class RunnerReaper {
 public:
  // Collects `pid`, a child of this process that was sent SIGKILL, in the background.
  static void collect(pid_t pid);
};

}  // namespace quillantra

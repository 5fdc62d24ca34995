// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quillantra {

// A runner program just started, or why it could not be.
struct RunnerSpawn {
  pid_t pid = -1;
  int error = 0;  // the errno of a start that failed; 0 once started
  // Started in new user, PID, network, mount and IPC namespaces, mapped to user 65534.
  bool inNamespaces = false;
};

// Starts `arguments[0]` with `channel` as its descriptor 3, /dev/null on 0 to 2 and nothing
// else, in a new session, with an empty environment and every signal at its default.
//
// With `namespaces`, the program starts in new user, PID, network, mount and IPC namespaces,
// as user and group 65534 inside, mapped to 65534 outside when the host is root and to the
// host's own user otherwise; it keeps one capability, to administer its own mount namespace,
// with which it replaces its root by an empty one once its libraries are loaded. Where the
// kernel refuses new namespaces (unprivileged user namespaces disabled, a container's
// policy) it starts as without them, and says so; likewise when the program cannot be started in
// them (out of reach of user 65534, say).
//
// Must be called from a thread that outlives the program: its parent-death signal is tied
// to that thread.
[[nodiscard]] RunnerSpawn spawnRunner(const std::vector<std::string>& arguments, int channel,
                                      bool namespaces);

}  // namespace quillantra

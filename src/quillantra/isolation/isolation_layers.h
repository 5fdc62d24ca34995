// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace quillantra {

// The layers of the sandbox around a runner, as its first report said. Each layer is put in
// place where the kernel allows it; where it refuses one (a kernel without Landlock, or
// without namespaces for users without privileges) the others still stand.
struct IsolationLayers {
  // Only the system calls a run needs, their arguments checked: no files opened, no
  // processes started, signals and scheduling only on the runner itself.
  bool systemCallFilter = false;
  // The runner runs as user 65534 (or is mapped to it) and holds no capabilities.
  bool unprivilegedUser = false;
  // A user namespace of its own: its capabilities there count for nothing outside.
  bool userNamespace = false;
  // A PID namespace of its own: no other process can be named.
  bool pidNamespace = false;
  // A network namespace of its own: no network but an unconnected loopback.
  bool networkNamespace = false;
  // A mount namespace whose root is an empty folder: no path names any file, so not even a
  // file's size or existence can be learnt.
  bool mountNamespace = false;
  // An IPC namespace of its own: no shared memory or message queues of other processes.
  bool ipcNamespace = false;
  // Landlock denies every file access the kernel can deny.
  bool landlock = false;

  // The names of the layers not in force, in the order above.
  [[nodiscard]] std::vector<std::string> missing() const {
    std::vector<std::string> names;
    const std::pair<bool, const char*> all[] = {
        {systemCallFilter, "system-call filter"}, {unprivilegedUser, "unprivileged user"},
        {userNamespace, "user namespace"},        {pidNamespace, "PID namespace"},
        {networkNamespace, "network namespace"},  {mountNamespace, "mount namespace"},
        {ipcNamespace, "IPC namespace"},          {landlock, "Landlock"},
    };
    for (const auto& [present, name] : all) {
      if (!present) names.emplace_back(name);
    }
    return names;
  }
  bool operator==(const IsolationLayers&) const = default;
};

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <mutex>

namespace quillantra {

// Lets one thread at a time use an engine context group. The engine's own lock serialises
// single calls into a group, but threads contending for it can abort the process inside the
// engine: seen when threads enter a group for the first time while another thread is in it.
// Holding this lock around every whole step on a group (making a context, a run, releasing
// a context or the group) means no two threads ever meet at the engine's lock. Recursive, so
// that a host callback may run another context of the same group on its thread. Copies share
// the one lock.
class JSGroupLock {
 public:
  using Hold = std::unique_lock<std::recursive_mutex>;

  JSGroupLock() : mutex_(std::make_shared<std::recursive_mutex>()) {}

  [[nodiscard]] Hold hold() const { return Hold(*mutex_); }

 private:
  std::shared_ptr<std::recursive_mutex> mutex_;
};

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <optional>

#include "quillantra/script/internal/js_context_group.h"
#include "quillantra/script/internal/js_group_lock.h"

namespace quillantra {

class PromiseRejectionTracker;
class PropertyDefiner;

// One engine context group set up for running plugins, with what every context made in it
// shares: the lock that all users of the group hold, the promise rejection tracker and the
// property definer. The in-process environment holds one; so does each runner process.
class EngineGroup {
 public:
  EngineGroup();
  EngineGroup(const EngineGroup&) = delete;
  EngineGroup& operator=(const EngineGroup&) = delete;
  // Under the lock: contexts of the group may still run on other threads.
  ~EngineGroup();

  // False when the engine gave no group or could not set it up: no context can be made.
  [[nodiscard]] bool usable() const { return group_ && *group_ && rejections_ && definer_; }

  [[nodiscard]] JSContextGroupRef group() const { return group_ ? group_->get() : nullptr; }
  [[nodiscard]] const JSGroupLock& lock() const { return lock_; }
  // Only when usable.
  [[nodiscard]] const PromiseRejectionTracker& rejections() const { return *rejections_; }
  [[nodiscard]] const PropertyDefiner& definer() const { return *definer_; }

 private:
  JSGroupLock lock_;
  std::optional<JSContextGroup> group_;                  // empty once released
  std::unique_ptr<PromiseRejectionTracker> rejections_;  // released before the group
  std::unique_ptr<PropertyDefiner> definer_;             // likewise
};

}  // namespace quillantra

// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/engine_group.h"

#include "quillantra/script/internal/output_js_exports.h"
#include "quillantra/script/internal/promise_rejection_tracker.h"

namespace quillantra {

EngineGroup::EngineGroup() {
  const JSGroupLock::Hold hold = lock_.hold();
  group_ = JSContextGroup::create();
  // When no group could be made, group_ is set but empty, and rejections_ and definer_ stay null.
  if (!*group_) return;
  rejections_ = std::make_unique<PromiseRejectionTracker>(group_->get());
  definer_ = std::make_unique<PropertyDefiner>(group_->get());
}

EngineGroup::~EngineGroup() {
  const JSGroupLock lock = lock_;  // outlives the members released under it
  const JSGroupLock::Hold hold = lock.hold();
  // Reverse order of construction: both helpers were built from the group's raw handle, so they go
  // before group_ does.
  definer_.reset();
  rejections_.reset();
  group_.reset();
}

}  // namespace quillantra

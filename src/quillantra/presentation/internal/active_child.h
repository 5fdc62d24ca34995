// SPDX-License-Identifier: MIT
#pragma once

namespace quillantra {

// A container that shows one child at a time (the detail area of the plugin list). The
// toolkit's container implements these steps; setActiveChild decides when each runs.
template <class Child>
class ChildContainer {
 public:
  virtual ~ChildContainer() = default;
  // Takes the child's view out of the container's view.
  virtual void removeView(Child& child) = 0;
  // Detaches every child the container has, not only the active one.
  virtual void detachAllChildren() = 0;
  // Puts the child's view into the container, filling it, and makes it a child.
  virtual void attach(Child& child) = 0;
};

// Makes next (none allowed) the active child. When it is the active one already, or both are
// none, nothing at all happens; otherwise the current child's view is removed, every child is
// detached, next is stored and then attached. Returns whether anything changed.
template <class Child>
bool setActiveChild(Child*& active, Child* next, ChildContainer<Child>& container) {
  if (active == next) return false;
  if (active != nullptr) container.removeView(*active);
  container.detachAllChildren();
  active = next;
  if (next != nullptr) container.attach(*next);
  return true;
}

}  // namespace quillantra

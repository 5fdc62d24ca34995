// SPDX-License-Identifier: MIT
#include "quillantra/presentation/internal/active_child.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillantra {
namespace {

// Runs setActiveChild through a chain of changes and checks its result, the container calls it
// makes and the active pointer it updates. The container only logs each call as text, so that the
// order of the calls can be compared.
struct Child {
  std::string name;
};

class RecordingContainer : public ChildContainer<Child> {
 public:
  std::vector<std::string> calls;
  void removeView(Child& child) override { calls.push_back("remove " + child.name); }
  void detachAllChildren() override { calls.push_back("detach all"); }
  void attach(Child& child) override { calls.push_back("attach " + child.name); }
};

TEST(SetActiveChild, StepsInOrderAndNothingForTheSameChild) {
  Child empty{"empty"};
  Child plugin{"plugin"};
  struct Step {
    Child* next;
    bool changes;
    std::vector<std::string> calls;
  };
  // The order of the steps matters: each starts from the child that the step before left active,
  // so repeating a child tests the case without a change.
  const Step steps[] = {
      {nullptr, false, {}}, {&empty, true, {"detach all", "attach empty"}},
      {&empty, false, {}},  {&plugin, true, {"remove empty", "detach all", "attach plugin"}},
      {&plugin, false, {}}, {nullptr, true, {"remove plugin", "detach all"}},
  };
  Child* active = nullptr;
  for (const auto& step : steps) {
    // A new container per step means its log holds that step's calls alone.
    RecordingContainer container;
    EXPECT_EQ(setActiveChild(active, step.next, container), step.changes);
    EXPECT_EQ(container.calls, step.calls);
    EXPECT_EQ(active, step.next);
  }
}

}  // namespace
}  // namespace quillantra

// SPDX-License-Identifier: MIT
#include "quillantra/base/internal/engine_handle.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace quillantra {
namespace {

// Reference counts of fake engine objects, kept by the traits' state.
using Counts = std::map<int, int>;

struct CountingTraits {
  using Ref = const int*;
  Counts* counts = nullptr;
  void retain(Ref ref) const { ++(*counts)[*ref]; }
  void release(Ref ref) const { --(*counts)[*ref]; }
};
using Handle = EngineHandle<CountingTraits>;

TEST(EngineHandle, EveryRetainIsMatchedByOneRelease) {
  Counts counts;
  const int a = 1;
  const int b = 2;
  {
    Handle adopted = Handle::adopt(&a, {&counts});  // owns the caller's reference
    EXPECT_EQ(counts[1], 0);
    Handle retained = Handle::retain(&b, {&counts});
    EXPECT_EQ(counts[2], 1);
    {
      Handle copy = adopted;
      EXPECT_EQ(counts[1], 1);
      Handle moved = std::move(copy);
      EXPECT_FALSE(copy);
      EXPECT_EQ(moved.get(), &a);
      EXPECT_EQ(counts[1], 1);
      moved = retained;  // lets go of a, shares b
      EXPECT_EQ(counts[1], 0);
      EXPECT_EQ(counts[2], 2);
      moved = moved;
      EXPECT_EQ(counts[2], 2);
    }
    EXPECT_EQ(counts[2], 1);
  }
  // The adopted reference was released once, the retained one given back.
  EXPECT_EQ(counts, (Counts{{1, -1}, {2, 0}}));
}

TEST(EngineHandle, NullIsNeverRetainedOrReleased) {
  Counts counts;
  {
    Handle empty;
    Handle retained = Handle::retain(nullptr, {&counts});
    Handle copy = retained;
    EXPECT_FALSE(empty);
    EXPECT_FALSE(copy);
  }
  EXPECT_TRUE(counts.empty());
}

}  // namespace
}  // namespace quillantra

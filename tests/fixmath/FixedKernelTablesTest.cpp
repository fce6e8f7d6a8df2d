// The two kernel tables: one slot per word count, squares through their own slot.
#include "fixmath/FixedKernelTables.h"

#include <gtest/gtest.h>

#include <string>

#include "KernelTestSupport.h"

namespace {

using namespace kerneltest;
using fixmath::FixedMultiplyKernelTable;
using fixmath::FixedSquareKernelTable;

TEST(FixedKernelTables, SlotsTwoTo120HoldTheirKernelsAndTheOthersAreNull) {
  for (int slot : {0, 1, 121}) {
    EXPECT_EQ(FixedMultiplyKernelTable[slot], nullptr);
    EXPECT_EQ(FixedSquareKernelTable[slot], nullptr);
  }
  for (int n = 2; n <= 120; ++n) {
    EXPECT_EQ(FixedMultiplyKernelTable[n], MultiplyKernel(n));
    EXPECT_NE(FixedSquareKernelTable[n], nullptr);
  }
}

// What the callers rely on when they pick the square table for p == q.
TEST(FixedKernelTables, SquareSlotInPlaceGivesWhatTheMultiplySlotGivesOnACopy) {
  std::mt19937_64 random(7);
  for (int n = 2; n <= 120; ++n) {
    SCOPED_TRACE("n = " + std::to_string(n));
    for (const Words& p : {Words(n, kOnes), UniformRandomWords(random, n)}) {
      Words entry, source;
      const GuardedCall square = CallWithin(FixedSquareKernelTable[n], n, p, 0, 0, entry, source);
      ASSERT_TRUE(square.wroteOnlyDestination);
      ASSERT_EQ(square.result, CallApart(FixedMultiplyKernelTable[n], p, p).result);
      const GuardedCall apart = CallApart(FixedSquareKernelTable[n], Words(n, 0), p);
      ASSERT_TRUE(apart.wroteOnlyDestination);
      ASSERT_EQ(apart.result, square.result);
    }
  }
}

}  // namespace

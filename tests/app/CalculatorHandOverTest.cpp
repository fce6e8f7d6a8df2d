/*
 * Passes calculators that count their own deletion through the hand-over slot, checking that
 * taking one empties the slot and that replacing or discarding a waiting one deletes it.
 */
#include "app/CalculatorHandOver.h"

#include <gtest/gtest.h>

#include "engine/Calculator.h"

namespace app {
namespace {

struct CountedCalculator : engine::Calculator {
  explicit CountedCalculator(int* deletions) : deletions(deletions) {}
  ~CountedCalculator() override { ++*deletions; }
  // Must outlive the calculator, because the destructor writes through it.
  int* deletions;
};

TEST(CalculatorHandOver, IsTakenOnceAndReplacingOrDiscardingDeletesTheWaitingOne) {
  int deletions = 0;
  HandOverCalculator(std::make_unique<CountedCalculator>(&deletions));
  EXPECT_TRUE(IsCalculatorWaiting());
  HandOverCalculator(std::make_unique<CountedCalculator>(&deletions));
  EXPECT_EQ(deletions, 1);

  auto taken = TakeHandedOverCalculator();
  ASSERT_NE(taken, nullptr);
  EXPECT_FALSE(IsCalculatorWaiting());
  EXPECT_EQ(TakeHandedOverCalculator(), nullptr);  // the next document gets none
  // Deletion happens here, not on taking, since ownership passed to the caller.
  taken.reset();
  EXPECT_EQ(deletions, 2);

  HandOverCalculator(std::make_unique<CountedCalculator>(&deletions));
  DiscardHandedOverCalculator();
  EXPECT_EQ(deletions, 3);
  EXPECT_FALSE(IsCalculatorWaiting());
}

}  // namespace
}  // namespace app

// FixedMultiplyKernel<n> for every n from 2 to 120 against the GMP oracle.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "KernelTestSupport.h"
#include "fixmath/SchoolbookKernels.h"

namespace {

using namespace kerneltest;

class FixedMultiplyKernelTest : public testing::TestWithParam<WordCountRange> {
 protected:
  // Runs check(n, kernel, random) for every n of the range, the random words
  // seeded by n and the test.
  template <class Check>
  void ForEachWordCount(unsigned seed, Check check) {
    for (int n = GetParam().first; n <= GetParam().last; ++n) {
      SCOPED_TRACE("n = " + std::to_string(n));
      std::mt19937_64 random(seed * 1000 + n);
      check(n, MultiplyKernel(n), random);
      if (HasFatalFailure()) return;
    }
  }
};

// One product of separate, aligned operands against the fast oracle and
// against the truncation bound, which needs no knowledge of the columns.
void ExpectRule(KernelFn kernel, const Words& a, const Words& b) {
  const int n = int(a.size());
  const GuardedCall call = CallApart(kernel, a, b);
  ASSERT_TRUE(call.wroteOnlyDestination);
  ASSERT_EQ(call.result, oracle::HighProductFromFullProduct(a, b));
  const long long shortfall = oracle::Shortfall(a, b, call.result);
  ASSERT_GE(shortfall, 0);
  ASSERT_LE(shortfall, 2 * n - 2);
}

TEST_P(FixedMultiplyKernelTest, FollowsTheColumnRuleOnStructuredAndRandomOperands) {
  ForEachWordCount(1, [](int n, KernelFn kernel, std::mt19937_64& random) {
    const std::vector<Words> structured = StructuredOperands(n);
    for (const Words& a : structured) {
      for (const Words& b : structured) {
        ASSERT_NO_FATAL_FAILURE(ExpectRule(kernel, a, b));
      }
    }
    for (int i = 0; i < 128; ++i) {
      const Words a = i % 2 ? UniformRandomWords(random, n) : MixedRandomWords(random, n);
      const Words b = i % 4 < 2 ? UniformRandomWords(random, n) : MixedRandomWords(random, n);
      ASSERT_NO_FATAL_FAILURE(ExpectRule(kernel, a, b));
    }
  });
}

// The fast oracle rests on an identity; confirm a sample against the rule's
// definition term by term.
TEST_P(FixedMultiplyKernelTest, MatchesTheRuleByDefinition) {
  ForEachWordCount(2, [](int n, KernelFn kernel, std::mt19937_64& random) {
    std::vector<std::pair<Words, Words>> pairs{{Words(n, kOnes), Words(n, kOnes)},
                                               {Words(n, kNearTopPlus), Words(n, kNearTopMinus)}};
    for (int i = 0; i < 3; ++i) {
      pairs.emplace_back(UniformRandomWords(random, n), MixedRandomWords(random, n));
    }
    for (const auto& [a, b] : pairs) {
      ASSERT_EQ(CallApart(kernel, a, b).result, oracle::HighProductByDefinition(a, b));
    }
  });
}

// From the counts at which the kernels split, a different road to the same
// sums: the words must be those of the column sums themselves, bit for bit.
TEST_P(FixedMultiplyKernelTest, GivesTheBitsOfTheColumnSums) {
  ForEachWordCount(5, [](int n, KernelFn kernel, std::mt19937_64& random) {
    const KernelFn schoolbook = fixmath::SchoolbookMultiplyKernels[n];
    std::vector<std::pair<Words, Words>> pairs{{Words(n, kOnes), Words(n, kOnes)},
                                               {Words(n, kNearTopPlus), Words(n, kNearTopMinus)}};
    for (int i = 0; i < 96; ++i) {
      pairs.emplace_back(i % 2 ? UniformRandomWords(random, n) : MixedRandomWords(random, n),
                         i % 3 ? UniformRandomWords(random, n) : MixedRandomWords(random, n));
    }
    for (const auto& [a, b] : pairs) {
      ASSERT_EQ(CallApart(kernel, a, b).result, CallApart(schoolbook, a, b).result);
    }
  });
}

// A read of any word around the operands would change the result.
TEST_P(FixedMultiplyKernelTest, ReadsNothingAroundItsOperands) {
  ForEachWordCount(6, [](int n, KernelFn kernel, std::mt19937_64& random) {
    for (int i = 0; i < 8; ++i) {
      const Words a = i % 2 ? UniformRandomWords(random, n) : Words(n, kOnes);
      const Words b = MixedRandomWords(random, n);
      const GuardedCall call = CallAmidGarbage(kernel, a, b, random);
      ASSERT_TRUE(call.wroteOnlyDestination);
      ASSERT_EQ(call.result, oracle::HighProductFromFullProduct(a, b));
    }
  });
}

// b may be a itself, begin anywhere above a, or exactly one word below it; the
// result is then the rule on the values at entry, and nothing but a is written.
TEST_P(FixedMultiplyKernelTest, InPlaceAndAllowedOverlapsUseTheValuesAtEntry) {
  ForEachWordCount(3, [](int n, KernelFn kernel, std::mt19937_64& random) {
    const int aAt = n + 2;
    const std::vector<Words> fills{UniformRandomWords(random, 3 * n + 4), Words(3 * n + 4, kOnes),
                                   MixedRandomWords(random, 3 * n + 4)};
    for (const Words& contents : fills) {
      for (int bFromA : {0, -1, 1, 2, n / 2, n - 1, n, n + 1}) {
        SCOPED_TRACE("b begins " + std::to_string(bFromA) + " words from a");
        Words a, b;
        const GuardedCall call = CallWithin(kernel, n, contents, aAt, aAt + bFromA, a, b);
        ASSERT_TRUE(call.wroteOnlyDestination);
        ASSERT_EQ(call.result, oracle::HighProductFromFullProduct(a, b));
      }
    }
  });
}

TEST_P(FixedMultiplyKernelTest, OperandsAtAnyEvenByteAddressGiveTheAlignedResult) {
  ForEachWordCount(4, [](int n, KernelFn kernel, std::mt19937_64& random) {
    const Words a = UniformRandomWords(random, n);
    const Words b = MixedRandomWords(random, n);
    const Words aligned = CallApart(kernel, a, b).result;
    for (auto [aOffset, bOffset] : {std::pair{2, 2}, {4, 4}, {6, 6}, {2, 6}, {0, 4}, {6, 0}}) {
      SCOPED_TRACE("byte offsets " + std::to_string(aOffset) + ", " + std::to_string(bOffset));
      const GuardedCall call = CallApart(kernel, a, b, aOffset, bOffset);
      ASSERT_TRUE(call.wroteOnlyDestination);
      ASSERT_EQ(call.result, aligned);
    }
    Words entryA, entryB;
    for (int offset : {2, 4, 6}) {
      const GuardedCall call = CallWithin(kernel, n, a, 0, 0, entryA, entryB, offset);
      ASSERT_TRUE(call.wroteOnlyDestination);
      ASSERT_EQ(call.result, oracle::HighProductFromFullProduct(a, a));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(WordCounts, FixedMultiplyKernelTest, testing::ValuesIn(kWordCountRanges),
                         RangeName);

}  // namespace

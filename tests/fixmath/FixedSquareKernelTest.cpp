// FixedSquareKernel<n> for every n from 2 to 120 against the GMP oracle and
// against the multiply kernel of the same n.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "KernelTestSupport.h"
#include "fixmath/SchoolbookKernels.h"

namespace {

using namespace kerneltest;

class FixedSquareKernelTest : public testing::TestWithParam<WordCountRange> {
 protected:
  template <class Check>
  void ForEachWordCount(unsigned seed, Check check) {
    for (int n = GetParam().first; n <= GetParam().last; ++n) {
      SCOPED_TRACE("n = " + std::to_string(n));
      std::mt19937_64 random(seed * 1000 + n);
      check(n, SquareKernel(n), random);
      if (HasFatalFailure()) return;
    }
  }
};

// Squares a into a destination of arbitrary earlier contents and checks it
// against the oracle, the bound and the multiply kernel (on a copy and in place).
void ExpectRule(KernelFn square, const Words& a, std::mt19937_64& random) {
  const int n = int(a.size());
  const GuardedCall call = CallApart(square, UniformRandomWords(random, n), a);
  ASSERT_TRUE(call.wroteOnlyDestination);
  ASSERT_EQ(call.result, oracle::HighSquareFromFullSquare(a));
  const long long shortfall = oracle::Shortfall(a, a, call.result);
  ASSERT_GE(shortfall, 0);
  ASSERT_LE(shortfall, 2 * n - 2);
  ASSERT_EQ(call.result, CallApart(MultiplyKernel(n), a, a).result);
  Words entryA, entryB;
  ASSERT_EQ(call.result, CallWithin(MultiplyKernel(n), n, a, 0, 0, entryA, entryB).result);
}

TEST_P(FixedSquareKernelTest, FollowsTheColumnRuleAndEqualsTheMultiplyKernel) {
  ForEachWordCount(1, [](int n, KernelFn square, std::mt19937_64& random) {
    for (const Words& a : StructuredOperands(n)) {
      ASSERT_NO_FATAL_FAILURE(ExpectRule(square, a, random));
    }
    for (int i = 0; i < 256; ++i) {
      const Words a = i % 2 ? UniformRandomWords(random, n) : MixedRandomWords(random, n);
      ASSERT_NO_FATAL_FAILURE(ExpectRule(square, a, random));
    }
  });
}

TEST_P(FixedSquareKernelTest, MatchesTheRuleByDefinition) {
  ForEachWordCount(2, [](int n, KernelFn square, std::mt19937_64& random) {
    std::vector<Words> sources{Words(n, kOnes), Words(n, kNearTopPlus)};
    for (int i = 0; i < 3; ++i) sources.push_back(MixedRandomWords(random, n));
    for (const Words& a : sources) {
      ASSERT_EQ(CallApart(square, Words(n, 0), a).result, oracle::HighProductByDefinition(a, a));
    }
  });
}

// From the counts at which the kernels split, a different road to the same
// sums: the words must be those of the column sums themselves, bit for bit.
TEST_P(FixedSquareKernelTest, GivesTheBitsOfTheColumnSums) {
  ForEachWordCount(5, [](int n, KernelFn square, std::mt19937_64& random) {
    const KernelFn schoolbook = fixmath::SchoolbookSquareKernels[n];
    std::vector<Words> sources{Words(n, kOnes), Words(n, kNearTopPlus)};
    for (int i = 0; i < 96; ++i) {
      sources.push_back(i % 2 ? UniformRandomWords(random, n) : MixedRandomWords(random, n));
    }
    for (const Words& a : sources) {
      ASSERT_EQ(CallApart(square, Words(n, 0), a).result,
                CallApart(schoolbook, Words(n, 0), a).result);
    }
  });
}

// A read of any word around the source would change the result.
TEST_P(FixedSquareKernelTest, ReadsNothingAroundItsSource) {
  ForEachWordCount(6, [](int n, KernelFn square, std::mt19937_64& random) {
    for (int i = 0; i < 8; ++i) {
      const Words a = i % 2 ? UniformRandomWords(random, n) : Words(n, kOnes);
      const GuardedCall call = CallAmidGarbage(square, UniformRandomWords(random, n), a, random);
      ASSERT_TRUE(call.wroteOnlyDestination);
      ASSERT_EQ(call.result, oracle::HighSquareFromFullSquare(a));
    }
  });
}

// The destination may be the source, or begin below it, or exactly one word
// above it: each receives the square of the source's values at entry.
TEST_P(FixedSquareKernelTest, InPlaceAndAllowedOverlapsUseTheValuesAtEntry) {
  ForEachWordCount(3, [](int n, KernelFn square, std::mt19937_64& random) {
    const int sourceAt = n + 2;
    const std::vector<Words> fills{UniformRandomWords(random, 3 * n + 4), Words(3 * n + 4, kOnes),
                                   MixedRandomWords(random, 3 * n + 4)};
    for (const Words& contents : fills) {
      for (int destinationFromSource : {0, 1, -1, -2, -n / 2, -(n - 1), -n, -(n + 2)}) {
        SCOPED_TRACE("destination begins " + std::to_string(destinationFromSource) +
                     " words from the source");
        Words destination, source;
        const GuardedCall call = CallWithin(square, n, contents, sourceAt + destinationFromSource,
                                            sourceAt, destination, source);
        ASSERT_TRUE(call.wroteOnlyDestination);
        ASSERT_EQ(call.result, oracle::HighSquareFromFullSquare(source));
      }
    }
  });
}

TEST_P(FixedSquareKernelTest, OperandsAtAnyEvenByteAddressGiveTheAlignedResult) {
  ForEachWordCount(4, [](int n, KernelFn square, std::mt19937_64& random) {
    const Words a = UniformRandomWords(random, n);
    const Words expected = oracle::HighSquareFromFullSquare(a);
    for (auto [destinationOffset, sourceOffset] :
         {std::pair{2, 2}, {4, 4}, {6, 6}, {2, 6}, {0, 4}, {6, 0}}) {
      SCOPED_TRACE("byte offsets " + std::to_string(destinationOffset) + ", " +
                   std::to_string(sourceOffset));
      const GuardedCall call = CallApart(square, Words(n, 0), a, destinationOffset, sourceOffset);
      ASSERT_TRUE(call.wroteOnlyDestination);
      ASSERT_EQ(call.result, expected);
    }
    Words entryA, entryB;
    for (int offset : {2, 4, 6}) {
      const GuardedCall call = CallWithin(square, n, a, 0, 0, entryA, entryB, offset);
      ASSERT_TRUE(call.wroteOnlyDestination);
      ASSERT_EQ(call.result, expected);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(WordCounts, FixedSquareKernelTest, testing::ValuesIn(kWordCountRanges),
                         RangeName);

}  // namespace

// SplitMultiplyHigh<n> and SplitSquareHigh<n> from the counts at which the
// kernels split.
#include <algorithm>

#include "fixmath/HighHalfSplit.tpp"

namespace fixmath::detail {
namespace {

#define FIXMATH_WORD_COUNT(n) n,
// Expanded into an array only so that the first count of the handwritten list can be checked at
// compile time.
constexpr int kSplitMultiplyCounts[] = {FIXMATH_SPLIT_MULTIPLY_WORD_COUNTS(FIXMATH_WORD_COUNT)};
constexpr int kSplitSquareCounts[] = {FIXMATH_SPLIT_SQUARE_WORD_COUNTS(FIXMATH_WORD_COUNT)};
#undef FIXMATH_WORD_COUNT
// This list serves whole kernels from 40 words and cross parts from 33, so it starts at the
// smaller, min(40, 33) = 33. Moving that start without editing the list stops the build.
static_assert(kSplitMultiplyCounts[0] == std::min(kSplitMultiplyWords, kSplitCrossWords),
              "the list of split multiply kernels must start at the threshold");
// Squares start at 55 + 1 = 56; their cross parts are multiply kernels, covered by the list above.
static_assert(kSplitSquareCounts[0] == kSplitSquareWords,
              "the list of split square kernels must start at the threshold");

}  // namespace

#define FIXMATH_INSTANTIATE(n) template void SplitMultiplyHigh<n>(Limb*, const Word*, const Word*);
FIXMATH_SPLIT_MULTIPLY_WORD_COUNTS(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

#define FIXMATH_INSTANTIATE(n) template void SplitSquareHigh<n>(Limb*, const Word*);
FIXMATH_SPLIT_SQUARE_WORD_COUNTS(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

}  // namespace fixmath::detail

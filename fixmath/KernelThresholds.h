// The word counts at which the kernels change form, each where the benchmark
// (bench/fixmath/FixedKernelBench.cpp, table in bench/fixmath/results/) shows
// the new form faster. Every form gives the same bits.
#pragma once

namespace fixmath::detail {

// Up to these counts the column sums are straight-line code; above, their long
// columns run in loops. From the next count on the split is as fast as the
// straight-line form or faster (the straight-line square only stays level with
// it up to about 70 words), and each further straight-line kernel adds to the
// build's longest compilation.
inline constexpr int kStraightMultiplyWords = 39;
inline constexpr int kStraightSquareWords = 55;

// From these counts the kernels split (HighHalfSplit.h) instead of summing
// every product of their columns.
inline constexpr int kSplitMultiplyWords = kStraightMultiplyWords + 1;
inline constexpr int kSplitSquareWords = kStraightSquareWords + 1;

// Within a split the cross parts split from fewer words: there a large
// straight-line cross kernel shares the instruction cache with the full
// product's pieces, and both slow down.
inline constexpr int kSplitCrossWords = 33;

// From these lengths the full products under the split take Karatsuba's
// method (FullProduct.tpp) instead of straight-line columns.
inline constexpr int kKaratsubaWords = 16;
inline constexpr int kKaratsubaSquareWords = 16;

}  // namespace fixmath::detail

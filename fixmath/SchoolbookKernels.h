// The column-sum (schoolbook) form of the high-half kernels at every word count,
// for the tests and benchmarks that set the kernels beside it; nothing in the
// deliverables links it.
//
// SchoolbookMultiplyKernel<n> and SchoolbookSquareKernel<n> have the contracts
// and the bits of FixedMultiplyKernel<n> and FixedSquareKernel<n>, and sum
// every product of their columns at every n; below the counts at which the
// kernels split they are the kernels themselves.
#pragma once

#include <array>

#include "fixmath/KernelWordCounts.h"
#include "fixmath/WordArray.h"

namespace fixmath {

template <int N>
void SchoolbookMultiplyKernel(Word* a, const Word* b);

template <int N>
void SchoolbookSquareKernel(Word* destination, const Word* source);

#define FIXMATH_DECLARE_SCHOOLBOOK(n)                                   \
  extern template void SchoolbookMultiplyKernel<n>(Word*, const Word*); \
  extern template void SchoolbookSquareKernel<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS(FIXMATH_DECLARE_SCHOOLBOOK)
#undef FIXMATH_DECLARE_SCHOOLBOOK

// Slot n holds the routine for n words, as in the kernel tables.
extern const std::array<KernelFn, kKernelTableSlots> SchoolbookMultiplyKernels;
extern const std::array<KernelFn, kKernelTableSlots> SchoolbookSquareKernels;

}  // namespace fixmath

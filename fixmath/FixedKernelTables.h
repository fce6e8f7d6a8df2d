// The square entry points and the two kernel tables through which every
// high-half product of two word arrays of 2 to 120 words is formed.
//
// Slot n of FixedMultiplyKernelTable holds FixedMultiplyKernel<n>, slot n of
// FixedSquareKernelTable holds FixedSquareEntry<n>; slots 0, 1 and 121 are null.
// A caller replacing p with the high half of p*q takes the square table when p
// and q are the same address and the multiply table otherwise (equal contents at
// different addresses give the same words either way). Keeping n within 2..120
// is the caller's duty: the tables check nothing.
#pragma once

#include <array>

#include "fixmath/FixedMultiplyKernel.h"
#include "fixmath/FixedSquareKernel.h"
#include "fixmath/KernelWordCounts.h"
#include "fixmath/WordArray.h"

namespace fixmath {

// FixedSquareEntry<n>(destination, source): FixedSquareKernel<n> in the table's
// calling form, with the kernel's contract. The plug-in that squares in its own
// iteration calls the kernels directly and never needs the entries or tables.
template <int N>
void FixedSquareEntry(Word* destination, const Word* source);

#define FIXMATH_DECLARE_SQUARE_ENTRY(n) \
  extern template void FixedSquareEntry<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS(FIXMATH_DECLARE_SQUARE_ENTRY)
#undef FIXMATH_DECLARE_SQUARE_ENTRY

using KernelTable = std::array<KernelFn, kKernelTableSlots>;

// Constant data, complete at build time and never written.
extern constinit const KernelTable FixedMultiplyKernelTable;
extern constinit const KernelTable FixedSquareKernelTable;

}  // namespace fixmath

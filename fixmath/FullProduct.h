// Full products and full squares of word arrays of one fixed length, the
// pieces from which the split high-half kernels build their results.
//
// FullProduct<m>(r, a, b) writes the 2m words of a*b, FullSquare<m>(r, s) the
// 2m words of s^2, least significant first, into the caller's scratch r. a, b
// and s may lie at any even byte address and may be the same array; r overlaps
// none of them. They keep no state, allocate nothing (their scratch is on the
// stack) and check nothing.
#pragma once

#include "fixmath/KernelWordCounts.h"
#include "fixmath/WordArray.h"

namespace fixmath::detail {

// The kernels' scratch words; see WordPasses.h.
using Limb = unsigned long long;
static_assert(sizeof(Limb) == sizeof(Word));

template <int M>
void FullProduct(Limb* r, const Word* a, const Word* b);

template <int M>
void FullSquare(Limb* r, const Word* s);

#define FIXMATH_DECLARE_FULL_PRODUCT(m)                                 \
  extern template void FullProduct<m>(Limb*, const Word*, const Word*); \
  extern template void FullSquare<m>(Limb*, const Word*);
FIXMATH_FULL_PRODUCT_WORD_COUNTS(FIXMATH_DECLARE_FULL_PRODUCT)
#undef FIXMATH_DECLARE_FULL_PRODUCT

}  // namespace fixmath::detail

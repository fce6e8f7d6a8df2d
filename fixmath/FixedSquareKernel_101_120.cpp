// FixedSquareKernel<n> for n = 101 to 120.
#include "fixmath/FixedSquareKernel.tpp"

namespace fixmath {

#define FIXMATH_INSTANTIATE(n) template void FixedSquareKernel<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS_101_120(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

}  // namespace fixmath

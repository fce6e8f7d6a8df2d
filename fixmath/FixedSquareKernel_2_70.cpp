// FixedSquareKernel<n> for n = 2 to 70.
#include "fixmath/FixedSquareKernel.tpp"

namespace fixmath {

#define FIXMATH_INSTANTIATE(n) template void FixedSquareKernel<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS_2_70(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

}  // namespace fixmath

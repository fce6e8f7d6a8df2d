// FixedMultiplyKernel<n> for n = 2 to 70.
#include "fixmath/FixedMultiplyKernel.tpp"

namespace fixmath {

#define FIXMATH_INSTANTIATE(n) template void FixedMultiplyKernel<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS_2_70(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

}  // namespace fixmath

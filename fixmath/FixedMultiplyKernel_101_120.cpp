// FixedMultiplyKernel<n> for n = 101 to 120.
#include "fixmath/FixedMultiplyKernel.tpp"

namespace fixmath {

#define FIXMATH_INSTANTIATE(n) template void FixedMultiplyKernel<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS_101_120(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

}  // namespace fixmath

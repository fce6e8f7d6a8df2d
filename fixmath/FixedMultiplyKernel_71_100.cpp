// FixedMultiplyKernel<n> for n = 71 to 100.
#include "fixmath/FixedMultiplyKernel.tpp"

namespace fixmath {

#define FIXMATH_INSTANTIATE(n) template void FixedMultiplyKernel<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS_71_100(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

}  // namespace fixmath

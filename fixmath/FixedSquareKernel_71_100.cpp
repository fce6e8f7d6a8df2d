// FixedSquareKernel<n> for n = 71 to 100.
#include "fixmath/FixedSquareKernel.tpp"

namespace fixmath {

#define FIXMATH_INSTANTIATE(n) template void FixedSquareKernel<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS_71_100(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

}  // namespace fixmath

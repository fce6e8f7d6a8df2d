// FullProduct<m> and FullSquare<m> for the lengths the split kernels reach.
#include "fixmath/FullProduct.tpp"

namespace fixmath::detail {

#define FIXMATH_INSTANTIATE(m)                                   \
  template void FullProduct<m>(Limb*, const Word*, const Word*); \
  template void FullSquare<m>(Limb*, const Word*);
FIXMATH_FULL_PRODUCT_WORD_COUNTS(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

}  // namespace fixmath::detail

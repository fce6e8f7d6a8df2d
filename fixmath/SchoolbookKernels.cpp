/*
 * Builds column-sum multiply and square routines for 2 to 120 words and puts their addresses in
 * two constant tables indexed by word count. Below its split threshold a routine forwards to the
 * regular kernel; from there on it calls the column-sum form directly.
 */
#include "fixmath/SchoolbookKernels.h"

#include <cstddef>
#include <utility>

#include "fixmath/FixedMultiplyKernel.tpp"
#include "fixmath/FixedSquareKernel.tpp"

namespace fixmath {

template <int N>
void SchoolbookMultiplyKernel(Word* a, const Word* b) {
  if constexpr (N < detail::kSplitMultiplyWords) {
    FixedMultiplyKernel<N>(a, b);
  } else {
    // From 40 words the regular kernel splits, so it is bypassed; a is both destination and first
    // operand.
    detail::SchoolbookMultiplyHigh<N>(a, a, b);
  }
}

template <int N>
void SchoolbookSquareKernel(Word* destination, const Word* source) {
  // Squares split later, so 40 to 55 words still forward here.
  if constexpr (N < detail::kSplitSquareWords) {
    FixedSquareKernel<N>(destination, source);
  } else {
    detail::SchoolbookSquareHigh<N>(destination, source);
  }
}

#define FIXMATH_INSTANTIATE(n)                                   \
  template void SchoolbookMultiplyKernel<n>(Word*, const Word*); \
  template void SchoolbookSquareKernel<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

namespace {

template <std::size_t... I>
constexpr std::array<KernelFn, kKernelTableSlots> MultiplyKernels(std::index_sequence<I...>) {
  // Two null slots make the index equal the word count: I = 0 fills slot 2, I = 118 slot 120.
  return {nullptr, nullptr, &SchoolbookMultiplyKernel<kMinKernelWords + int(I)>...};
}

template <std::size_t... I>
constexpr std::array<KernelFn, kKernelTableSlots> SquareKernels(std::index_sequence<I...>) {
  return {nullptr, nullptr, &SchoolbookSquareKernel<kMinKernelWords + int(I)>...};
}

constexpr auto kWordCounts = std::make_index_sequence<kMaxKernelWords - kMinKernelWords + 1>{};

}  // namespace

const std::array<KernelFn, kKernelTableSlots> SchoolbookMultiplyKernels =
    MultiplyKernels(kWordCounts);
const std::array<KernelFn, kKernelTableSlots> SchoolbookSquareKernels = SquareKernels(kWordCounts);

}  // namespace fixmath

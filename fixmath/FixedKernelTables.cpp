/*
 * Compiles the square entry for each word count and builds both kernel tables at compile time,
 * expanding one index sequence into consecutive function pointers behind two null slots.
 */
#include "fixmath/FixedKernelTables.h"

#include <cstddef>
#include <utility>

namespace fixmath {

template <int N>
void FixedSquareEntry(Word* destination, const Word* source) {
  FixedSquareKernel<N>(destination, source);
}

// The header declares these instantiations extern, so other files link to the ones made here.
#define FIXMATH_INSTANTIATE(n) template void FixedSquareEntry<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

namespace {

// Slot n holds the routine for n words; slots 0, 1 and (left out) 121 are null.
template <std::size_t... I>
constexpr KernelTable MakeMultiplyTable(std::index_sequence<I...>) {
  return {nullptr, nullptr, &FixedMultiplyKernel<kMinKernelWords + int(I)>...};
}

template <std::size_t... I>
constexpr KernelTable MakeSquareTable(std::index_sequence<I...>) {
  return {nullptr, nullptr, &FixedSquareEntry<kMinKernelWords + int(I)>...};
}

// With counts 2 to 120 this gives indices 0 to 118: 0 fills slot 2, 118 fills slot 120.
constexpr auto kWordCounts = std::make_index_sequence<kMaxKernelWords - kMinKernelWords + 1>{};

}  // namespace

constinit const KernelTable FixedMultiplyKernelTable = MakeMultiplyTable(kWordCounts);
constinit const KernelTable FixedSquareKernelTable = MakeSquareTable(kWordCounts);

}  // namespace fixmath

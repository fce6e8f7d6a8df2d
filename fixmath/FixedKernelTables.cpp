#include "fixmath/FixedKernelTables.h"

#include <cstddef>
#include <utility>

namespace fixmath {

template <int N>
void FixedSquareEntry(Word* destination, const Word* source) {
  FixedSquareKernel<N>(destination, source);
}

#define FIXMATH_INSTANTIATE(n) template void FixedSquareEntry<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS(FIXMATH_INSTANTIATE)
#undef FIXMATH_INSTANTIATE

namespace {

template <std::size_t N>
constexpr KernelFn MultiplySlot() {
  if constexpr (N >= kMinKernelWords && N <= kMaxKernelWords) {
    return &FixedMultiplyKernel<int(N)>;
  } else {
    return nullptr;
  }
}

template <std::size_t N>
constexpr KernelFn SquareSlot() {
  if constexpr (N >= kMinKernelWords && N <= kMaxKernelWords) {
    return &FixedSquareEntry<int(N)>;
  } else {
    return nullptr;
  }
}

template <std::size_t... N>
constexpr KernelTable MakeMultiplyTable(std::index_sequence<N...>) {
  return {MultiplySlot<N>()...};
}

template <std::size_t... N>
constexpr KernelTable MakeSquareTable(std::index_sequence<N...>) {
  return {SquareSlot<N>()...};
}

}  // namespace

constinit const KernelTable FixedMultiplyKernelTable =
    MakeMultiplyTable(std::make_index_sequence<kKernelTableSlots>{});
constinit const KernelTable FixedSquareKernelTable =
    MakeSquareTable(std::make_index_sequence<kKernelTableSlots>{});

}  // namespace fixmath

/*
 * Turns a word count known only at run time into a call of the matching template instance, by a
 * constant array built from an index sequence, one slot per index.
 */
#include <cstddef>
#include <utility>

#include "plugins/mandelbrot/MandelbrotIterateFixed.h"

namespace mandelbrot {
namespace {

template <std::size_t Entry>
constexpr IterateFn TableEntry() {
  constexpr int n = int(Entry);
  // Other slots must not name a routine at all, so the choice is made at compile time: slot 1
  // gives null, slot 2 the first routine.
  if constexpr (n >= kMinIterateWords && n <= kMaxIterateWords) {
    return &MandelbrotIterateFixed<n>;
  } else {
    return nullptr;
  }
}

template <std::size_t... Entry>
constexpr std::array<IterateFn, sizeof...(Entry)> MakeTable(std::index_sequence<Entry...>) {
  return {TableEntry<Entry>()...};
}

}  // namespace

constinit const std::array<IterateFn, kIterateTableSlots> MandelbrotIterateFixedTable =
    MakeTable(std::make_index_sequence<kIterateTableSlots>{});

}  // namespace mandelbrot

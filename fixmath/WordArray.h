// Word arrays as the fixed-point arithmetic sees them: 64-bit words, least
// significant first, read as unsigned numbers, at any even byte address.
#pragma once

#include <cstdint>

namespace fixmath {

// std::uint64_t is unsigned long with g++ on x86-64; the mangled names of the
// library's exported functions depend on it, so it must not change.
using Word = std::uint64_t;

// A routine for one fixed word count n: (a, b) -> a becomes the high half of a*b,
// or (destination, source) -> destination becomes the high half of source^2.
using KernelFn = void (*)(Word*, const Word*);

inline constexpr int kMinKernelWords = 2;
inline constexpr int kMaxKernelWords = 120;
// The kernel tables are indexed by the word count itself; slots 0, 1 and 121 are null.
inline constexpr int kKernelTableSlots = kMaxKernelWords + 2;

// Callers place word arrays in 16-bit steps, so a Word* need not be 8-byte
// aligned: every access goes through these, never through a dereference.
[[gnu::always_inline]] inline Word LoadWord(const Word* array, long index) {
  Word value;
  __builtin_memcpy(&value, reinterpret_cast<const unsigned char*>(array) + 8 * index, 8);
  return value;
}

[[gnu::always_inline]] inline void StoreWord(Word* array, long index, Word value) {
  __builtin_memcpy(reinterpret_cast<unsigned char*>(array) + 8 * index, &value, 8);
}

}  // namespace fixmath

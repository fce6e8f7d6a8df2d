// Fixmath (libfixmath.so): the fixed-point word-array arithmetic for outside
// callers. Link with -lfixmath or bind the ten functions below by name with
// dlsym. They are C++ functions, so their names are the Itanium C++ ABI
// manglings of exactly these declarations, with std::uint64_t being unsigned
// long (for example _Z8FixedAddPmPKmi); nothing else is exported.
//
// A word array is `count` 64-bit words, least significant first, at any even
// byte address. The signed functions read it as a two's-complement number over
// all its bits (negative when the top bit of the highest word is set); the
// others give the same bits signed or unsigned. Results replace the first
// array; the second array is only read, also where the operation works on its
// negation. Every result wraps modulo 2^(64*count): nothing reports overflow.
//
// Limits, all of them deliberate:
// - count must be at least 2. For a smaller count (0, 1 or negative) every
//   function does nothing and FixedLessThanSigned answers false.
// - FixedDivide by zero leaves the array unchanged.
// - FixedShiftLeft shifts by bits mod 64, FixedShiftRight by bits mod 32 (the
//   low six or five bits of `bits`; -1 means 63 and 31): a right shift by 32
//   changes nothing and one by 40 shifts by 8.
// - FixedMultiplyU, FixedMultiplyS and FixedLessThanSigned work on at most the
//   top 120 words. With a larger count the words below take no part: the
//   products leave them unchanged (they are not cleared), and the comparison
//   ignores any difference there.
//
// No function keeps state, allocates or takes a lock: any number of threads may
// call them at once, as long as no array is written by one call while another
// reads or writes it.
#pragma once

#include <cstdint>

#define FIXMATH_API __attribute__((visibility("default")))

// p = p + q.
FIXMATH_API void FixedAdd(std::uint64_t* p, const std::uint64_t* q, int count);

// p = p - q.
FIXMATH_API void FixedSubtract(std::uint64_t* p, const std::uint64_t* q, int count);

// p = -p.
FIXMATH_API void FixedNegate(std::uint64_t* p, int count);

// p = p * 2^(bits mod 64).
FIXMATH_API void FixedShiftLeft(std::uint64_t* p, int bits, int count);

// p = p / 2^(bits mod 32), signed and truncated toward zero: unlike an
// arithmetic shift, -3 shifted right by 1 gives -1.
FIXMATH_API void FixedShiftRight(std::uint64_t* p, int bits, int count);

// p = p * factor, factor signed.
FIXMATH_API void FixedMultiply(std::uint64_t* p, int factor, int count);

// p = p / divisor, both signed, truncated toward zero; the remainder is
// dropped. The most negative p divided by -1 gives itself back.
FIXMATH_API void FixedDivide(std::uint64_t* p, int divisor, int count);

// p = the high half of the unsigned product p * q, truncated: of the n words
// taking part, the word products of the column just below the high half add
// only their high halves and the columns below that nothing, so the result
// lies up to 2n - 2 units of its lowest word below the exact high half, never
// above it. p and q are either one array (a square) or do not overlap.
FIXMATH_API void FixedMultiplyU(std::uint64_t* p, const std::uint64_t* q, int count);

// p = the signed high half: the FixedMultiplyU result for the magnitudes of p
// and q, negated when exactly one of them is negative (so truncated toward
// zero). p and q are either one array (a square, never negated) or do not
// overlap.
FIXMATH_API void FixedMultiplyS(std::uint64_t* p, const std::uint64_t* q, int count);

// True when a < b as signed numbers.
FIXMATH_API bool FixedLessThanSigned(const std::uint64_t* a, const std::uint64_t* b, int count);

// The linear work on word arrays: add, subtract, negate, shift left, and
// multiply or divide by one word. Each routine treats its arrays as unsigned
// integers of `count` words, least significant first, and wraps modulo
// 2^(64*count): carries and borrows out of the top word, the word a product
// would put above the top and the remainder of a division are dropped. On
// two's-complement numbers add, subtract, negate, shift and multiply by a word
// below 2^63 give the signed result as they stand; signed division is built on
// top of these by the callers.
//
// Every routine reads only the `count` words of its arguments and writes only
// those of its destination; no array needs 8-byte alignment. Each has a least
// count (2, or 4 for FixedAdd3 and FixedSubtract3); below it a routine does
// nothing at all, so that a count of 1, 0 or less never reaches past an array.
// Where an argument may be the destination as well is said below; arrays that
// overlap in any other way are outside the contract.
//
// Argument order follows the callers: the in-place add and subtract and the
// product and quotient by a word take the source first, the destination second.
#pragma once

#include "fixmath/WordArray.h"

namespace fixmath {

// destination += source. source may be destination (which doubles it). Least count 2.
void FixedAddInPlace(const Word* source, Word* destination, int count);

// destination -= source. source may be destination (which gives zero). Least count 2.
void FixedSubtractInPlace(const Word* source, Word* destination, int count);

// out = a + b. out may be a, b or both. Least count 4.
void FixedAdd3(const Word* a, const Word* b, Word* out, int count);

// out = a - b. out may be a, b or both. Least count 4.
void FixedSubtract3(const Word* a, const Word* b, Word* out, int count);

// words = -words, two's complement. Least count 2.
void FixedNegateInPlace(Word* words, int count);

// words = words * 2^(bits mod 64): only the low six bits of `bits` count, so a
// shift by 64 changes nothing and one by 65 shifts by 1. Least count 2.
void FixedShiftLeftBits(Word* words, unsigned bits, int count);

// destination = source * factor. destination may be source. Least count 2.
void FixedMultiplyByWord(const Word* source, Word* destination, Word factor, int count);

// destination = floor(source / divisor), source unsigned. destination may be
// source. A zero divisor leaves destination as it was. Least count 2.
void FixedDivideByWord(const Word* source, Word* destination, Word divisor, int count);

}  // namespace fixmath

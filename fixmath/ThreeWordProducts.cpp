#include "fixmath/ThreeWordProducts.h"

#include "fixmath/ColumnSum.h"

namespace fixmath {
namespace {

using detail::AddProduct;
using detail::DoubleWord;
using detail::HighWord;
using detail::MultiplyWords;
using detail::ShiftDown;

// A three-word number, least significant word first.
struct Triple {
  Word low, middle, high;
};

// The three column sums end as a three-word number: the first, whose lowest
// word is final, and the top column's product added one word up. The whole is
// below 2^192, so nothing is lost at the top.
Triple FinishColumns(DoubleWord low, Word top, DoubleWord topColumn) {
  const Word first = Word(low);
  const DoubleWord rest = ShiftDown(low, top) + topColumn;
  return {first, Word(rest), HighWord(rest)};
}

// x -= y & mask, modulo 2^192.
Triple SubtractMasked(Triple x, Triple y, Word mask) {
  const DoubleWord xLow = (DoubleWord(x.middle) << 64) | x.low;
  const DoubleWord yLow =
      ((DoubleWord(y.middle) << 64) | y.low) & ((DoubleWord(mask) << 64) | mask);
  const DoubleWord difference = xLow - yLow;
  return {Word(difference), HighWord(difference), x.high - (y.high & mask) - (xLow < yLow)};
}

// Stores 8 * (x extended to four words by `top`) as four words.
void StoreTimesEight(Word* out, Triple x, Word top) {
  StoreWord(out, 0, x.low << 3);
  StoreWord(out, 1, (x.middle << 3) | (x.low >> 61));
  StoreWord(out, 2, (x.high << 3) | (x.middle >> 61));
  StoreWord(out, 3, (top << 3) | (x.high >> 61));
}

Word SignMask(Word word) {
  return Word(0) - (word >> 63);
}

}  // namespace

void FixedMultiply3To4(Word* a, const Word* b) {
  const Triple x{LoadWord(a, 0), LoadWord(a, 1), LoadWord(a, 2)};
  const Triple y{LoadWord(b, 0), LoadWord(b, 1), LoadWord(b, 2)};

  // Column 2 by its high halves, column 3 in full, column 4 one word up.
  DoubleWord low = HighWord(MultiplyWords(x.low, y.high));
  low += HighWord(MultiplyWords(x.middle, y.middle));
  low += HighWord(MultiplyWords(x.high, y.low));
  Word top = 0;
  AddProduct(low, top, MultiplyWords(x.middle, y.high));
  AddProduct(low, top, MultiplyWords(x.high, y.middle));
  Triple sum = FinishColumns(low, top, MultiplyWords(x.high, y.high));

  // From the unsigned high half to the signed one: a negative operand was read
  // as itself plus 2^192, which added the other operand once to the high half.
  sum = SubtractMasked(sum, x, SignMask(y.high));
  sum = SubtractMasked(sum, y, SignMask(x.high));
  StoreTimesEight(a, sum, SignMask(sum.high));
}

void FixedSquare3To4(Word* destination, const Word* source) {
  const Triple x{LoadWord(source, 0), LoadWord(source, 1), LoadWord(source, 2)};

  // Each cross product is formed once and counted twice, each square once.
  DoubleWord low = HighWord(MultiplyWords(x.low, x.high));
  low += low;
  low += HighWord(MultiplyWords(x.middle, x.middle));
  Word top = 0;
  const DoubleWord cross = MultiplyWords(x.middle, x.high);
  AddProduct(low, top, cross);
  AddProduct(low, top, cross);
  StoreTimesEight(destination, FinishColumns(low, top, MultiplyWords(x.high, x.high)), 0);
}

}  // namespace fixmath

#include "fixmath/ThreeWordProducts.h"

#include "fixmath/ColumnSum.h"

namespace fixmath {
namespace {

using detail::AddHighHalf;
using detail::AddProduct;
using detail::AddSum;
using detail::DoubleWord;
using detail::HighWord;
using detail::MultiplyWords;
using detail::Sum2;
using detail::Sum3;

// A three-word number, least significant word first.
struct Triple {
  Word low, middle, high;
};

// The three column sums end as a three-word number: the first, whose lowest
// word is final, and the top column's product added one word up. The whole is
// below 2^192, so nothing is lost at the top.
Triple FinishColumns(const Sum3& sum, DoubleWord topColumn) {
  const DoubleWord rest = ((DoubleWord(sum.w2) << 64) | sum.w1) + topColumn;
  return {sum.w0, Word(rest), HighWord(rest)};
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
  Sum2 high;
  AddHighHalf(high, x.low, y.high);
  AddHighHalf(high, x.middle, y.middle);
  AddHighHalf(high, x.high, y.low);
  Sum3 columns = detail::Widen(high);
  AddProduct(columns, x.middle, y.high);
  AddProduct(columns, x.high, y.middle);
  Triple sum = FinishColumns(columns, MultiplyWords(x.high, y.high));

  // From the unsigned high half to the signed one: a negative operand was read
  // as itself plus 2^192, which added the other operand once to the high half.
  sum = SubtractMasked(sum, x, SignMask(y.high));
  sum = SubtractMasked(sum, y, SignMask(x.high));
  StoreTimesEight(a, sum, SignMask(sum.high));
}

void FixedSquare3To4(Word* destination, const Word* source) {
  const Triple x{LoadWord(source, 0), LoadWord(source, 1), LoadWord(source, 2)};

  // Each cross product is formed once and counted twice, each square once.
  Sum2 high;
  AddHighHalf(high, x.low, x.high);
  AddSum(high, high);
  AddHighHalf(high, x.middle, x.middle);
  Sum3 columns = detail::Widen(high);
  const Sum3 cross = detail::Product3(x.middle, x.high);
  AddSum(columns, cross);
  AddSum(columns, cross);
  StoreTimesEight(destination, FinishColumns(columns, MultiplyWords(x.high, x.high)), 0);
}

}  // namespace fixmath

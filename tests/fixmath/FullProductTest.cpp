// The full products and squares under the split kernels, at every length the
// split kernels reach, against GMP's products of the same words.
#include "fixmath/FullProduct.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KernelTestSupport.h"

namespace {

using namespace kerneltest;
using fixmath::detail::Limb;

// Pairs a word count with the product and square routines built for it, so a test can loop at run
// time over lengths that are template arguments.
struct FullRoutines {
  int m;
  void (*product)(Limb*, const Word*, const Word*);
  void (*square)(Limb*, const Word*);
};

// The trailing comma makes each expansion one complete table entry, so the word-count list can
// paste them side by side inside the braces.
#define FIXMATH_FULL_ROUTINES(m) \
  {m, &fixmath::detail::FullProduct<m>, &fixmath::detail::FullSquare<m>},
const FullRoutines kRoutines[] = {FIXMATH_FULL_PRODUCT_WORD_COUNTS(FIXMATH_FULL_ROUTINES)};
#undef FIXMATH_FULL_ROUTINES

// Both operands must have the same length, since mpn_mul_n takes one count for the two and writes
// twice that many limbs.
Words GmpProduct(const Words& a, const Words& b) {
  Words p(2 * a.size());
  mpn_mul_n(reinterpret_cast<mp_ptr>(p.data()), reinterpret_cast<mp_srcptr>(a.data()),
            reinterpret_cast<mp_srcptr>(b.data()), mp_size_t(a.size()));
  return p;
}

// The routine's words with its operands at a byte offset from 8-byte alignment.
Words Product(const FullRoutines& routines, const Words& a, const Words& b, int byteOffset) {
  const std::size_t bytes = a.size() * sizeof(Word);
  // The eight spare bytes leave room for the offset. The second operand follows the first directly
  // and shares its misalignment, as the operand size is a multiple of 8.
  std::vector<unsigned char> operands(2 * bytes + 8);
  std::memcpy(operands.data() + byteOffset, a.data(), bytes);
  std::memcpy(operands.data() + byteOffset + bytes, b.data(), bytes);
  const Word* aAt = reinterpret_cast<const Word*>(operands.data() + byteOffset);
  const Word* bAt = reinterpret_cast<const Word*>(operands.data() + byteOffset + bytes);
  std::vector<Limb> r(2 * a.size());
  // The operands' values choose the routine: equal ones go to the square, even when they are
  // separate objects, so the general product is not exercised on equal operands here.
  if (a == b) {
    routines.square(r.data(), aAt);
  } else {
    routines.product(r.data(), aAt, bAt);
  }
  return Words(r.begin(), r.end());
}

// The halves Karatsuba's method takes apart at every level: the low one
// larger, smaller, equal, and all ones.
std::vector<Words> Operands(int m, std::mt19937_64& random) {
  // An odd length gives the extra word to the low half: m = 5 splits into 3 low and 2 top words.
  const int low = (m + 1) / 2;
  std::vector<Words> operands{Words(m, kOnes), Words(m, 0)};
  Words lowLarger(m, 0), topLarger(m, kOnes), equalHalves(m, 0);
  for (int i = 0; i < low; ++i) {
    lowLarger[i] = kOnes;
    topLarger[i] = 0;
  }
  const Words half = UniformRandomWords(random, low);
  // With m = 4 and half {p, q} this gives {p, q, p, q}. For odd m the top part is one word shorter
  // and repeats all but the last word of the low part.
  for (int i = 0; i < m; ++i) equalHalves[i] = half[i < low ? i : i - low];
  operands.insert(operands.end(), {lowLarger, topLarger, equalHalves});
  for (int i = 0; i < 6; ++i) {
    operands.push_back(i % 2 ? UniformRandomWords(random, m) : MixedRandomWords(random, m));
  }
  return operands;
}

TEST(FullProduct, EqualsGmpsProductForEveryLengthAndSignOfTheHalves) {
  for (const FullRoutines& routines : kRoutines) {
    SCOPED_TRACE("m = " + std::to_string(routines.m));
    // Seeding from the length keeps each length's operands the same whichever other lengths run.
    std::mt19937_64 random(routines.m);
    const std::vector<Words> operands = Operands(routines.m, random);
    for (const Words& a : operands) {
      for (const Words& b : operands) {
        // Product would send this pair to the square, which has its own test. Comparing values
        // also skips equal operands at different positions.
        if (a == b) continue;
        ASSERT_EQ(Product(routines, a, b, 0), GmpProduct(a, b));
      }
    }
  }
}

TEST(FullProduct, SquareEqualsGmpsProductForEveryLength) {
  for (const FullRoutines& routines : kRoutines) {
    SCOPED_TRACE("m = " + std::to_string(routines.m));
    std::mt19937_64 random(routines.m + 1000);
    for (const Words& a : Operands(routines.m, random)) {
      ASSERT_EQ(Product(routines, a, a, 0), GmpProduct(a, a));
    }
  }
}

TEST(FullProduct, OperandsAtAnyEvenByteAddressGiveTheAlignedResult) {
  for (const FullRoutines& routines : kRoutines) {
    SCOPED_TRACE("m = " + std::to_string(routines.m));
    std::mt19937_64 random(routines.m + 2000);
    const Words a = UniformRandomWords(random, routines.m);
    const Words b = UniformRandomWords(random, routines.m);
    for (int offset : {2, 4, 6}) {
      ASSERT_EQ(Product(routines, a, b, offset), GmpProduct(a, b));
      // Passing the same operand twice makes Product take the square, so both routines run at each
      // offset.
      ASSERT_EQ(Product(routines, a, a, offset), GmpProduct(a, a));
    }
  }
}

}  // namespace

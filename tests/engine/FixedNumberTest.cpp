// FixedNumber's exact operations against GMP, over every tested count, the
// magnitudes from 2^-7000 to the saturation bound and both signs. Operands
// carry a pattern below their value words, so that an operation reading
// there shows in its result.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine/FixedNumber.h"
#include "framework/MemIOFile.h"
#include "support/FixedTestSupport.h"

namespace engine {

using framework::MemIOFile;

using namespace fixedtest;

namespace {

// The tests treat a number as the integer w that its words spell in two's complement, standing for
// w / 2^FractionBits. The expected results are worked out on w with GMP.
class FixedNumberWords : public ::testing::TestWithParam<int> {
 protected:
  int count() const { return GetParam(); }
  mpz_class Modulus() const {
    mpz_class m;
    mpz_ui_pow_ui(m.get_mpz_t(), 2, 64 * count());
    return m;
  }
  // w reduced to a signed value of the count's words.
  mpz_class Wrap(mpz_class w) const {
    const mpz_class m = Modulus();
    // GMP's remainder takes the sign of w, hence the correction below. The result lies from -m/2
    // to m/2 - 1: for one word, 2^63 becomes -2^63, and -2^63 - 1 becomes 2^63 - 1.
    w %= m;
    if (w < 0) w += m;
    if (w >= m / 2) w -= m;
    return w;
  }
  std::vector<mpz_class> Values() {
    // A new generator with the same seed each time, so all tests of one count see the same
    // operands.
    std::mt19937_64 random(count());
    return Operands(random, count());
  }
};

// Names a run by its word count, such as "Words120", where gtest would otherwise number the runs
// by index.
std::string WordsName(const ::testing::TestParamInfo<int>& info) {
  return "Words" + std::to_string(info.param);
}

// Rounds toward minus infinity: -5 shifted by 1 gives -3.
mpz_class FloorShift(const mpz_class& w, long bits) {
  mpz_class q;
  mpz_fdiv_q_2exp(q.get_mpz_t(), w.get_mpz_t(), bits);
  return q;
}

// Rounds toward zero: -5 shifted by 1 gives -2. The two helpers differ only for negative values
// that lose set bits.
mpz_class TruncShift(const mpz_class& w, long bits) {
  mpz_class q;
  mpz_tdiv_q_2exp(q.get_mpz_t(), w.get_mpz_t(), bits);
  return q;
}

TEST_P(FixedNumberWords, FixedNumber_AdditiveOperationsMatchBigIntegers) {
  const auto values = Values();
  for (const mpz_class& a : values) {
    FixedNumber negated = MakeNumber(a, count());
    EXPECT_EQ(ValueOf(negated.Negate()), Wrap(-a));
    EXPECT_EQ(MakeNumber(a, count()).Sign(), sgn(a));
    for (const mpz_class& b : values) {
      const FixedNumber other = MakeNumber(b, count());
      // Sum and difference each start from their own copy of a, so neither sees what the other
      // did.
      FixedNumber sum = MakeNumber(a, count()), difference = MakeNumber(a, count());
      // ASSERT ends the test at the first wrong pair; the loop is quadratic, and one broken carry
      // could otherwise report a flood of pairs.
      ASSERT_EQ(ValueOf(sum.Add(other)), Wrap(a + b)) << Hex(a) << " + " << Hex(b);
      ASSERT_EQ(ValueOf(difference.Subtract(other)), Wrap(a - b)) << Hex(a) << " - " << Hex(b);
      ASSERT_EQ(MakeNumber(a, count()).IsLess(other), a < b) << Hex(a) << " < " << Hex(b);
    }
  }
}

TEST_P(FixedNumberWords, FixedNumber_IsNearlyEqualComparesAllButTheLowestWordExactly) {
  for (const mpz_class& a : Values()) {
    const FixedNumber number = MakeNumber(a, count());
    for (long delta : {0L, 1L, -1L, 4999L, -4999L, 5000L, -5000L}) {
      // Only where the lowest word does not wrap are all other words equal.
      const mpz_class low = a & mpz_class("ffffffffffffffff", 16);
      // GMP's & sees a negative value as two's complement, so the low word of -1 is all ones.
      // Adding 1 then carries into the next word, and -1 and 0 do not count as nearly equal
      // although they differ by one unit.
      const bool wraps = low + delta < 0 || low + delta > mpz_class("ffffffffffffffff", 16);
      const bool expected = !wraps && std::labs(delta) <= 4999;
      EXPECT_EQ(number.IsNearlyEqual(MakeNumber(a + delta, count())), expected)
          << Hex(a) << " and " << delta;
    }
    // The lowest words are equal here and the next ones differ by 1, which must already be enough
    // to tell the numbers apart.
    EXPECT_FALSE(number.IsNearlyEqual(MakeNumber(a + (mpz_class(1) << 64), count())));
  }
}

TEST_P(FixedNumberWords, FixedNumber_IntegerMultiplyAndDivideMatchBigIntegers) {
  for (const mpz_class& a : Values()) {
    // INT_MIN is the case to watch: its magnitude 2^31 does not fit an int. Products too large for
    // the words are expected to wrap, not to saturate.
    for (int factor : {0, 1, -1, 2, 7, -10, 1000000007, INT_MAX, INT_MIN}) {
      FixedNumber number = MakeNumber(a, count());
      EXPECT_EQ(ValueOf(number.MultiplyInt(factor)), Wrap(a * factor)) << Hex(a) << " * " << factor;
    }
    for (int divisor : {1, -1, 2, -2, 3, 5, 1000000007, INT_MIN}) {
      FixedNumber number = MakeNumber(a, count());
      mpz_class q;
      // Rounds toward zero, so -7 / 2 gives -3. The divisors leave out 0.
      mpz_tdiv_q(q.get_mpz_t(), a.get_mpz_t(), mpz_class(divisor).get_mpz_t());
      EXPECT_EQ(ValueOf(number.DivideInt(divisor)), q) << Hex(a) << " / " << divisor;
    }
  }
}

TEST_P(FixedNumberWords, FixedNumber_ShiftsRoundWholeBytesDownAndTheRestTowardZero) {
  const long width = 64L * count();
  for (const mpz_class& a : Values()) {
    // The counts sit on and beside byte and word edges (7, 8, 9 and 63, 64, 65), where a shift
    // passes from moving whole bytes or words to moving single bits.
    for (long bits : {1L, 2L, 3L, 7L, 8L, 9L, 15L, 16L, 63L, 64L, 65L, 127L, 200L, width - 1}) {
      FixedNumber left = MakeNumber(a, count()), right = MakeNumber(a, count());
      const mpz_class shifted = a << bits;
      EXPECT_EQ(ValueOf(left.ShiftLeft(int(bits))), Wrap(shifted)) << Hex(a) << " << " << bits;
      // The order of the two roundings matters for negative values: -1 shifted by 9 is first
      // floored to -1 by the whole byte, then truncated to 0 by the last bit, whereas a single
      // floor would give -1.
      const mpz_class expected = TruncShift(FloorShift(a, 8 * (bits / 8)), bits % 8);
      EXPECT_EQ(ValueOf(right.ShiftRight(int(bits))), expected) << Hex(a) << " >> " << bits;
      // A negative count shifts the other way.
      FixedNumber back = MakeNumber(a, count());
      EXPECT_EQ(ValueOf(back.ShiftLeft(int(-bits))), expected);
    }
  }
}

TEST_P(FixedNumberWords, FixedNumber_ScaleByDropsTheLowBitsAndQuantisesTheFactor) {
  for (const mpz_class& a : Values()) {
    for (double factor : {1.0, -1.0, 0.5, 1000.0, -0.3, 0.7071067811865476, 1e-9, 150.7, 1e10}) {
      FixedNumber number = MakeNumber(a, count());
      mpz_class expected = a;
      double m = std::fabs(factor);
      // A large factor is halved until it is at most 100, and the number doubled as often: 1000
      // becomes 62.5 after four steps, with the number times 16.
      while (m > 100) {
        m *= 0.5;
        expected *= 2;
      }
      // The factor is rounded to a multiple of 2^-24: 0.5 gives 8388608, while 1e-9 gives 0 and so
      // makes the whole product 0.
      const auto q = static_cast<unsigned long>(m * 16777216.0 + 0.5);
      // A factor of exactly 1 skips the shift and keeps every bit; the others lose the low 24 bits
      // before the multiplication. The sign comes last, so the rounding down acts on the value
      // before it is negated.
      if (q != 16777216) expected = FloorShift(Wrap(expected), 24) * q;
      if (factor < 0) expected = -expected;
      EXPECT_EQ(ValueOf(number.ScaleBy(factor)), Wrap(expected)) << Hex(a) << " x " << factor;
    }
  }
}

TEST_P(FixedNumberWords, FixedNumber_LeadingBitsAndLogarithmFollowTheMagnitude) {
  const long fractionBits = FractionBits(count());
  for (const mpz_class& a : Values()) {
    const FixedNumber number = MakeNumber(a, count());
    // Bits equal to the sign bit from the top, the sign bit included.
    const mpz_class ones = a < 0 ? mpz_class(-a - 1) : a;
    // mpz_sizeinbase returns 1 for 0, so 0 needs its own case. Both 0 and -1 end up with no
    // significant bits and give the same LeadingBits.
    const long significant = ones == 0 ? 0 : long(mpz_sizeinbase(ones.get_mpz_t(), 2));
    EXPECT_EQ(number.LeadingBits(), 64 * count() - significant - 67) << Hex(a);
    if (a == 0) {
      // Zero has no logarithm; the result is this fixed, very low number instead of an infinity.
      EXPECT_EQ(number.Log2Magnitude(), -1000000);
      continue;
    }
    const mpz_class m = abs(a);
    // Only the top 60 bits go into a double, since the whole integer may exceed its range. Scaled
    // to lie from 1 up to 2, they give the fraction of the logarithm and the bit length gives the
    // rest: 12 has 4 bits and mantissa 12 / 8 = 1.5.
    const long bits = long(mpz_sizeinbase(m.get_mpz_t(), 2));
    const double mantissa =
        FloorShift(m, std::max(0L, bits - 60)).get_d() / std::exp2(double(std::min(bits, 60L) - 1));
    const double log2 = double(bits - 1 - fractionBits) + std::log2(mantissa);
    EXPECT_NEAR(number.Log2Magnitude(), log2, 1e-9 * std::max(1.0, std::fabs(log2))) << Hex(a);
  }
}

TEST_P(FixedNumberWords, FixedNumber_DoublesConvertExactlyOrWithinTheirPrecision) {
  for (const mpz_class& a : Values()) {
    const FixedNumber number = MakeNumber(a, count());
    const mpq_class exact = ExactOf(number);
    const double d = number.ToDouble();
    // Above 2^-1000 the relative error must stay within 2^-50. Below that, doubles near the end of
    // their range lose precision, so only a tiny magnitude is asked for.
    if (abs(exact) > mpq_class(1) / (mpq_class(mpz_class(1) << 1000))) {
      const mpq_class error = abs(mpq_class(d) - exact);
      EXPECT_LE(error, abs(exact) / (mpz_class(1) << 50)) << Hex(a);
    } else {
      EXPECT_LE(std::fabs(d), 1e-300);
    }
    // Back from the double: exactly its binary digits, truncated to the
    // count, the magnitude capped below 10^8.
    FixedNumber back = MakeNumber(1, count());
    const double capped = std::fabs(d) >= 1e8 ? std::copysign(99999999.0, d) : d;
    EXPECT_EQ(ValueOf(back.FromDouble(d)), IntegerFor(mpq_class(capped), count())) << Hex(a);
  }
  // 99999999.5 is still under the cap and keeps its fraction, while 1e8 and -1e300 become 99999999
  // with their sign. -0.0 must come out as plain 0.
  for (double x : {0.0, -0.0, 1.0, -2.5, 0.1, -1e-30, 3e-300, 99999999.5, 1e8, -1e300, 5e-324}) {
    FixedNumber number = MakeNumber(7, count());
    const double capped = std::fabs(x) >= 1e8 ? std::copysign(99999999.0, x) : x;
    EXPECT_EQ(ValueOf(number.FromDouble(x)), IntegerFor(mpq_class(capped), count())) << x;
  }
}

TEST_P(FixedNumberWords, FixedNumber_RatioToSplitsTheQuotientIntoAPowerOfTwo) {
  const auto values = Values();
  for (const mpz_class& a : values) {
    for (const mpz_class& b : values) {
      // A zero has neither a quotient here nor a logarithm to compare.
      if (a == 0 || b == 0) continue;
      const FixedNumber x = MakeNumber(a, count()), y = MakeNumber(b, count());
      int exponent = 0;
      const double r = x.RatioTo(y, &exponent);
      // r stays between 2^-100 and 2^100 and the exponent takes up the rest, so that r *
      // 2^exponent is the quotient.
      EXPECT_LE(std::fabs(std::log2(std::fabs(r))), 100.0 + 1e-9);
      EXPECT_EQ(r < 0, (a < 0) != (b < 0));
      // Compared as logarithms, because the quotient itself may lie far outside the range of a
      // double.
      const double expected = x.Log2Magnitude() - y.Log2Magnitude();
      EXPECT_NEAR(std::log2(std::fabs(r)) + exponent, expected,
                  1e-9 * std::max(1.0, std::fabs(expected)));
    }
  }
}

TEST_P(FixedNumberWords, FixedNumber_LoadBigEndianPlacesTheBytesBelowTheTopWord) {
  std::mt19937_64 random(count());
  // The sizes run from a single byte to 16 bytes more than the number's words hold, so both
  // filling up with zeros and dropping bytes are covered.
  for (int n : {1, 2, 8, 9, 64, 200, 8 * count() - 8, 8 * count() + 16}) {
    std::vector<unsigned char> bytes(n);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
    mpz_class s;
    mpz_import(s.get_mpz_t(), n, 1, 1, 0, 0, bytes.data());
    // mpz_import reads the bytes as unsigned; a set top bit makes the value negative, so 0xff
    // becomes 255 - 256 = -1.
    if (bytes[0] & 0x80) s -= mpz_class(1) << (8 * n);
    FixedNumber number = MakeNumber(5, count());
    number.LoadBigEndian(bytes.data(), n);
    // S * 2^(3 - 8n), cut at the lowest value bit.
    const long place = 3 - 8L * n + FractionBits(count());
    // With n = 1 the byte 0x20 stands for 32 * 2^-5 = 1. Cutting low bits off two's complement
    // rounds down, hence the floor for a negative place.
    EXPECT_EQ(ValueOf(number), place >= 0 ? mpz_class(s << place) : FloorShift(s, -place)) << n;
  }
}

// Runs each TEST_P above once for every entry of kCounts.
INSTANTIATE_TEST_SUITE_P(Counts, FixedNumberWords, ::testing::ValuesIn(kCounts), WordsName);

TEST(FixedNumberBytes, FixedNumber_ReadBytesPlacesTheFirstByteInBitsTwentyFourUp) {
  std::mt19937_64 random(1);
  // At 956 bytes the last byte ends exactly at the lowest bit (place is 0); 957 and 960 run past
  // it and lose their last bytes.
  for (int n : {1, 4, 5, 24, 898, 956, 957, 960}) {
    for (bool negative : {false, true}) {
      std::vector<unsigned char> bytes(n);
      for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
      // Forces the sign bit, so that both signs are tested at each length whatever the random byte
      // was.
      bytes[0] = negative ? (bytes[0] | 0x80) : (bytes[0] & 0x7f);
      mpz_class s;
      mpz_import(s.get_mpz_t(), n, 1, 1, 0, 0, bytes.data());
      if (negative) s -= mpz_class(1) << (8 * n);
      MemIOFile stream(bytes.data(), bytes.size());
      FixedNumber number = MakeNumber(3, 120);
      number.ReadBytes(stream, n);
      // S * 2^(35 - 8n): bytes below word 0 are dropped.
      const long place = 35 - 8L * n + FractionBits(120);
      // With n = 5, the bytes 0, 0, 0, 0, 32 stand for 32 * 2^-5 = 1: the first four bytes hold
      // the part from 8 up.
      EXPECT_EQ(ValueOf(number), place >= 0 ? mpz_class(s << place) : FloorShift(s, -place)) << n;
    }
  }
}

}  // namespace

}  // namespace engine

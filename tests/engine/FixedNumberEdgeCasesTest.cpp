// The number rules' edge cases as tables: parse and format texts, the short
// and saturating paths of multiply and divide, shifts, scaling, leading bits,
// near equality and the byte encodings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/FixedNumber.h"
#include "framework/MemIOFile.h"
#include "support/FixedTestSupport.h"

namespace engine {

using framework::MemIOFile;

using namespace fixedtest;

namespace {

// GMP compares fractions correctly only in lowest terms, and building one from text does not
// reduce it.
mpq_class Rational(const char* text) {
  mpq_class x(text);
  x.canonicalize();
  return x;
}

// Overflowing results are clamped to this magnitude, 100000000, with the given sign.
mpq_class Saturation(int sign) {
  return mpq_class(sign * FixedNumber::kSaturation);
}

TEST(FixedNumberEdgeCases, FixedNumber_ParseTexts) {
  struct Case {
    const char* text;
    int result;
    const char* value;  // exact value as a fraction, for the text as read
  };
  // These hold 3119 and 3120 digits after the point, the longest fraction Parse accepts and one
  // digit more.
  const std::string fractionOf3119 = "0." + std::string(3118, '1') + "3";
  const std::string fractionOf3120 = fractionOf3119 + "7";
  // Too large an integer part gives 1 and leaves zero. A stray character in the integer part gives
  // 2 and keeps the digits read so far without their sign, so "-7x" leaves 7. After the point, a
  // stray character just ends the number with result 0. Commas are skipped, so "0.1,2,5" is 0.125.
  const Case cases[] = {
      {"", 0, "0"},
      {"-0", 0, "0"},
      {"+1,234.5", 0, "2469/2"},
      {"  -  12.25  ", 0, "-49/4"},
      {"99,999,999", 0, "99999999"},
      {"-99999999.75", 0, "-399999999/4"},
      {"100,000,000", 1, "0"},
      {"123456789012345678901234567890", 1, "0"},
      {"1e5", 2, "1"},
      {"-7x", 2, "7"},
      {"3 a", 2, "3"},
      {"3  ", 0, "3"},
      {"1.5abc", 0, "3/2"},
      {"0.5|2", 0, "1/2"},
      {"-.25", 0, "-1/4"},
      {"0.1,2,5", 0, "1/8"},
      {"12.", 0, "12"},
  };
  for (const Case& c : cases) {
    // Starting from a nonzero number shows that Parse clears old contents, even for empty text.
    FixedNumber number = MakeNumber(42, 120);
    EXPECT_EQ(number.Parse(c.text), c.result) << '"' << c.text << '"';
    EXPECT_EQ(ExactOf(number), Rational(c.value)) << '"' << c.text << '"';
  }
  FixedNumber number = MakeNumber(42, 120);
  EXPECT_EQ(number.Parse(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(number.Sign(), 0);
  EXPECT_EQ(number.Parse(fractionOf3119), FixedNumber::kParseOk);
  // Replacing the leading 0 with -2 keeps all 3120 fraction digits. As with a stray character, the
  // sign is not applied on failure.
  EXPECT_EQ(number.Parse("-2" + fractionOf3120.substr(1)), FixedNumber::kParseTooManyDigits);
  EXPECT_EQ(ExactOf(number), mpq_class(2)) << "the unsigned integer part stays";
  // The comma adds no digit but still counts towards the length limit, so 3119 digits and a comma
  // are too many.
  EXPECT_EQ(number.Parse(fractionOf3119 + ","), FixedNumber::kParseTooManyDigits);
}

TEST(FixedNumberEdgeCases, FixedNumber_ParseTruncatesTheLastBit) {
  // 0.1 has no finite binary form: the bits are those of floor(0.1 * 2^F).
  for (int count : kCounts) {
    FixedNumber tenth = FromText("0.1", count), negative = FromText("-0.1", count);
    EXPECT_EQ(ValueOf(tenth), IntegerFor(Rational("1/10"), count)) << count;
    // The magnitude is truncated before the sign is applied, so the negative is the exact mirror
    // of the positive and not the next lower integer.
    EXPECT_EQ(ValueOf(negative), -IntegerFor(Rational("1/10"), count)) << count;
  }
}

TEST(FixedNumberEdgeCases, FixedNumber_FormatTexts) {
  struct Case {
    const char* value;
    int count;
    int bits;
    bool grouping;
    const char* text;
  };
  // The bit count sets the number of decimals, about 0.301 per bit: 10 bits give 3 digits, 3 bits
  // give 1, and 1 or fewer give none. The last digit is rounded, and the carry can lengthen the
  // integer part, as 9.96875 becomes 10.0. Zero is written with a plus sign, even when read from
  // "-0".
  const Case cases[] = {
      {"1", 120, 0, false, "+1."},
      {"0.5", 120, 0, false, "+1."},
      {"-2.25", 120, 10, false, "-2.250"},
      {"9.96875", 120, 3, false, "+10.0"},
      {"-99.99", 4, 1, false, "-100."},
      {"0.1234567", 120, 23, true, "+0.123,456,7"},
      {"0.123456", 120, 19, true, "+0.123,456"},
      {"-0", 4, -5, false, "+0."},
      {"12345678.5", 5, 0, false, "+12345679."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromText(c.value, c.count).Format(c.bits, c.grouping), c.text) << c.value;
  }
  // Every bit of a count: 120 words give 2291 fraction digits and 763 commas.
  const std::string longest = FromText("0.3").Format(FixedNumber::kAllBits, true);
  // The 3 is for the sign, the leading 0 and the point. Commas stand only between groups of three,
  // so 2291 digits take 2290 / 3 = 763 of them.
  EXPECT_EQ(longest.size(), 3u + 2291 + 763);
  EXPECT_LT(longest.size(), 3120u);
}

TEST(FixedNumberEdgeCases, FixedNumber_FormatStaysWithinTheBuffer) {
  const FixedNumber number = FromText("-1234.5678");
  struct Case {
    int size;
    const char* text;
  };
  // Digits stop where a digit and the terminator no longer fit; grouping
  // that lengthens the text is cut at the buffer's end.
  const Case cases[] = {
      {1, ""},       {3, "-1"},        {6, "-1234"},        {7, "-1234."},
      {8, "-1235."}, {10, "-1234.57"}, {12, "-1234.567,8"}, {16, "-1234.567,800,0"}};
  for (const Case& c : cases) {
    char buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    number.Format(buffer, c.size, 40, true);
    EXPECT_STREQ(buffer, c.text) << c.size;
    // The byte just past the stated size must keep its filler, which catches a terminator or digit
    // written one too far.
    EXPECT_EQ(buffer[c.size], '#') << c.size;
  }
}

TEST(FixedNumberEdgeCases, FixedNumber_MultiplyEdges) {
  struct Case {
    const char* a;
    const char* b;
    int count;
    const char* product;
  };
  const Case cases[] = {
      {"3", "3", 4, "9"},         // the three-word path
      {"-3", "2.5", 4, "-15/2"},  // its signed high half
      {"3", "3", 17, "9"},
      {"20000", "20000", 120, "100000000"},
      {"-20000", "20000", 120, "-100000000"},
      {"20000", "-20000", 5, "-100000000"},
      {"0", "12345.678", 64, "0"},
      {"-12345.678", "0", 64, "0"},
      // The test is on the top words: 15.9 x 9,000,000 passes it unsaturated.
      {"15.875", "9000000", 120, "142875000"},
  };
  for (const Case& c : cases) {
    FixedNumber a = FromText(c.a, c.count);
    const FixedNumber b = FromText(c.b, c.count);
    // Multiply changes a and returns it, so each case starts from fresh operands.
    EXPECT_EQ(ExactOf(a.Multiply(b)), Rational(c.product)) << c.a << " x " << c.b;
  }
  // A number times itself squares; both operands negative give a positive square.
  for (int count : kCounts) {
    // The operand is also the destination here, so the product must not depend on an input that
    // has already been overwritten.
    FixedNumber a = FromText("-1.5", count);
    EXPECT_EQ(ExactOf(a.Multiply(a)), Rational("9/4")) << count;
    // The square saturates by its top word: 8 x 1251 does, 8 x 1250.98 does not.
    FixedNumber big = FromText("10008", count);
    EXPECT_EQ(ExactOf(big.Multiply(big)), Saturation(1)) << count;
    FixedNumber smaller = FromText("10007.875", count);
    // 10007.875 is 80063/8, and its square is about 100157562. An unsaturated square can therefore
    // be larger than the saturation value.
    EXPECT_EQ(ExactOf(smaller.Multiply(smaller)), Rational("6410083969/64")) << count;
  }
}

TEST(FixedNumberEdgeCases, FixedNumber_DivideEdges) {
  struct Case {
    const char* a;
    const char* b;
    int count;
    const char* quotient;
  };
  // Dividing by zero gives the positive saturation value whatever the sign of the dividend, as -1
  // / 0 shows. A quotient that is merely too large keeps its sign: 10000000 / -0.001 gives
  // -100000000. The quotient 1/4 must come out exact, with no error in the last bit.
  const Case cases[] = {
      {"1", "0", 120, "100000000"},
      {"-1", "0", 5, "100000000"},
      {"1", "4", 120, "1/4"},
      {"1", "4", 4, "1/4"},
      {"10000000", "-0.001", 120, "-100000000"},
      {"-6", "-0.5", 17, "12"},
      {"0", "3", 17, "0"},
  };
  for (const Case& c : cases) {
    FixedNumber a = FromText(c.a, c.count);
    const FixedNumber b = FromText(c.b, c.count);
    EXPECT_EQ(ExactOf(a.Divide(b)), Rational(c.quotient)) << c.a << " / " << c.b;
    EXPECT_EQ(a.count, c.count);
  }
}

TEST(FixedNumberEdgeCases, FixedNumber_ReciprocalAndSquareRootOfExactCases) {
  for (int count : kCounts) {
    // The starting value is not zero, so a result left unwritten or only partly written would fail
    // the exact comparison.
    FixedNumber result = MakeNumber(9, count);
    FixedNumber::Reciprocal(result, FromText("0.5", count));
    EXPECT_EQ(ExactOf(result), mpq_class(2)) << count;
    FixedNumber operand = FromText("4", count);
    FixedNumber::SquareRoot(result, operand);
    EXPECT_EQ(ExactOf(result), mpq_class(2)) << count;
    FixedNumber zero = FromText("0", count);
    // The result still holds 2 from the previous root, so a sign of 0 proves that the zero case
    // writes its result.
    FixedNumber::SquareRoot(result, zero);
    EXPECT_EQ(result.Sign(), 0);
  }
}

TEST(FixedNumberEdgeCases, FixedNumber_ShiftAndScaleEdges) {
  const mpz_class unit = 1;
  FixedNumber one = FromText("1.25");
  // The shifts work in place, so each check shifts its own copy and leaves the original at 1.25.
  EXPECT_EQ(ExactOf(FixedNumber(one).ShiftLeft(1)), Rational("5/2"));
  EXPECT_EQ(ExactOf(FixedNumber(one).ShiftLeft(8)), Rational("320"));
  EXPECT_EQ(ExactOf(FixedNumber(one).ShiftLeft(0)), Rational("5/4"));
  // -1 unit: four bits toward zero give 0, a whole byte toward minus infinity keeps -1.
  EXPECT_EQ(ValueOf(MakeNumber(-unit, 120).ShiftRight(4)), 0);
  EXPECT_EQ(ValueOf(MakeNumber(-unit, 120).ShiftRight(8)), -1);
  // Twelve bits are one whole byte and four single bits. The four-bit part rounds toward zero, so
  // the result is 0 and not -1.
  EXPECT_EQ(ValueOf(MakeNumber(-unit, 120).ShiftRight(12)), 0);

  const mpz_class w = ValueOf(FromText("3.141592653589793238462643383279"));
  EXPECT_EQ(ValueOf(MakeNumber(w, 120).ScaleBy(1.0)), w);
  // 1000 doubles four times, then 62.5 after the 24 lowest bits are dropped.
  mpz_class dropped;
  mpz_fdiv_q_2exp(dropped.get_mpz_t(), mpz_class(w * 16).get_mpz_t(), 24);
  // 1000 is 62.5 x 2^4, and 1048576000 is 62.5 x 2^24. The second factor puts back the 24 bits
  // dropped above, leaving zeros in their place.
  EXPECT_EQ(ValueOf(MakeNumber(w, 120).ScaleBy(1000)), dropped * 1048576000);
  // An infinite factor gives zero and does not saturate.
  EXPECT_EQ(ValueOf(MakeNumber(w, 120).ScaleBy(INFINITY)), 0);
}

TEST(FixedNumberEdgeCases, FixedNumber_LeadingBitsLogarithmAndNearEquality) {
  struct Case {
    const char* value;
    int leadingBits;
  };
  // The count is of sign bits after the point, and it is negative when the integer part needs
  // bits: 4 needs three, so it gives -3. Negatives are in two's complement, where -1 has only sign
  // bits before the point and gives 0, while 1 gives -1.
  const Case cases[] = {{"0.75", 0}, {"0.25", 1}, {"1", -1}, {"-1", 0}, {"-0.75", 0}, {"4", -3}};
  for (const Case& c : cases) EXPECT_EQ(FromText(c.value).LeadingBits(), c.leadingBits) << c.value;
  // Zero has no leading bit to find, so the result is a fixed bound set by the word count, here
  // 1088 - 67 = 1021.
  EXPECT_EQ(FromText("0", 17).LeadingBits(), 64 * 17 - 67);
  // The logarithm of zero is a large negative number instead of minus infinity, so callers can go
  // on calculating with it.
  EXPECT_EQ(FromText("0").Log2Magnitude(), -1000000);
  EXPECT_NEAR(FromText("-0.125").Log2Magnitude(), -3, 1e-12);

  const mpz_class w = ValueOf(FromText("0.3"));
  // Numbers count as nearly equal when they differ by less than 5000 of the lowest units, in
  // either direction and in either operand order.
  EXPECT_TRUE(MakeNumber(w, 120).IsNearlyEqual(MakeNumber(w + 4999, 120)));
  EXPECT_TRUE(MakeNumber(w + 4999, 120).IsNearlyEqual(MakeNumber(w, 120)));
  EXPECT_FALSE(MakeNumber(w, 120).IsNearlyEqual(MakeNumber(w + 5000, 120)));
  EXPECT_FALSE(MakeNumber(w, 120).IsNearlyEqual(MakeNumber(w - 5000, 120)));
}

TEST(FixedNumberEdgeCases, FixedNumber_ReadBytesOfFourBytes) {
  struct Case {
    unsigned char bytes[4];
    const char* value;
  };
  // The bytes are big-endian and signed, and the lowest of the four is worth 8. So 0x10000000 is
  // 2^28 x 8 = 2^31, and four 0xFF bytes are -1 x 8.
  const Case cases[] = {
      {{0, 0, 0, 1}, "8"}, {{0xFF, 0xFF, 0xFF, 0xFF}, "-8"}, {{0x10, 0, 0, 0}, "2147483648"}};
  for (const Case& c : cases) {
    MemIOFile stream(c.bytes, 4);
    // The lowest unit is set beforehand, so the exact comparison also shows that ReadBytes clears
    // the words below the bytes it reads.
    FixedNumber number = MakeNumber(1, 120);
    EXPECT_EQ(ExactOf(number.ReadBytes(stream, 4)), Rational(c.value));
  }
  // A short stream leaves the missing bytes 0: 00 01 read as 00 01 00 00.
  const unsigned char two[] = {0, 1};
  MemIOFile shortStream(two, 2);
  FixedNumber number = MakeNumber(1, 120);
  // 0x00010000 is 65536, and times 8 that is 524288.
  EXPECT_EQ(ExactOf(number.ReadBytes(shortStream, 4)), Rational("524288"));
}

TEST(FixedNumberEdgeCases, FixedNumber_SumOfSquares) {
  for (int count : kCounts) {
    FixedPair point;
    point.x = FromText("-3", count);
    point.y = FromText("4", count);
    EXPECT_EQ(ExactOf(point.SumOfSquares()), mpq_class(25)) << count;
    // The sum keeps the word count of its coordinates instead of falling back to a default.
    EXPECT_EQ(point.SumOfSquares().count, count);
  }
}

TEST(FixedNumberEdgeCases, FixedNumber_OperandsOfAnotherCountAlignAtTheTop) {
  // A shorter operand's missing low words read as zero.
  FixedNumber wide = FromText("1.75", 17);
  const FixedNumber narrow = FromText("0.5", 4);
  // The wider number is copied first because Add and Multiply change their left operand, and
  // IsLess below needs the original 1.75.
  EXPECT_EQ(ExactOf(FixedNumber(wide).Add(narrow)), Rational("9/4"));
  EXPECT_EQ(ExactOf(FixedNumber(wide).Multiply(narrow)), Rational("7/8"));
  EXPECT_TRUE(narrow.IsLess(wide));
  EXPECT_TRUE(FromText("0.5", 17).IsNearlyEqual(narrow));
}

}  // namespace

}  // namespace engine

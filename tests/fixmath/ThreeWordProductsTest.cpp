// The three-word products against the column rule for three words (by its
// definition, with GMP), the signed bound, and the known words of the edge cases.
#include "fixmath/ThreeWordProducts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "WordArrayTestSupport.h"

namespace {

using fixmath::FixedMultiply3To4;
using fixmath::FixedSquare3To4;
using kerneltest::kOnes;
using kerneltest::kTopBit;
using wordtest::GuardedWords;
using wordtest::Signed;
using wordtest::Unsigned;
using wordtest::Word;
using wordtest::Words;
using wordtest::WordsOf;

constexpr Word kGarbage = 0xDEADBEEFDEADBEEF;

// Four words: the operand's three and a fourth that must not be read.
Words WithFourthWord(const Words& three) {
  Words four = three;
  four.push_back(kGarbage);
  return four;
}

// 8*S as four words, S being the unsigned rule less each operand once for the
// other's sign, read as a signed three-word number.
Words ExpectedProduct(const Words& x, const Words& y) {
  mpz_class s = Unsigned(oracle::HighProductByDefinition(x, y));
  if (x[2] >> 63) s -= Unsigned(y);
  if (y[2] >> 63) s -= Unsigned(x);
  return WordsOf(Signed(WordsOf(s, 3)) * 8, 4);
}

Words ExpectedSquare(const Words& x) {
  return WordsOf(Unsigned(oracle::HighProductByDefinition(x, x)) * 8, 4);
}

// The result falls short of the exact signed high half by at most 4, never above.
testing::AssertionResult WithinSignedBound(const Words& x, const Words& y, const Words& result) {
  mpz_class exact;
  const mpz_class product = Signed(x) * Signed(y);
  mpz_fdiv_q_2exp(exact.get_mpz_t(), product.get_mpz_t(), 192);
  const mpz_class s = Signed(result) / 8;  // exact: the low three bits are zero
  if (s <= exact && s >= exact - 4) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "S = " << s << ", exact high half " << exact;
}

TEST(ThreeWordProducts, MultiplyGivesTheSignedRuleSymmetricallyAndReadsOnlyItsWords) {
  std::mt19937_64 random(3);
  const auto pairs = wordtest::OperandPairs(3, random);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const auto& [x, y] = pairs[k];
    SCOPED_TRACE("pair " + std::to_string(k));
    const Words expected = ExpectedProduct(x, y);
    ASSERT_TRUE(WithinSignedBound(x, y, expected));

    // b in a heap block of exactly three words, so that a sanitizer sees any read beyond.
    GuardedWords a(WithFourthWord(x), 2 * int(k % 4));
    const Words b = y;
    FixedMultiply3To4(a.data(), b.data());
    ASSERT_EQ(a.words(), expected);
    ASSERT_EQ(b, y);
    ASSERT_TRUE(a.intact());

    GuardedWords swapped(WithFourthWord(y));
    FixedMultiply3To4(swapped.data(), x.data());
    ASSERT_EQ(swapped.words(), expected);

    GuardedWords same(WithFourthWord(x));
    FixedMultiply3To4(same.data(), same.data());
    ASSERT_EQ(same.words(), ExpectedProduct(x, x));
  }
}

TEST(ThreeWordProducts, SquareGivesTheUnsignedRuleApartAndInPlace) {
  std::mt19937_64 random(5);
  const auto operands = wordtest::Operands(3, random);
  for (std::size_t k = 0; k < operands.size(); ++k) {
    const Words& x = operands[k];
    SCOPED_TRACE("operand " + std::to_string(k));
    const Words expected = ExpectedSquare(x);

    GuardedWords destination(Words(4, kGarbage), 2 * int(k % 4));
    FixedSquare3To4(destination.data(), x.data());
    ASSERT_EQ(destination.words(), expected);
    ASSERT_TRUE(destination.intact());

    GuardedWords inPlace(WithFourthWord(x));
    FixedSquare3To4(inPlace.data(), inPlace.data());
    ASSERT_EQ(inPlace.words(), expected);
    ASSERT_TRUE(inPlace.intact());
  }
}

constexpr Word kOne = Word(1) << 61;  // 1.0 in the third word of the four-word format

struct EdgeCase {
  const char* name;
  Words x;
  Words y;  // empty: the square of x
  Words expected;
};

void PrintTo(const EdgeCase& edge, std::ostream* out) {
  *out << edge.name;
}

const EdgeCase kEdgeCases[] = {
    {"ZeroTimesAnythingIsZero", {0, 0, 0}, {kOnes, 5, kTopBit | 9}, {0, 0, 0, 0}},
    {"ZeroSquaredIsZero", {0, 0, 0}, {}, {0, 0, 0, 0}},
    {"OneTimesANegativeClearsItsLowBitsAndExtendsItsSign",
     {0x0123456789ABCDEF, 0xFEDCBA9876543210, kTopBit | 0x55},
     {0, 0, kOne},
     {0x0123456789ABCDE8, 0xFEDCBA9876543210, kTopBit | 0x55, kOnes}},
    {"OneSquaredIsOne", {0, 0, kOne}, {}, {0, 0, kOne, 0}},
    {"TopBitSquaredIsTwoInTheFourthWord", {0, 0, kTopBit}, {}, {0, 0, 0, 2}},
    {"MostNegativeTimesItselfIsItsPositiveSquare", {0, 0, kTopBit}, {0, 0, kTopBit}, {0, 0, 0, 2}},
    {"MinusOneTimesMinusOneFallsTwoShortOfZero",
     {kOnes, kOnes, kOnes},
     {kOnes, kOnes, kOnes},
     {kOnes - 15, kOnes, kOnes, kOnes}},
    {"AllOnesSquaredUnsigned", {kOnes, kOnes, kOnes}, {}, {kOnes - 31, kOnes, kOnes, 7}},
};

class ThreeWordProductsEdgeCaseTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(ThreeWordProductsEdgeCaseTest, GivesTheKnownWords) {
  const EdgeCase& edge = GetParam();
  Words result = WithFourthWord(edge.x);
  if (edge.y.empty()) {
    FixedSquare3To4(result.data(), result.data());
  } else {
    FixedMultiply3To4(result.data(), edge.y.data());
    Words swapped = WithFourthWord(edge.y);
    FixedMultiply3To4(swapped.data(), edge.x.data());
    EXPECT_EQ(swapped, edge.expected) << "swapped";
  }
  EXPECT_EQ(result, edge.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ThreeWordProductsEdgeCaseTest, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

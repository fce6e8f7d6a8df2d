// The word-array primitives against GMP's mpn routines over the table of word
// counts, in place, apart and misaligned, and what they do below their least count.
#include "fixmath/WordArrayPrimitives.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "WordArrayTestSupport.h"

namespace {

using namespace fixmath;
using kerneltest::kEdgeWords;
using kerneltest::kOnes;
using kerneltest::kTopBit;
using wordtest::GuardedWords;
using wordtest::Words;

// Views the words as GMP limbs without copying, so mpn routines write straight into the array.
mp_limb_t* Limbs(Words& w) {
  return reinterpret_cast<mp_limb_t*>(w.data());
}
const mp_limb_t* Limbs(const Words& w) {
  return reinterpret_cast<const mp_limb_t*>(w.data());
}

// Cycles through the even byte offsets at which callers may place arrays.
int OffsetFor(std::size_t caseIndex) {
  // Gives 0, 2, 4, 6 and then 0 again. Passing k and k + 1 places two arrays of one case at
  // different offsets.
  return 2 * int(caseIndex % 4);
}

// The word count is the test parameter and also seeds the generator, so each count sees the same
// operands on every run. GoogleTest constructs a new fixture for each test, so no test depends on
// what another has drawn.
class WordArrayPrimitivesTest : public testing::TestWithParam<int> {
 protected:
  int n = GetParam();
  std::mt19937_64 random{std::uint64_t(GetParam())};
};

// Checks the two-operand forms first, then an array combined with itself, and last the
// three-operand forms. Several steps take the previous step's output as input, so their order
// matters.
TEST_P(WordArrayPrimitivesTest, AddAndSubtractAgreeWithGmp) {
  const auto pairs = wordtest::OperandPairs(n, random);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const auto& [a, b] = pairs[k];
    SCOPED_TRACE("pair " + std::to_string(k));
    Words sum(n), difference(n);
    // The returned carry and borrow are ignored, so results are compared modulo 2^(64n).
    mpn_add_n(Limbs(sum), Limbs(a), Limbs(b), n);
    mpn_sub_n(Limbs(difference), Limbs(a), Limbs(b), n);

    GuardedWords destination(a, OffsetFor(k)), source(b, OffsetFor(k + 1));
    // The source comes first and the destination second in the in-place forms.
    FixedAddInPlace(source.data(), destination.data(), n);
    ASSERT_EQ(destination.words(), sum);
    // The destination holds a + b here, so subtracting b must bring back a, even where the
    // addition overflowed.
    FixedSubtractInPlace(source.data(), destination.data(), n);
    ASSERT_EQ(destination.words(), a);
    ASSERT_EQ(source.words(), b);
    ASSERT_TRUE(destination.intact() && source.intact());

    GuardedWords self(a, OffsetFor(k));
    FixedAddInPlace(self.data(), self.data(), n);
    ASSERT_EQ(self.words(), wordtest::WordsOf(wordtest::Unsigned(a) * 2, n));
    FixedSubtractInPlace(self.data(), self.data(), n);
    ASSERT_EQ(self.words(), Words(n, 0));

    // The three-operand forms are tested from four words up. This part ends the loop body, so
    // skipping it at smaller counts loses none of the checks above.
    if (n < 4) continue;
    // The output starts as all ones, so a word left unwritten shows up wherever the expected word
    // differs from that.
    GuardedWords first(a, OffsetFor(k)), second(b, OffsetFor(k + 2)), out(Words(n, kOnes));
    FixedAdd3(first.data(), second.data(), out.data(), n);
    ASSERT_EQ(out.words(), sum);
    FixedSubtract3(first.data(), second.data(), out.data(), n);
    ASSERT_EQ(out.words(), difference);
    ASSERT_EQ(first.words(), a);
    ASSERT_EQ(second.words(), b);
    ASSERT_TRUE(first.intact() && second.intact() && out.intact());

    // The result over either operand.
    FixedAdd3(first.data(), second.data(), first.data(), n);
    // From here first holds a + b, and the next two steps build on it: (a + b) - b puts a into
    // second, then (a + b) - a puts b into first. Each step thus has a known result while covering
    // the output over the second operand and over the first.
    ASSERT_EQ(first.words(), sum);
    FixedSubtract3(first.data(), second.data(), second.data(), n);
    ASSERT_EQ(second.words(), a);
    FixedSubtract3(first.data(), second.data(), first.data(), n);
    ASSERT_EQ(first.words(), b);
    ASSERT_TRUE(first.intact() && second.intact());
  }
}

TEST_P(WordArrayPrimitivesTest, NegateAgreesWithGmp) {
  const auto operands = wordtest::Operands(n, random);
  for (std::size_t k = 0; k < operands.size(); ++k) {
    Words negated(n);
    // The borrow that mpn_neg returns is ignored, since the negation is taken modulo 2^(64n).
    mpn_neg(Limbs(negated), Limbs(operands[k]), n);
    GuardedWords words(operands[k], OffsetFor(k));
    FixedNegateInPlace(words.data(), n);
    ASSERT_EQ(words.words(), negated) << "operand " << k;
    ASSERT_TRUE(words.intact());
  }
}

TEST_P(WordArrayPrimitivesTest, ShiftLeftAgreesWithGmpForTheLowSixBits) {
  // The counts reach past 63 to show that the low six bits alone matter: 64 and 128 act as 0, 65
  // and 0x80000001 as 1, 200 as 8, and 127 and ~0u as 63.
  const unsigned kBits[] = {0, 1, 7, 31, 32, 33, 63, 64, 65, 127, 128, 200, ~0u, 0x80000001u};
  const auto operands = wordtest::Operands(n, random);
  for (std::size_t k = 0; k < operands.size(); ++k) {
    for (unsigned bits : kBits) {
      Words shifted = operands[k];
      // mpn_lshift accepts counts from 1 to 63, so for a reduced count of 0 the expected value
      // stays the plain copy made above.
      if (bits % 64 != 0) mpn_lshift(Limbs(shifted), Limbs(operands[k]), n, bits % 64);
      GuardedWords words(operands[k], OffsetFor(k));
      FixedShiftLeftBits(words.data(), bits, n);
      ASSERT_EQ(words.words(), shifted) << "operand " << k << ", bits " << bits;
      ASSERT_TRUE(words.intact());
    }
  }
}

// Factors and divisors: the edge words, small and 32-bit boundary values, random.
std::vector<Word> ScalarWords(std::mt19937_64& random) {
  // Zero must stay out of this list, because the division test passes the words to GMP as
  // divisors.
  std::vector<Word> words(std::begin(kEdgeWords), std::end(kEdgeWords));
  for (Word w : {Word(2), Word(3), Word(10), Word(1) << 31, Word(0xFFFFFFFF), Word(1) << 32,
                 Word(0x100000001)}) {
    words.push_back(w);
  }
  // The shift binds tighter than the or, so each random word is shifted first and then made odd,
  // which keeps it from being zero. The larger shifts give shorter words: 40 leaves at most 24
  // bits, and 63 leaves 1.
  for (int shift : {0, 17, 40, 63}) words.push_back(random() >> shift | 1);
  return words;
}

TEST_P(WordArrayPrimitivesTest, MultiplyByWordAgreesWithGmp) {
  std::vector<Word> factors = ScalarWords(random);
  // Zero is a valid factor, so it is added here and not in the list shared with the divisors.
  factors.push_back(0);
  const auto operands = wordtest::Operands(n, random);
  for (std::size_t k = 0; k < operands.size(); ++k) {
    for (Word factor : factors) {
      SCOPED_TRACE("operand " + std::to_string(k) + ", factor " + std::to_string(factor));
      Words product(n);
      // The high limb that mpn_mul_1 returns is dropped, so the expected product is the low n
      // words.
      mpn_mul_1(Limbs(product), Limbs(operands[k]), n, factor);
      GuardedWords source(operands[k], OffsetFor(k)), destination(Words(n, kOnes));
      FixedMultiplyByWord(source.data(), destination.data(), factor, n);
      ASSERT_EQ(destination.words(), product);
      ASSERT_EQ(source.words(), operands[k]);
      // The in-place call comes last because it overwrites the source, which the separate call
      // needed and had to leave unchanged.
      FixedMultiplyByWord(source.data(), source.data(), factor, n);
      ASSERT_EQ(source.words(), product);
      ASSERT_TRUE(source.intact() && destination.intact());
    }
  }
}

TEST_P(WordArrayPrimitivesTest, DivideByWordAgreesWithGmp) {
  const auto operands = wordtest::Operands(n, random);
  const std::vector<Word> divisors = ScalarWords(random);
  for (std::size_t k = 0; k < operands.size(); ++k) {
    for (Word divisor : divisors) {
      SCOPED_TRACE("operand " + std::to_string(k) + ", divisor " + std::to_string(divisor));
      Words quotient(n);
      // The second argument asks for no fraction limbs, so this is plain integer division giving n
      // quotient limbs. The returned remainder is ignored.
      mpn_divrem_1(Limbs(quotient), 0, Limbs(operands[k]), n, divisor);
      GuardedWords source(operands[k], OffsetFor(k)), destination(Words(n, kOnes));
      FixedDivideByWord(source.data(), destination.data(), divisor, n);
      ASSERT_EQ(destination.words(), quotient);
      ASSERT_EQ(source.words(), operands[k]);
      // Dividing in place destroys the operand, so it follows the check that the separate call
      // left the source alone.
      FixedDivideByWord(source.data(), source.data(), divisor, n);
      ASSERT_EQ(source.words(), quotient);
      ASSERT_TRUE(source.intact() && destination.intact());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WordCounts, WordArrayPrimitivesTest,
                         testing::ValuesIn(wordtest::kWordCounts),
                         [](const testing::TestParamInfo<int>& info) {
                           // Yields names such as 4Words, since GoogleTest accepts only letters,
                           // digits and underscores in them.
                           return std::to_string(info.param) + "Words";
                         });

// Each primitive on three arrays (x, y, z) in its own argument order.
struct Primitive {
  const char* name;
  // The smallest count at which the call may write. Smaller counts must leave all three arrays as
  // they were.
  int leastCount;
  // A plain function pointer is enough because the lambdas in the table capture nothing. Arrays
  // that a primitive does not use are still passed and checked.
  void (*call)(Word* x, Word* y, Word* z, int count);
};

// The row for division by zero has INT_MAX as its least count, so every count tried below falls
// under it: with a zero divisor nothing may be written at counts that would otherwise be valid,
// such as 4.
const Primitive kPrimitives[] = {
    {"FixedAddInPlace", 2, [](Word* x, Word* y, Word*, int c) { FixedAddInPlace(x, y, c); }},
    {"FixedSubtractInPlace", 2,
     [](Word* x, Word* y, Word*, int c) { FixedSubtractInPlace(x, y, c); }},
    {"FixedAdd3", 4, [](Word* x, Word* y, Word* z, int c) { FixedAdd3(x, y, z, c); }},
    {"FixedSubtract3", 4, [](Word* x, Word* y, Word* z, int c) { FixedSubtract3(x, y, z, c); }},
    {"FixedNegateInPlace", 2, [](Word* x, Word*, Word*, int c) { FixedNegateInPlace(x, c); }},
    {"FixedShiftLeftBits", 2, [](Word* x, Word*, Word*, int c) { FixedShiftLeftBits(x, 5, c); }},
    {"FixedMultiplyByWord", 2,
     [](Word* x, Word* y, Word*, int c) { FixedMultiplyByWord(x, y, 3, c); }},
    {"FixedDivideByWord", 2, [](Word* x, Word* y, Word*, int c) { FixedDivideByWord(x, y, 3, c); }},
    {"FixedDivideByWordByZero", INT_MAX,
     [](Word* x, Word* y, Word*, int c) { FixedDivideByWord(x, y, 0, c); }},
};

TEST(WordArrayPrimitives, BelowTheLeastCountNothingIsWritten) {
  std::mt19937_64 random(11);
  // Four words match the largest count tried, so even that row's calls stay within the arrays.
  const Words x = kerneltest::UniformRandomWords(random, 4);
  const Words y = kerneltest::UniformRandomWords(random, 4);
  const Words z = kerneltest::UniformRandomWords(random, 4);
  for (const Primitive& primitive : kPrimitives) {
    for (int count : {INT_MIN, -1, 0, 1, 2, 3, 4}) {
      // Rows with a least count of 2 run INT_MIN, -1, 0 and 1. Those with 4 also run 2 and 3,
      // which shows that the three-operand forms do not handle a short array partially.
      if (count >= primitive.leastCount) continue;
      GuardedWords gx(x), gy(y), gz(z);
      primitive.call(gx.data(), gy.data(), gz.data(), count);
      EXPECT_TRUE(gx.words() == x && gy.words() == y && gz.words() == z && gx.intact() &&
                  gy.intact() && gz.intact())
          << primitive.name << " with count " << count;
    }
  }
}

Words Fill(int n, Word w) {
  return Words(n, w);
}
Words Only(int n, int at, Word w) {
  Words words(n, 0);
  words[at] = w;
  return words;
}

// The value 2^63 + 1 in every word, and that value doubled (or shifted left by one).
Words OddTops(int n) {
  return Fill(n, kTopBit | 1);
}
// Doubling 2^63 + 1 gives 2^64 + 2, so each word keeps 2 and carries 1 into the next. Word 0
// receives no carry and stays 2, the others become 3, and the carry out of the top word is
// dropped.
Words OddTopsDoubled(int n) {
  Words words = Fill(n, 3);
  words[0] = 2;
  return words;
}

// The products wrap modulo 2^64. The constant is odd, so different multipliers give different
// words, and a word copied to the wrong place is noticed.
Words Pattern(int n) {
  Words words(n);
  for (int i = 0; i < n; ++i) words[i] = 0x0123456789ABCDEF * Word(2 * i + 1);
  return words;
}

// A case is a pair of functions of the word count rather than fixed arrays, so one row can be
// checked at every count from its least one up.
struct EdgeCase {
  const char* name;
  int leastCount;
  Words (*run)(int n);
  Words (*expected)(int n);
};

const EdgeCase kEdgeCases[] = {
    {"AddingOneToAllOnesGivesZero", 2,
     [](int n) {
       Words p = Fill(n, kOnes);
       // The temporary array lives until the end of the full expression, so its pointer is valid
       // throughout the call. The carry from word 0 has to pass through every word and is dropped
       // at the top.
       FixedAddInPlace(Only(n, 0, 1).data(), p.data(), n);
       return p;
     },
     [](int n) { return Fill(n, 0); }},
    {"SubtractingOneFromZeroGivesAllOnes", 2,
     [](int n) {
       Words p = Fill(n, 0);
       // Word 0 borrows from word 1, and each zero word passes the borrow on, so every word ends
       // as all ones.
       FixedSubtractInPlace(Only(n, 0, 1).data(), p.data(), n);
       return p;
     },
     [](int n) { return Fill(n, kOnes); }},
    {"AddingAnArrayToItselfDoublesIt", 2,
     [](int n) {
       Words p = OddTops(n);
       FixedAddInPlace(p.data(), p.data(), n);
       return p;
     },
     OddTopsDoubled},
    {"SubtractingAnArrayFromItselfGivesZero", 2,
     [](int n) {
       Words p = Pattern(n);
       FixedSubtractInPlace(p.data(), p.data(), n);
       return p;
     },
     [](int n) { return Fill(n, 0); }},
    {"Add3WithAllThreeTheSameDoubles", 4,
     [](int n) {
       Words p = OddTops(n);
       // The output lies over both operands, so each word must be read for both before it is
       // written.
       FixedAdd3(p.data(), p.data(), p.data(), n);
       return p;
     },
     OddTopsDoubled},
    {"NegatingZeroGivesZero", 2,
     [](int n) {
       Words p = Fill(n, 0);
       FixedNegateInPlace(p.data(), n);
       return p;
     },
     [](int n) { return Fill(n, 0); }},
    {"NegatingOneGivesAllOnes", 2,
     [](int n) {
       Words p = Only(n, 0, 1);
       // Inverting gives all ones except bit 0 of word 0, and adding 1 sets that bit without a
       // carry.
       FixedNegateInPlace(p.data(), n);
       return p;
     },
     [](int n) { return Fill(n, kOnes); }},
    {"NegatingTheTopBitAloneLeavesIt", 2,
     [](int n) {
       Words p = Only(n, n - 1, kTopBit);
       // The value is 2^(64n - 1), half the modulus, so it is its own negative. The carry of the
       // added 1 has to travel through all the inverted low words to reach the top.
       FixedNegateInPlace(p.data(), n);
       return p;
     },
     [](int n) { return Only(n, n - 1, kTopBit); }},
    {"ShiftingByMultiplesOf64ChangesNothing", 2,
     [](int n) {
       Words p = Pattern(n);
       // All four counts are 0 modulo 64, so the array must survive the whole series unchanged.
       for (unsigned bits : {0u, 64u, 128u, 4096u}) FixedShiftLeftBits(p.data(), bits, n);
       return p;
     },
     Pattern},
    {"ShiftingBy65ShiftsBy1", 2,
     [](int n) {
       Words p = OddTops(n);
       // 65 modulo 64 is 1, so the array is doubled, with each top bit moving into the word above.
       FixedShiftLeftBits(p.data(), 65, n);
       return p;
     },
     OddTopsDoubled},
    {"ShiftingByAllBitsSetShiftsBy63", 2,
     [](int n) {
       Words p = Fill(n, 1);
       // The count reduces to 63, which moves each word's single 1 to its top bit. Nothing crosses
       // into the next word.
       FixedShiftLeftBits(p.data(), ~0u, n);
       return p;
     },
     [](int n) { return Fill(n, kTopBit); }},
    {"ShiftingMovesTheHighBitsOfTheWordBelowIntoTheTop", 2,
     [](int n) {
       Words p = Only(n, n - 2, kOnes);
       FixedShiftLeftBits(p.data(), 4, n);
       return p;
     },
     [](int n) {
       // Shifting all ones left by 4 pushes its upper four bits, 0xF, into the top word and leaves
       // four zero bits behind.
       Words words = Only(n, n - 1, 0xF);
       words[n - 2] = kOnes << 4;
       return words;
     }},
    {"MultiplyingByZeroGivesZero", 2,
     [](int n) {
       Words p = Pattern(n);
       FixedMultiplyByWord(p.data(), p.data(), 0, n);
       return p;
     },
     [](int n) { return Fill(n, 0); }},
    {"MultiplyingByOneLeavesTheValue", 2,
     [](int n) {
       Words p = Pattern(n);
       FixedMultiplyByWord(p.data(), p.data(), 1, n);
       return p;
     },
     Pattern},
    {"AllOnesTimesAllOnesGivesOneThenAllOnes", 2,
     [](int n) {
       Words p = Fill(n, kOnes);
       // The square of 2^64 - 1 has low word 1 and high word 2^64 - 2. In each later word that
       // high word is added to the low word 1, giving 2^64 - 1 with no further carry, so all words
       // but word 0 are all ones.
       FixedMultiplyByWord(p.data(), p.data(), kOnes, n);
       return p;
     },
     [](int n) {
       Words words = Fill(n, kOnes);
       words[0] = 1;
       return words;
     }},
    {"DividingByOneCopiesTheSource", 2,
     [](int n) {
       Words out = Fill(n, kOnes);
       FixedDivideByWord(Pattern(n).data(), out.data(), 1, n);
       return out;
     },
     Pattern},
    {"AllOnesDividedByAllOnesGivesOneInEveryWord", 2,
     [](int n) {
       Words p = Fill(n, kOnes);
       // The top word divides to 1 with remainder 0, so the next word starts afresh and gives 1
       // too, down to word 0.
       FixedDivideByWord(p.data(), p.data(), kOnes, n);
       return p;
     },
     [](int n) { return Fill(n, 1); }},
    {"OneDividedByTwoDropsTheRemainder", 2,
     [](int n) {
       Words p = Only(n, 0, 1);
       // With n = 2 the words {1, 0} give quotient 0 in each: the 1 left over in word 0 is the
       // remainder, which is discarded.
       FixedDivideByWord(p.data(), p.data(), 2, n);
       return p;
     },
     [](int n) { return Fill(n, 0); }},
    {"DividingByZeroLeavesTheDestination", 2,
     [](int n) {
       Words out = Fill(n, kOnes);
       // The destination starts as all ones and the source is a different pattern, so both a
       // copied source and a zeroed result would be noticed.
       FixedDivideByWord(Pattern(n).data(), out.data(), 0, n);
       return out;
     },
     [](int n) { return Fill(n, kOnes); }},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the bytes of the struct.
void PrintTo(const EdgeCase& edge, std::ostream* out) {
  *out << edge.name;
}

class WordArrayPrimitivesEdgeCaseTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(WordArrayPrimitivesEdgeCaseTest, GivesTheKnownWordsAtEveryCount) {
  const EdgeCase& edge = GetParam();
  for (int n : wordtest::kWordCounts) {
    // The three-operand case needs at least four words, so smaller counts are passed over for it
    // instead of failing.
    if (n < edge.leastCount) continue;
    ASSERT_EQ(edge.run(n), edge.expected(n)) << n << " words";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WordArrayPrimitivesEdgeCaseTest, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                           // The row names become part of the test names, so they must be unique
                           // within the table and hold only letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace

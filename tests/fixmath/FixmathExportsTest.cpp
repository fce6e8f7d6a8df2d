// The Fixmath library as an outside caller uses it: loaded with dlopen, its ten
// functions bound by their mangled names, checked against GMP on the table of
// word counts, for the counts and divisor it turns away, and for what it exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>

#include "WordArrayTestSupport.h"

namespace {

using kerneltest::kOnes;
using kerneltest::kTopBit;
using wordtest::GuardedWords;
using wordtest::Signed;
using wordtest::Unsigned;
using wordtest::Words;
using wordtest::WordsOf;

using ArrayArrayFn = void (*)(std::uint64_t*, const std::uint64_t*, int);
using ArrayFn = void (*)(std::uint64_t*, int);
using ArrayIntFn = void (*)(std::uint64_t*, int, int);
using CompareFn = bool (*)(const std::uint64_t*, const std::uint64_t*, int);

// In these mangled names the number is the length of the function's name and the tail lists its
// parameters: Pm is unsigned long*, PKm const unsigned long*, i int, and S0_ repeats an earlier
// type. A changed parameter type therefore changes the name and fails the lookup, but a changed
// return type would not.
const std::set<std::string> kExportedNames{
    "_Z8FixedAddPmPKmi",        "_Z13FixedSubtractPmPKmi",
    "_Z11FixedNegatePmi",       "_Z14FixedShiftLeftPmii",
    "_Z15FixedShiftRightPmii",  "_Z13FixedMultiplyPmii",
    "_Z11FixedDividePmii",      "_Z14FixedMultiplyUPmPKmi",
    "_Z14FixedMultiplySPmPKmi", "_Z19FixedLessThanSignedPKmS0_i"};

// The library's entry points as typed pointers. SetUpTestSuite fills them by position, so the
// member order must match its list; several neighbours share a type, and swapping two of those
// would still compile.
struct Fixmath {
  ArrayArrayFn add, subtract;
  ArrayFn negate;
  ArrayIntFn shiftLeft, shiftRight, multiply, divide;
  ArrayArrayFn multiplyU, multiplyS;
  CompareFn lessThanSigned;
};

// Loads the library once per test suite and shares the pointers through static members. The two
// parameterised fixtures derive from this one, so their suites load and unload it in the same way.
class FixmathExportsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW makes an unresolved symbol fail here rather than at the first call; RTLD_LOCAL
    // keeps the library's names out of global lookup, so the tests reach them through dlsym.
    library_ = dlopen(FIXMATH_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // No assertion here: library_ stays null and SetUp then fails each test with the path in its
    // message.
    if (!library_) return;
    fixmath_ = {Bind<ArrayArrayFn>("_Z8FixedAddPmPKmi"),
                Bind<ArrayArrayFn>("_Z13FixedSubtractPmPKmi"),
                Bind<ArrayFn>("_Z11FixedNegatePmi"),
                Bind<ArrayIntFn>("_Z14FixedShiftLeftPmii"),
                Bind<ArrayIntFn>("_Z15FixedShiftRightPmii"),
                Bind<ArrayIntFn>("_Z13FixedMultiplyPmii"),
                Bind<ArrayIntFn>("_Z11FixedDividePmii"),
                Bind<ArrayArrayFn>("_Z14FixedMultiplyUPmPKmi"),
                Bind<ArrayArrayFn>("_Z14FixedMultiplySPmPKmi"),
                Bind<CompareFn>("_Z19FixedLessThanSignedPKmS0_i")};
  }

  static void TearDownTestSuite() {
    // The pointers in fixmath_ are invalid from here on, until the next suite's SetUpTestSuite
    // binds them again.
    if (library_) dlclose(library_);
    library_ = nullptr;
  }

  // A fatal failure in SetUp keeps the test body from running, so no test calls through a null
  // pointer.
  void SetUp() override {
    ASSERT_NE(library_, nullptr) << "cannot load " << FIXMATH_SHARED_LIBRARY;
    ASSERT_TRUE(bound_) << "a function is missing from " << FIXMATH_SHARED_LIBRARY;
  }

  static const Fixmath& Lib() { return fixmath_; }

 private:
  template <class Fn>
  static Fn Bind(const char* name) {
    void* symbol = dlsym(library_, name);
    // One missing name makes this false for good, while the remaining names are still looked up.
    bound_ = bound_ && symbol;
    return reinterpret_cast<Fn>(symbol);
  }

  static inline void* library_ = nullptr;
  static inline bool bound_ = true;
  static inline Fixmath fixmath_{};
};

TEST_F(FixmathExportsTest, TheLibraryExportsExactlyTheTenFunctions) {
  // -D lists the dynamic symbols, the ones a caller can bind, and --defined-only leaves out what
  // the library itself imports.
  const std::string command =
      std::string(FIXMATH_NM) + " -D --defined-only '" + FIXMATH_SHARED_LIBRARY + "'";
  FILE* listing = popen(command.c_str(), "r");
  ASSERT_NE(listing, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, listing)) {
    char name[400];
    // A line holds address, type and name; the first two are skipped. The width 399 leaves room
    // for the terminating zero in name, and lines with fewer than three fields are passed over.
    if (std::sscanf(line, "%*s %*s %399s", name) == 1) names.insert(name);
  }
  // A failed nm is reported here with its command, ahead of the comparison of names.
  ASSERT_EQ(pclose(listing), 0) << command;
  EXPECT_EQ(names, kExportedNames);
}

// The words the capped functions work on: the top min(n, 120).
Words Top(const Words& words) {
  // Words run from least to most significant, so the top ones are at the end: of 121 words this
  // drops word 0, and of 120 or fewer it drops nothing.
  const std::size_t taken = std::min<std::size_t>(words.size(), 120);
  return Words(words.end() - taken, words.end());
}

// Below words replaced by the top ones: the result of a capped function.
Words WithTop(Words words, const Words& top) {
  // top must not be longer than words. With 121 words and a top of 120, word 0 keeps its value.
  std::copy(top.begin(), top.end(), words.end() - top.size());
  return words;
}

// The most negative value -2^(64n-1) is no exception: its magnitude 2^(64n-1) still fits n words
// when they are read unsigned.
Words Magnitude(const Words& words) {
  return WordsOf(abs(Signed(words)), int(words.size()));
}

// Rounds toward zero, so -3 / 2 gives -1, where a plain arithmetic shift would give -2.
mpz_class TruncatedQuotient(const mpz_class& dividend, const mpz_class& divisor) {
  mpz_class quotient;
  mpz_tdiv_q(quotient.get_mpz_t(), dividend.get_mpz_t(), divisor.get_mpz_t());
  return quotient;
}

// Uses WithParamInterface rather than TestWithParam, because the base fixture is already a
// testing::Test and a second one would make the base ambiguous.
class FixmathExportsCountTest : public FixmathExportsTest, public testing::WithParamInterface<int> {
 protected:
  int n = GetParam();
  // Seeded by the word count alone, so a failing count meets the same random words again when run
  // by itself.
  std::mt19937_64 random{std::uint64_t(GetParam()) + 100};
};

// x goes through three steps on one array: p + q, back to p by subtracting q, then -p. Sums that
// overflow wrap modulo 2^(64n), so the subtraction restores p even then.
TEST_P(FixmathExportsCountTest, AddSubtractAndNegateAgreeWithGmp) {
  for (const auto& [p, q] : wordtest::OperandPairs(n, random)) {
    const mpz_class a = Unsigned(p), b = Unsigned(q);
    GuardedWords x(p, 2), y(q, 4);
    Lib().add(x.data(), y.data(), n);
    ASSERT_EQ(x.words(), WordsOf(a + b, n));
    Lib().subtract(x.data(), y.data(), n);
    ASSERT_EQ(x.words(), p);
    Lib().negate(x.data(), n);
    ASSERT_EQ(x.words(), WordsOf(-a, n));
    ASSERT_EQ(y.words(), q);
    ASSERT_TRUE(x.intact() && y.intact());
  }
}

TEST_P(FixmathExportsCountTest, ShiftsTakeTheirLowSixAndFiveBitsAndTheRightOneTruncates) {
  for (const Words& p : wordtest::Operands(n, random)) {
    // In two's complement the masks turn -1 into 63 for the left shift and 31 for the right one,
    // 64 and INT_MIN into 0 for both, and 33 into 33 and 1.
    for (int bits : {0, 1, 7, 31, 32, 33, 63, 64, 65, -1, -31, -33, INT_MIN, INT_MAX}) {
      SCOPED_TRACE("bits " + std::to_string(bits));
      GuardedWords left(p), right(p);
      Lib().shiftLeft(left.data(), bits, n);
      ASSERT_EQ(left.words(), WordsOf(Unsigned(p) << (bits & 63), n));
      Lib().shiftRight(right.data(), bits, n);
      // The operand is signed and the quotient truncated, so negative values move toward zero.
      ASSERT_EQ(right.words(),
                WordsOf(TruncatedQuotient(Signed(p), mpz_class(1) << (bits & 31)), n));
      ASSERT_TRUE(left.intact() && right.intact());
    }
  }
}

TEST_P(FixmathExportsCountTest, MultiplyAndDivideBySignedIntsAgreeWithGmp) {
  for (const Words& p : wordtest::Operands(n, random)) {
    // INT_MIN is here because its magnitude 2^31 does not fit an int, so a plain negation of the
    // argument would overflow.
    for (int value : {1, -1, 2, -2, 3, 7, -7, 1000003, -65536, INT_MAX, INT_MIN}) {
      SCOPED_TRACE("by " + std::to_string(value));
      GuardedWords product(p), quotient(p);
      Lib().multiply(product.data(), value, n);
      // The product keeps its low n words; higher bits are lost, as in ordinary integer overflow.
      ASSERT_EQ(product.words(), WordsOf(Signed(p) * value, n));
      Lib().divide(quotient.data(), value, n);
      ASSERT_EQ(quotient.words(), WordsOf(TruncatedQuotient(Signed(p), value), n));
      ASSERT_TRUE(product.intact() && quotient.intact());
    }
  }
}

TEST_P(FixmathExportsCountTest, ProductsFollowTheColumnRuleOnTheTop120Words) {
  for (const auto& [p, q] : wordtest::OperandPairs(n, random)) {
    const Words expectedU = WithTop(p, oracle::HighProductFromFullProduct(Top(p), Top(q)));
    const bool negative = (Signed(Top(p)) < 0) != (Signed(Top(q)) < 0);
    // The signed product is the unsigned rule applied to the magnitudes, with the sign put back
    // afterwards.
    const Words magnitudeS =
        oracle::HighProductFromFullProduct(Magnitude(Top(p)), Magnitude(Top(q)));
    // Negation comes after the truncation. For -1 times 1 the magnitudes' high words are 0, and so
    // is the result, where rounding down would have given -1. With more than 120 words the lower
    // ones keep those of p.
    const Words expectedS =
        WithTop(p, negative ? WordsOf(-Unsigned(magnitudeS), int(magnitudeS.size())) : magnitudeS);

    GuardedWords x(p, 6), y(q, 2);
    Lib().multiplyU(x.data(), y.data(), n);
    ASSERT_EQ(x.words(), expectedU);
    GuardedWords z(p, 4);
    Lib().multiplyS(z.data(), y.data(), n);
    ASSERT_EQ(z.words(), expectedS);
    ASSERT_EQ(y.words(), q);
    ASSERT_TRUE(x.intact() && y.intact() && z.intact());

    // One array on both sides: the square, of the magnitude for the signed one.
    GuardedWords squareU(p), squareS(p);
    Lib().multiplyU(squareU.data(), squareU.data(), n);
    ASSERT_EQ(squareU.words(), WithTop(p, oracle::HighSquareFromFullSquare(Top(p))));
    Lib().multiplyS(squareS.data(), squareS.data(), n);
    // A square is not negative, so the result is not negated.
    ASSERT_EQ(squareS.words(), WithTop(p, oracle::HighSquareFromFullSquare(Magnitude(Top(p)))));
  }
}

TEST_P(FixmathExportsCountTest, LessThanSignedComparesTheTop120WordsSigned) {
  for (const auto& [p, q] : wordtest::OperandPairs(n, random)) {
    ASSERT_EQ(Lib().lessThanSigned(p.data(), q.data(), n), Signed(Top(p)) < Signed(Top(q)));
    // The order is strict: an array is not less than itself, even when both pointers are the same.
    ASSERT_FALSE(Lib().lessThanSigned(p.data(), p.data(), n));
  }
}

INSTANTIATE_TEST_SUITE_P(WordCounts, FixmathExportsCountTest,
                         testing::ValuesIn(wordtest::kWordCounts),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Words";
                         });

TEST_F(FixmathExportsTest, CountsBelowTwoAndDivisionByZeroChangeNothing) {
  std::mt19937_64 random(9);
  const Words p = kerneltest::UniformRandomWords(random, 4);
  const Words q = kerneltest::UniformRandomWords(random, 4);
  const Fixmath& f = Lib();
  for (int count : {1, 0, -1, -121, INT_MIN}) {
    SCOPED_TRACE("count " + std::to_string(count));
    GuardedWords x(p), y(q);
    f.add(x.data(), y.data(), count);
    f.subtract(x.data(), y.data(), count);
    f.negate(x.data(), count);
    f.shiftLeft(x.data(), 3, count);
    f.shiftRight(x.data(), 3, count);
    f.multiply(x.data(), -3, count);
    f.divide(x.data(), -3, count);
    f.multiplyU(x.data(), y.data(), count);
    f.multiplyS(x.data(), y.data(), count);
    // The same pointer on both sides must respect the count limit too.
    f.multiplyU(x.data(), x.data(), count);
    f.multiplyS(x.data(), x.data(), count);
    // p and q are different random arrays, so one of these two would be true if the count were
    // accepted.
    EXPECT_FALSE(f.lessThanSigned(x.data(), y.data(), count));
    EXPECT_FALSE(f.lessThanSigned(y.data(), x.data(), count));
    EXPECT_EQ(x.words(), p);
    EXPECT_EQ(y.words(), q);
    EXPECT_TRUE(x.intact() && y.intact());
  }
  // Both counts are valid, so here the zero divisor alone has to stop the division. Count 2 covers
  // half of the array, count 4 all of it.
  for (int count : {2, 4}) {
    GuardedWords x(p);
    f.divide(x.data(), 0, count);
    EXPECT_EQ(x.words(), p);
  }
}

Words Int(int n, long long value) {
  // Goes through text because mpz_class has no constructor from long long. Negative values fill
  // the upper words with ones: -1 is all ones.
  return WordsOf(mpz_class(std::to_string(value)), n);
}
// The sign bit alone, -2^(64n-1), whose negation does not fit n signed words.
Words MostNegative(int n) {
  Words words(n, 0);
  words.back() = kTopBit;
  return words;
}
// The square of the most negative value: 2^(64n-2).
Words TopBitButOne(int n) {
  Words words(n, 0);
  // (2^(64n-1))^2 divided by 2^(64n) is 2^(64n-2), bit 62 of the top word.
  words.back() = kTopBit >> 1;
  return words;
}
Words Truth(bool value) {
  return Words{value};
}

// The result of one call, as words (a comparison gives one word, 0 or 1).
struct EdgeCase {
  const char* name;
  // Makes the call itself, so that a row can pass one array on both sides or check the source
  // afterwards.
  Words (*run)(const Fixmath& f, int n);
  Words (*expected)(int n);
};

// Lets GoogleTest name the row in failure messages instead of dumping its pointers as bytes.
void PrintTo(const EdgeCase& edge, std::ostream* out) {
  *out << edge.name;
}

// The function is a template argument, not a captured value, so the lambdas that use this still
// convert to plain function pointers. p is taken by value and serves as the working array.
template <ArrayIntFn Fixmath::*function>
Words Apply(const Fixmath& f, Words p, int value) {
  (f.*function)(p.data(), value, int(p.size()));
  return p;
}

const EdgeCase kEdgeCases[] = {
    {"AddingAnArrayToItselfDoublesIt",
     [](const Fixmath& f, int n) {
       // One array is both target and source, so a word must be read before its sum is stored.
       Words p = Int(n, -12345);
       f.add(p.data(), p.data(), n);
       return p;
     },
     [](int n) { return Int(n, -24690); }},
    {"SubtractingAnArrayFromItselfGivesZero",
     [](const Fixmath& f, int n) {
       Words p = Int(n, -12345);
       f.subtract(p.data(), p.data(), n);
       return p;
     },
     [](int n) { return Int(n, 0); }},
    {"ShiftingLeftBy64ChangesNothing",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::shiftLeft>(f, Int(n, -5), 64); },
     [](int n) { return Int(n, -5); }},
    {"ShiftingLeftByMinusOneShiftsBy63",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::shiftLeft>(f, Int(n, 1), -1); },
     [](int n) { return WordsOf(mpz_class(1) << 63, n); }},
    {"ShiftingMinusThreeRightByOneGivesMinusOne",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::shiftRight>(f, Int(n, -3), 1); },
     [](int n) { return Int(n, -1); }},
    {"ShiftingRightBy32ChangesNothing",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::shiftRight>(f, Int(n, -3), 32); },
     [](int n) { return Int(n, -3); }},
    {"ShiftingRightBy31DividesBy2To31AndKeepsTheSign",
     [](const Fixmath& f, int n) {
       // -(2^40 + 1) divided by 2^31 is slightly below -512; truncation gives -512, which is -(1
       // << 9), while rounding down would give -513.
       return Apply<&Fixmath::shiftRight>(f, Int(n, -(1LL << 40) - 1), 31);
     },
     [](int n) { return Int(n, -(1 << 9)); }},
    {"SevenDividedByMinusTwoGivesMinusThree",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::divide>(f, Int(n, 7), -2); },
     [](int n) { return Int(n, -3); }},
    {"MinusSevenDividedByTwoGivesMinusThree",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::divide>(f, Int(n, -7), 2); },
     [](int n) { return Int(n, -3); }},
    {"MinusSevenDividedByMinusTwoGivesThree",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::divide>(f, Int(n, -7), -2); },
     [](int n) { return Int(n, 3); }},
    {"DividingByMinusOneNegates",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::divide>(f, Int(n, 12345), -1); },
     [](int n) { return Int(n, -12345); }},
    {"DividingByTheMostNegativeIntDividesBy2To31AndFlipsTheSign",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::divide>(f, Int(n, 3LL << 31), INT_MIN); },
     [](int n) { return Int(n, -3); }},
    {"TheMostNegativeValueDividedByMinusOneIsItself",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::divide>(f, MostNegative(n), -1); },
     MostNegative},
    {"MultiplyingByMinusOneNegates",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::multiply>(f, Int(n, 12345), -1); },
     [](int n) { return Int(n, -12345); }},
    {"MultiplyingByTheMostNegativeIntMultipliesByMinus2To31",
     [](const Fixmath& f, int n) { return Apply<&Fixmath::multiply>(f, Int(n, 3), INT_MIN); },
     [](int n) { return Int(n, -(3LL << 31)); }},
    {"MinusOneTimesMinusOneSignedIsZero",
     [](const Fixmath& f, int n) {
       // Both magnitudes are 1, and their product 1 lies wholly below the high half, which leaves
       // 0. Read unsigned, the same all-ones words would give a result close to 2^(64n).
       Words p = Int(n, -1);
       const Words q = Int(n, -1);
       f.multiplyS(p.data(), q.data(), n);
       // An empty vector differs from the expected n words, so a changed q fails the comparison.
       return q == Int(n, -1) ? p : Words{};  // q must stay as it was
     },
     // Above 120 words the words below the top 120 keep their ones.
     [](int n) { return WithTop(Int(n, -1), Top(Int(n, 0))); }},
    {"TheMostNegativeValueSquaredInPlaceHasOnlyBit62OfTheTopWord",
     [](const Fixmath& f, int n) {
       // All words but the top one are zero, so the expected words hold above 120 words as well,
       // where the lower words stay untouched.
       Words p = MostNegative(n);
       f.multiplyS(p.data(), p.data(), n);
       return p;
     },
     TopBitButOne},
    {"TwoArraysHoldingTheMostNegativeValueGiveTheSame",
     [](const Fixmath& f, int n) {
       // Equal values at two addresses: the result must not depend on whether the two pointers are
       // the same.
       Words p = MostNegative(n);
       const Words q = MostNegative(n);
       f.multiplyS(p.data(), q.data(), n);
       return p;
     },
     TopBitButOne},
    {"MinusOneIsLessThanZero",
     [](const Fixmath& f, int n) {
       // The temporary arrays live until the end of the full expression, so their data pointers
       // are valid during the call.
       return Truth(f.lessThanSigned(Int(n, -1).data(), Int(n, 0).data(), n));
     },
     [](int) { return Truth(true); }},
    {"ZeroIsNotLessThanMinusOne",
     [](const Fixmath& f, int n) {
       return Truth(f.lessThanSigned(Int(n, 0).data(), Int(n, -1).data(), n));
     },
     [](int) { return Truth(false); }},
    {"BelowEqualTopWordsTheLowerWordsCompareUnsigned",
     [](const Fixmath& f, int n) {
       // Both arrays are negative with equal top words, which leaves the decision to word n - 2.
       // There 2^63 is greater than 1 when read unsigned, so b < a; a signed reading would reverse
       // it.
       Words a = MostNegative(n), b = MostNegative(n);
       a[n - 2] = kTopBit;  // a large lower word, not a negative one
       b[n - 2] = 1;
       return Truth(f.lessThanSigned(b.data(), a.data(), n) &&
                    !f.lessThanSigned(a.data(), b.data(), n));
     },
     [](int) { return Truth(true); }},
    {"DifferencesBelowTheTop120WordsAreIgnored",
     [](const Fixmath& f, int n) {
       // The arrays differ in word 0 alone. At 121 words or more that word is below the top 120,
       // so they compare as equal and the answer is false.
       const Words a = Int(n, 0), b = Int(n, 1);
       return Truth(f.lessThanSigned(a.data(), b.data(), n));
     },
     [](int n) { return Truth(n <= 120); }},
};

class FixmathExportsEdgeCaseTest : public FixmathExportsTest,
                                   public testing::WithParamInterface<EdgeCase> {};

TEST_P(FixmathExportsEdgeCaseTest, GivesTheKnownResultAtEveryCount) {
  const EdgeCase& edge = GetParam();
  // The counts are looped over inside the test, so each row is one test and stops at its first
  // wrong count.
  for (int n : wordtest::kWordCounts) {
    ASSERT_EQ(edge.run(Lib(), n), edge.expected(n)) << n << " words";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FixmathExportsEdgeCaseTest, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                           // The row names double as test names, so they must be unique and made
                           // of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace

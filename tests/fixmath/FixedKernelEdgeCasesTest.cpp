// The telling operands of both kernel families as one table of cases, each
// checked with its known words for every n from 2 to 120.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "KernelTestSupport.h"

namespace {

using namespace kerneltest;

// One row of the table: its members are functions of n, so a row serves many word counts. The
// lambdas below capture nothing, which is what lets them convert to these plain pointers.
struct EdgeCase {
  const char* name;
  Words (*a)(int n);
  Words (*b)(int n);                 // null: b is a, and the square kernel must agree too
  Words (*expected)(int n);          // null: no closed form, the oracle decides
  // F stands for the top n words of the full product, R for the kernel's words.
  int (*shortfall)(int n);           // null: not fixed by the case; else F - R exactly
  bool (*applies)(int n) = nullptr;  // null: every n
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; otherwise a
// failure would show the raw bytes of the function pointers.
void PrintTo(const EdgeCase& edge, std::ostream* out) {
  *out << edge.name;
}

Words Fill(int n, Word x) {
  return Words(n, x);
}

Words Set(Words w, int at, Word x) {
  w[at] = x;
  return w;
}

Words Only(int n, int at, Word x) {
  return Set(Words(n, 0), at, x);
}

// Distinct, full words, so that a shift by whole words is visible.
Words Pattern(int n) {
  Words w(n);
  // The constant is odd, so multiplying by it modulo 2^64 is one-to-one: the factors 1, 3, 5 and
  // so on give different words, none of them zero.
  for (int i = 0; i < n; ++i) w[i] = 0x0123456789ABCDEF * Word(2 * i + 1);
  return w;
}

Words ShiftedDown(const Words& w, int words) {
  Words out(w.size(), 0);
  // Divides by 2^(64 * words), dropping the remainder: with three words and a shift of two, word 2
  // lands in word 0 and the rest stay zero.
  for (std::size_t m = 0; m + words < w.size(); ++m) out[m] = w[m + words];
  return out;
}

Word Low(Word x, Word y) {
  return Word((unsigned __int128)x * y);
}
Word High(Word x, Word y) {
  return Word(((unsigned __int128)x * y) >> 64);
}

// Odd and with its top bit set, so both halves of its square are non-zero and losing either one
// shows.
constexpr Word kOddWord = 0xFEDCBA9876543211;

// The known words follow one rule: a pair of words whose indexes add up to n or more counts whole,
// a pair adding up to n - 1 gives just the high half of its product, and lower pairs give nothing.
// Example with B = 2^64: all ones squared at n = 2 has two high halves of B - 2 and the whole (B -
// 1)^2, together B^2 - 3. The full product's top words are B^2 - 2, so the shortfall is 1.
const EdgeCase kEdgeCases[] = {
    {"AllOnesSquaredFallsShortByNMinus1", [](int n) { return Fill(n, kOnes); }, nullptr,
     [](int n) { return Set(Fill(n, kOnes), 0, Word(0) - (n + 1)); }, [](int n) { return n - 1; }},
    {"NearTopPlusSquaredFallsShortByTheFullBound", [](int n) { return Fill(n, kNearTopPlus); },
     nullptr, nullptr, [](int n) { return 2 * n - 2; }},
    {"NearTopPlusTimesNearTopMinusFallsShortByTheFullBound",
     [](int n) { return Fill(n, kNearTopPlus); }, [](int n) { return Fill(n, kNearTopMinus); },
     nullptr, [](int n) { return 2 * n - 2; }},
    {"AllOnesBelowAHalfTopWordSquaredFallsShortByN",
     [](int n) { return Set(Fill(n, kOnes), n - 1, kTopBit - 1); }, nullptr,
     [](int n) {
       // For n = 2 the operand is 2^127 - 1 and the top half of its full square is 2^126 - 1.
       // These words make 2^126 - 3, which is the shortfall of 2 given below.
       return Set(Set(Fill(n, kOnes), 0, Word(0) - (n + 1)), n - 1, (kTopBit >> 1) - 1);
     },
     [](int n) { return n; }},
    {"ZeroOperandGivesZero", [](int n) { return Fill(n, 0); }, Pattern,
     [](int n) { return Fill(n, 0); }, [](int) { return 0; }},
    {"ZeroSquaredIsZero", [](int n) { return Fill(n, 0); }, nullptr,
     [](int n) { return Fill(n, 0); }, [](int) { return 0; }},
    {"OneTimesAllOnesIsZero", [](int n) { return Only(n, 0, 1); },
     [](int n) { return Fill(n, kOnes); }, [](int n) { return Fill(n, 0); }, [](int) { return 0; }},
    {"WordOneSetShiftsTheOtherDownExactly", [](int n) { return Only(n, 1, 1); }, Pattern,
     [](int n) { return ShiftedDown(Pattern(n), n - 1); }, [](int) { return 0; }},
    {"MiddleWordOneShiftsTheOtherDownExactly", [](int n) { return Only(n, n / 2, 1); }, Pattern,
     [](int n) { return ShiftedDown(Pattern(n), n - n / 2); }, [](int) { return 0; }},
    {"TopWordOneShiftsTheOtherDownOneWord", [](int n) { return Only(n, n - 1, 1); }, Pattern,
     [](int n) { return ShiftedDown(Pattern(n), 1); }, [](int) { return 0; }},
    {"AllOnesIsReadUnsigned", [](int n) { return Fill(n, kOnes); },
     [](int n) { return Only(n, n - 1, 1); }, [](int n) { return Set(Fill(n, kOnes), n - 1, 0); },
     [](int) { return 0; }},
    {"OneUnitShortChangesEveryWord", [](int n) { return Fill(n, kOnes); },
     [](int n) { return Set(Only(n, 0, 1), n - 1, 1); },
     [](int n) { return Set(Fill(n, kOnes), n - 1, 0); }, [](int) { return 1; }},
    {"LowWordOnlyOperandMeetsOnlyTheTopWord", Pattern, [](int n) { return Only(n, 0, kOnes); },
     [](int n) { return Only(n, 0, High(Pattern(n)[n - 1], kOnes)); }, nullptr},
    {"TopBitSquaredIsExact", [](int n) { return Only(n, n - 1, kTopBit); }, nullptr,
     [](int n) { return Only(n, n - 1, kTopBit >> 1); }, [](int) { return 0; }},
    {"TopWordSquaredFillsTheTopTwoWords", [](int n) { return Only(n, n - 1, kOddWord); }, nullptr,
     [](int n) {
       return Set(Only(n, n - 1, High(kOddWord, kOddWord)), n - 2, Low(kOddWord, kOddWord));
     },
     [](int) { return 0; }},
    {"TopWordAllOnesSquared", [](int n) { return Only(n, n - 1, kOnes); }, nullptr,
     [](int n) { return Set(Only(n, n - 1, kOnes - 1), n - 2, 1); }, [](int) { return 0; }},
    {"LowWordOnlySquaredIsZero", [](int n) { return Only(n, 0, kOnes); }, nullptr,
     [](int n) { return Fill(n, 0); }, nullptr},
    {"LowAndTopWordsAllOnesSquared", [](int n) { return Set(Only(n, 0, kOnes), n - 1, kOnes); },
     nullptr,
     [](int n) { return Set(Set(Set(Only(n, 0, kOnes - 3), 1, 1), n - 2, 1), n - 1, kOnes - 1); },
     nullptr, [](int n) { return n >= 4; }},
    {"MiddleWordAllOnesSquaredAddsItsHighHalfOnce",
     [](int n) { return Only(n, (n - 1) / 2, kOnes); }, nullptr,
     [](int n) { return Only(n, 0, kOnes - 1); }, nullptr, [](int n) { return n % 2 == 1; }},
    {"MiddleWordSquaredLandsInTheLowTwoWords", [](int n) { return Only(n, n / 2, kOddWord); },
     nullptr,
     [](int n) { return Set(Only(n, 0, Low(kOddWord, kOddWord)), 1, High(kOddWord, kOddWord)); },
     [](int) { return 0; }, [](int n) { return n % 2 == 0; }},
};

class FixedKernelEdgeCasesTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(FixedKernelEdgeCasesTest, GivesTheKnownWordsForEveryWordCount) {
  const EdgeCase& edge = GetParam();
  for (int n = fixmath::kMinKernelWords; n <= fixmath::kMaxKernelWords; ++n) {
    if (edge.applies && !edge.applies(n)) continue;
    SCOPED_TRACE("n = " + std::to_string(n));
    const Words a = edge.a(n);
    const Words b = edge.b ? edge.b(n) : a;
    const Words result = CallApart(MultiplyKernel(n), a, b).result;
    if (edge.expected) {
      ASSERT_EQ(result, edge.expected(n));
    }
    // This holds the closed forms to account as well, since one result must equal both.
    ASSERT_EQ(result, oracle::HighProductFromFullProduct(a, b));
    if (edge.shortfall) {
      ASSERT_EQ(oracle::Shortfall(a, b, result), edge.shortfall(n));
    }
    ASSERT_EQ(CallApart(MultiplyKernel(n), b, a).result, result) << "the rule is symmetric";
    if (!edge.b) {
      Words entry, source;
      // The square kernel must overwrite its destination, not add to it; the destination starts as
      // all ones.
      ASSERT_EQ(CallApart(SquareKernel(n), Fill(n, kOnes), a).result, result);
      // Offsets 0 and 0 put destination and source on the same words, the in-place square.
      ASSERT_EQ(CallWithin(SquareKernel(n), n, a, 0, 0, entry, source).result, result);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FixedKernelEdgeCasesTest, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

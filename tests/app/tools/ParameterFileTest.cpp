/*
 * Checks the parameter-file reader from its syntax up to the place an entry describes, and what
 * reading costs in memory. Table-driven tests feed short texts to the parser, the key lookup, the
 * decimal converter and the place reader; converted numbers are compared bit for bit with GMP
 * integers worked out separately. The global operator new and delete are replaced for the whole
 * program and keep two shared counters, so the cost test resets the peak and measures against a
 * baseline of its own. The last test drives the fuzz entry point with a small corpus.
 */
#include "app/ParameterFile.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "TempFolder.h"
#include "engine/FixedNumber.h"

// Defined with the parameter-file fuzz target, whose checks then run as an ordinary test too. C
// linkage ignores namespaces, so the program can link just one function of this name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// What this program holds on the heap through operator new (the standard
// containers' memory), now and at most since the last reset: the cost of
// reading a file, counted rather than timed.
namespace {
// Initialised at compile time, so the counters are ready for allocations made by static
// constructors before main.
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

// A request for 0 bytes becomes 1, because malloc(0) may return null and operator new must not.
// The count uses the block's usable size, which CountedRelease can ask for again, so no size has
// to be stored with the block.
void* CountedAllocation(size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  const int64_t live = liveBytes += int64_t(malloc_usable_size(block));
  int64_t peak = peakBytes;
  // A failed exchange loads the current peak into peak, so the loop tries again only while this
  // thread's total is still the higher one.
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return block;
}

void CountedRelease(void* block) {
  if (!block) return;
  // The size has to be read before the block is freed.
  liveBytes -= int64_t(malloc_usable_size(block));
  std::free(block);
}

// The peak restarts from what is live now and not from 0, so that later growth is measured on top
// of it.
void ResetPeak() {
  peakBytes = liveBytes.load();
}
}  // namespace

void* operator new(size_t size) {
  return CountedAllocation(size);
}
void* operator new[](size_t size) {
  return CountedAllocation(size);
}
void operator delete(void* block) noexcept {
  CountedRelease(block);
}
void operator delete[](void* block) noexcept {
  CountedRelease(block);
}
// The size passed in is ignored: it is what was asked for, while the counter was raised by what
// malloc really gave.
void operator delete(void* block, size_t) noexcept {
  CountedRelease(block);
}
void operator delete[](void* block, size_t) noexcept {
  CountedRelease(block);
}

namespace app {
namespace {

struct Expected {
  std::string name;
  std::vector<std::string> tokens;
};

TEST(ParameterFile, EntriesAndTokensFollowTheFileSyntax) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Expected> entries;
  };
  // The rows pin how braces, comments and backslashes interact. In the second row the brace after
  // ';' belongs to the comment, so y=2 is skipped and the brace on the next line closes the entry.
  // In the row of "I", the x stands where the brace would be and is dropped unread.
  const Case cases[] = {
      {"one entry",
       "Test { type=mandel center-mag=-0.5/0/1 maxiter=256 }",
       {{"Test", {"type=mandel", "center-mag=-0.5/0/1", "maxiter=256"}}}},
      {"comments run to the line end, in the body too",
       "; a header } {\nA { x=1 ; note } y=2\n}\n",
       {{"A", {"x=1"}}}},
      {"a backslash ending a line joins the token with the next line's",
       "B {\n  center-mag=-0.5/\\\n     0/1\n}",
       {{"B", {"center-mag=-0.5/0/1"}}}},
      {"a backslash inside a token is dropped; one on its own too",
       "K { ab\\cd ef \\ gh }",
       {{"K", {"abcd", "ef", "gh"}}}},
      {"several entries, CR LF line ends and tabs",
       "D {a=1}\r\nE\t{\r\n\tb=2 }\r\n",
       {{"D", {"a=1"}}, {"E", {"b=2"}}}},
      {"carriage returns alone end comments", "; old file\rJ { a=1 }", {{"J", {"a=1"}}}},
      {"a brace right after the name", "F{type=mandel}", {{"F", {"type=mandel"}}}},
      {"the character after the name is skipped, whatever it is", "I x a=1 }", {{"I", {"a=1"}}}},
      {"an entry not closed by the end of the file is dropped",
       "G { a=1 }\nH { b=2",
       {{"G", {"a=1"}}}},
      {"nothing but comments and space", " ;{ a=1 }\n\t\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ParEntry> entries = ReadParameterText(c.text);
    // Stops the row when the counts differ, since the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(entries.size(), c.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].name, c.entries[i].name);
      EXPECT_EQ(entries[i].Tokens(), c.entries[i].tokens);
      EXPECT_TRUE(entries[i].secondText.empty());
    }
  }
}

// MAXITER=500 comes before maxiter=7 and the first match wins; maxiterations=5 is passed over
// because '=' does not follow "maxiter". A list keeps an empty part between slashes but gains none
// from a trailing slash, so "a//b/" has three parts. A key with no value gives an empty list, and
// a missing key gives nullopt.
TEST(ParameterFile, KeysMatchIgnoringCaseOnlyWhenTheEqualsSignFollows) {
  const std::vector<ParEntry> entries =
      ReadParameterText("E { maxiterations=5 MAXITER=500 maxiter=7 list=a//b/ empty= }");
  ASSERT_EQ(entries.size(), 1u);
  const ParEntry& e = entries[0];
  EXPECT_EQ(e.GetValue("maxiter"), "500");
  EXPECT_EQ(e.GetValue("MaxIterations"), "5");
  EXPECT_EQ(e.GetValue("max"), std::nullopt);
  EXPECT_EQ(e.GetValueList("list"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(e.GetValueList("empty"), std::vector<std::string>{});
  EXPECT_EQ(e.GetValueList("center-mag"), std::nullopt);
}

// |value| x 2^7613 (the fraction bits of a 120-word number), truncated, in
// the words of a FixedNumber, from the mantissa's digits and a power of ten
// worked out by hand.
mpz_class FixedMagnitude(const char* mantissa, int powerOfTen) {
  mpz_class value(mantissa);
  const int fractionBits = 64 * engine::FixedNumber::kMaxWords - engine::FixedNumber::kIntegerBits;
  // Shifted before the division, so that what is cut off lies below the last fraction bit.
  value <<= fractionBits;
  mpz_class ten;
  mpz_ui_pow_ui(ten.get_mpz_t(), 10, unsigned(std::abs(powerOfTen)));
  if (powerOfTen >= 0) return value * ten;
  // Rounds down, which equals truncation because the mantissas passed in carry no sign.
  mpz_fdiv_q(value.get_mpz_t(), value.get_mpz_t(), ten.get_mpz_t());
  return value;
}

// Imports the words least significant first, in the machine's own byte order. mpz_import knows no
// sign, so a negative number has to be negated before it comes here.
mpz_class Words(const engine::FixedNumber& number) {
  mpz_class value;
  mpz_import(value.get_mpz_t(), engine::FixedNumber::kMaxWords, -1,
             sizeof(engine::FixedNumber::Word), 0, 0, number.Value());
  return value;
}

TEST(ParameterFile, ExponentNotationReadsExactlyAsTheNumberItWrites) {
  struct Case {
    const char* text;
    const char* mantissa;
    int powerOfTen;
  };
  // The mantissa is the text's digits without the point, and the power makes up for it:
  // 4.44089e-16 has five decimals, so 444089 goes with -16 - 5 = -21.
  const Case cases[] = {
      {"4.44089e-16", "444089", -21},
      {"4.44089E-16", "444089", -21},
      {"-0.75", "75", -2},
      {".5", "5", -1},
      {"12.", "12", 0},
      {"+3e2", "3", 2},
      {"0.000123e+3", "123", -3},
      {"1.2345678901234567890123456789e-40", "12345678901234567890123456789", -68},
      {"99999999.5", "999999995", -1},
      {"7e-3118", "7", -3118},
      {"000.00e5", "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> plain = PlainDecimalText(c.text);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->find_first_of("eE"), std::string::npos);
    engine::FixedNumber number;
    ASSERT_EQ(number.Parse(*plain), engine::FixedNumber::kParseOk) << *plain;
    const bool negative = c.text[0] == '-';
    // The expected value is a magnitude, so the parsed number is made positive before its words
    // are compared.
    if (negative) number.Negate();
    EXPECT_EQ(Words(number), FixedMagnitude(c.mantissa, c.powerOfTen)) << *plain;
  }
  // The point moves 16 places to the left, which leaves fifteen zeros before the first digit.
  EXPECT_EQ(PlainDecimalText("4.44089e-16"), "0.000000000000000444089");
  EXPECT_EQ(PlainDecimalText("-1.5e3"), "-1500");
  // Below the last bit of any location: exactly 0.
  EXPECT_EQ(PlainDecimalText("5e-4000"), "0");

  // The whole text must be a number: blanks around it, a bare sign or an unfinished exponent
  // refuse it. So do a value too large for the fixed-point range, such as 1e20, and an exponent
  // that no int can hold.
  for (const char* text : {"", "-", ".", "e5", "1e", "1e+", "1.2.3", "--1", "1,5", "nan", "inf",
                           "0x10", "1e20", "1 ", " 1", "1/2", "1e99999999999999999999"}) {
    EXPECT_EQ(PlainDecimalText(text), std::nullopt) << text;
  }
}

TEST(ParameterFile, EntriesGiveTheirPlaceOrSayWhyNot) {
  using Result = ParReading::Result;
  struct Case {
    const char* entry;
    Result result;
    const char* message;  // part of it; null for none
    const char* x = "";
    const char* y = "";
    double magnification = 0.0;
    std::optional<int> limit = std::nullopt;
  };
  // An unusable limit does not refuse the place: maxiter=1/2 leaves the limit unset, and
  // 99999999999 is clamped to 2147483647. Parts of center-mag after the third are ignored. The
  // type is judged before the place, so "JuliaCorners" is refused for its type although it has no
  // center-mag either.
  const Case cases[] = {
      {"Test { type=mandel center-mag=-0.5/0/1 maxiter=256 }", Result::kOk, nullptr, "-0.5", "0", 1,
       256},
      {"Caps { TYPE=Mandel CENTER-MAG=0/.25/2/0/0 maxiterations=5 MAXITER=500 }", Result::kOk,
       nullptr, "0", "0.25", 2, 500},
      {"NoType { center-mag=0/0/1e10 maxiterations=5 maxiter=1/2 }", Result::kOk, nullptr, "0", "0",
       1e10, std::nullopt},
      {"Deep { center-mag=4.44089e-16/-1e-3/1e300 maxiter=99999999999 }", Result::kOk, nullptr,
       "0.000000000000000444089", "-0.001", 1e300, 2147483647},
      {"TwoTypes { type=julia/mandel center-mag=0/0/1 }", Result::kOk, nullptr, "0", "0", 1,
       std::nullopt},
      {"Short { type=mandel center-mag=-0.75/0.1 }", Result::kNoPlace,
       "entry 'Short' has no \"center-mag\" with a centre and a magnification"},
      {"None { type=mandel }", Result::kNoPlace, "entry 'None' has no \"center-mag\""},
      {"Corners { corners=-2/1/-1/1 }", Result::kNoPlace, "entry 'Corners' has no \"center-mag\""},
      {"JuliaCorners { type=julia corners=-2/1/-1/1 }", Result::kUnsupportedType,
       "Unsupported fractal type."},
      {"Julia { type=julia center-mag=0/0/1 }", Result::kUnsupportedType,
       "Unsupported fractal type."},
      {"Mandelfn { type=mandelfn center-mag=0/0/1 }", Result::kUnsupportedType,
       "Unsupported fractal type."},
      {"BadX { center-mag=1e/0/1 }", Result::kBadNumber, "centre '1e' of the entry 'BadX'"},
      {"FarY { center-mag=0/-1e300/1 }", Result::kBadNumber, "centre '-1e300'"},
      {"Wide { center-mag=0/123456789/1 }", Result::kBadNumber, "centre '123456789'"},
      {"Empty { center-mag=//1 }", Result::kBadNumber, "centre ''"},
      {"Nan { center-mag=0/0/nan }", Result::kBadNumber, "magnification 'nan'"},
      {"Huge { center-mag=0/0/1e999 }", Result::kBadNumber, "magnification '1e999'"},
      {"Zero { center-mag=0/0/0 }", Result::kBadNumber, "magnification '0'"},
      {"Negative { center-mag=0/0/-2 }", Result::kBadNumber, "magnification '-2'"},
      {"Words { center-mag=0/0/big }", Result::kBadNumber, "magnification 'big'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::vector<ParEntry> entries = ReadParameterText(c.entry);
    ASSERT_EQ(entries.size(), 1u);
    const ParReading reading = ReadParEntry(entries[0]);
    EXPECT_EQ(reading.result, c.result);
    if (c.message) {
      EXPECT_NE(reading.message.find(c.message), std::string::npos) << reading.message;
    } else {
      EXPECT_EQ(reading.message, "");
    }
    // The place is compared only for entries that read as one; the refused rows leave those
    // columns at their defaults.
    if (c.result != Result::kOk) continue;
    EXPECT_EQ(reading.place.centreX, c.x);
    EXPECT_EQ(reading.place.centreY, c.y);
    EXPECT_NEAR(reading.place.zoomCount, std::log2(2.1 * c.magnification), 1e-9);
    EXPECT_EQ(reading.place.maxIterations, c.limit);
  }
}

std::string Repeated(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Files as large as the program reads, made of what costs most to hold: an
// entry in three bytes, a token in two. Loading one and reading every entry
// as a place stays within a small multiple of the file's bytes.
TEST(ParameterFile, HostileFilesCostASmallMultipleOfTheirBytes) {
  const size_t largest = size_t(kMaxParameterFileBytes);
  // These are 1670 bytes of two-byte tokens. With "e{" and "}" an entry takes 1673 bytes, and
  // 10,000 of them make 16.73 million, just within the size limit.
  const std::string tokens = Repeated("x ", 835);
  struct Case {
    const char* what;
    std::string text;
    size_t entries;
    bool cutShort;
  };
  // The second and third rows sit on either side of the entry limit: exactly the limit is not cut
  // short, one more is. In the row of one entry, the 3 bytes taken off are its name and braces,
  // and 17 is the length of the repeated token with its blank.
  const Case cases[] = {
      {"16 MB of empty entries", Repeated("a{}", largest / 3), kMaxParameterEntries, true},
      {"as many entries as are read", Repeated("a{}\n", kMaxParameterEntries), kMaxParameterEntries,
       false},
      {"one more", Repeated("a{}\n", kMaxParameterEntries) + "b{}", kMaxParameterEntries, true},
      {"one entry of 16 MB of tokens",
       "a{" + Repeated("center-mag=0/0/1 ", (largest - 3) / 17) + "}", 1, false},
      {"16 MB of entries full of tokens", Repeated("e{" + tokens + "}", kMaxParameterEntries),
       kMaxParameterEntries, false},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A text over the limit would be refused unread, and the cost measured would say nothing.
    ASSERT_LE(int64_t(c.text.size()), kMaxParameterFileBytes);
    const std::string path = folder / "hostile.par";
    WriteFileText(path, c.text);
    // Taken after the texts are built and the file is written, so that their memory is in the
    // baseline and not in the cost.
    ResetPeak();
    const int64_t before = liveBytes;
    {
      const ParameterFile file = LoadParameterFile(path);
      EXPECT_EQ(file.problem, ParameterFile::Problem::kNone);
      EXPECT_EQ(file.entries.size(), c.entries);
      EXPECT_EQ(file.cutShort, c.cutShort);
      // The reading is thrown away; the call is made so that its temporary memory counts towards
      // the peak.
      for (const ParEntry& entry : file.entries) ReadParEntry(entry);
    }
    const int64_t cost = peakBytes - before;
    // The fixed 4 MiB covers costs that do not grow with the file. For the row of 40,000 bytes it
    // is nearly the whole allowance: 120,000 + 4,194,304.
    EXPECT_LE(cost, 3 * int64_t(c.text.size()) + (int64_t(4) << 20)) << cost;
  }
}

// The target aborts when one of its checks fails, so a fault ends the whole test program and not
// just this test.
TEST(ParameterFileFuzz, CorpusAndMutationsReadWithoutFault) {
  // The seeds bring in a joined line, CR LF ends, numbers that are refused and an entry left open,
  // so that mutations start close to those paths.
  const std::vector<std::string> corpus = {
      "Test { type=mandel center-mag=-0.5/0/1 maxiter=256 }\n",
      "; comment\r\nA{center-mag=4.44089e-16/\\\r\n -1e-3/1e10 maxiter=9}\r\nB { type=julia }",
      "C { center-mag=0/0/nan } D { center-mag=1e/0/1e999 } E { center-mag=-.5/.5/-1 }",
      "F \\ { a\\ =1 ; } \n } G",
  };
  RunFuzzTarget(LLVMFuzzerTestOneInput, corpus, 30000);
}

}  // namespace
}  // namespace app

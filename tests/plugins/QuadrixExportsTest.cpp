// Quadrix.so loaded as the explorer loads it: its exports, its double path
// against a model in the map's operation order, its fixed path against mpmath
// on deep views, its settings block from documents and its texts.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FixedRequest.h"
#include "engine/PluginInterface.h"
#include "platform/SharedLibrary.h"

namespace {

// The settings block as a document stores it: two 32 bit integers, then the twelve coefficients a
// to l. 4 + 4 + 12 * 8 makes 104 bytes without padding, so coefficient i starts at byte 8 + 8 * i,
// which the truncated sizes in ConstructorTable rely on.
struct Block {
  std::int32_t version;
  std::int32_t zero;
  double k[12];
};
static_assert(sizeof(Block) == 104);

// Loaded on the first call and kept until the program ends, so function pointers bound in one test
// stay valid in the next.
const platform::SharedLibrary& Quadrix() {
  static const platform::SharedLibrary plugin(QUADRIX_PLUGIN);
  return plugin;
}

// EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a function
// that has to return one. A missing export is recorded as a failure and null is still handed back.
template <class Fn>
Fn Bind(const char* name) {
  const Fn fn = Quadrix().Bind<Fn>(name);
  EXPECT_NE(fn, nullptr) << name;
  return fn;
}

// A letter's value goes in tenths from -1.2 for A to 1.3 for Z, in either case; a blank is exactly
// 0. The factor 0.1 must stay a product: 12 * 0.1 - 1.2 leaves 2^-52 for M, and the tests compare
// such values to the last bit.
double LetterValue(char c) {
  return c == ' ' ? 0.0 : (std::toupper(c) - 'A') * 0.1 - 1.2;
}

// Reads twelve characters without looking for the end, so the code must have at least that many.
// Version and the second integer stay 0.
Block FromCode(const char* code) {
  Block block{};
  for (int i = 0; i < 12; ++i) block.k[i] = LetterValue(code[i]);
  return block;
}

// Equal means the same bits, so 0.0 and -0.0 differ, while any two NaNs count as equal whatever
// their sign or payload.
bool SameDouble(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(QuadrixExports, ExportMatrix) {
  ASSERT_TRUE(Quadrix().loaded()) << Quadrix().error();
  for (const char* name : {"OnAbout", "OnCustom"}) EXPECT_NE(Quadrix().Find(name), nullptr) << name;
  for (const char* name : {"CalcJuliaFloat", "CalcJuliaFixed", "GetEquationLabel", "GetReflectType",
                           "GetMaxFloatPixelAccuracy"}) {
    EXPECT_EQ(Quadrix().Find(name), nullptr) << name;
  }
  // Name and description are asked for with indexes 5 and -1, and both still give the formula's
  // texts.
  EXPECT_STREQ(Bind<engine::GetFractalNameFn>("GetFractalName")(5), "Auto Quadratic");
  const std::string description =
      Bind<engine::GetFractalDescriptionFn>("GetFractalDescription")(-1);
  for (const char* part :
       {"To generate a new and unique fractal, choose Plug-In Setup from the View menu, then "
        "click the Randomize button.",
        "This fractal uses the general two dimensional quadratic iterated map:",
        "\r\nXnew = a + bx + cx^2 + dxy + ey + fy^2\r\nYnew = g + hx + ix^2 + jxy + ky + "
        "ly^2\r\n"}) {
    EXPECT_NE(description.find(part), std::string::npos) << part;
  }
}

TEST(QuadrixExports, GetSettingsSetsZoomLimitAndRadiusOnly) {
  const auto getSettings = Bind<engine::GetSettingsFn>("GetSettings");
  for (int mode : {0, 1}) {
    engine::PluginModeSettings settings;
    // Filling the record with a pattern and comparing all of it afterwards shows up a write to any
    // other field, which checking only the two expected values would miss.
    std::memset(static_cast<void*>(&settings), 0xA5, sizeof settings);
    engine::PluginModeSettings expected = settings;
    expected.maxZoomCount = 7200;
    expected.bailoutRadius = 100.0;
    getSettings(3, mode, &settings);
    EXPECT_EQ(std::memcmp(&settings, &expected, sizeof settings), 0) << mode;
  }
}

TEST(QuadrixExports, PrecisionTexts) {
  const auto describe = Bind<engine::DescribeCurrentPrecisionFn>("DescribeCurrentPrecision");
  // The rows sit on both sides of the steps. They fit one more 64 bit word for every 60 in the
  // bits argument, counted from 4 words at 89: 7049 is 116 steps further, so 120 words or 7680
  // bits, and 7200 has 118 whole steps, so 122 words or 7808 bits.
  const std::pair<int, const char*> cases[] = {{0, "192 bit calcs"},    {88, "192 bit calcs"},
                                               {89, "256 bit calcs"},   {148, "256 bit calcs"},
                                               {149, "320 bit calcs"},  {7049, "7680 bit calcs"},
                                               {7200, "7808 bit calcs"}};
  for (const auto& [bits, expected] : cases) {
    char text[100];
    EXPECT_EQ(describe(0, 0, 0, bits, text, sizeof text), int(std::strlen(expected)));
    EXPECT_STREQ(text, expected) << bits;
  }
  char text[6];
  // Six bytes hold five characters and the NUL, so "FPU calcs" is cut to "FPU c". The float flag
  // decides the text here, whatever the bits say.
  describe(0, 0, 1, 100, text, sizeof text);
  EXPECT_STREQ(text, "FPU c");
}

// Constructor's answers for a new formula and for saved blocks of every size
// and content a document can bring.
TEST(QuadrixSettings, ConstructorTable) {
  const auto construct = Bind<engine::ConstructorFn>("Constructor");
  const auto destruct = Bind<engine::DestructorFn>("Destructor");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Block defaults = FromCode("EHPLWTDJRCAP");
  Block typed = FromCode("ZYXWVUTSRQPO");
  // An exact 0, as a typed blank gives, is a valid coefficient and must come back as it is, not as
  // M's 2^-52.
  typed.k[3] = 0.0;
  Block odd = typed;
  odd.k[0] = nan;
  odd.k[1] = -inf;
  odd.k[2] = 1e300;
  odd.k[3] = -7.0;
  // What becomes of the odd values: NaN and minus infinity are replaced by the default of the same
  // coefficient, while finite ones are limited to the letters' range, 1e300 to Z's 1.3 and -7 to
  // A's -1.2.
  Block oddMade = typed;
  oddMade.k[0] = defaults.k[0];
  oddMade.k[1] = defaults.k[1];
  oddMade.k[2] = LetterValue('Z');
  oddMade.k[3] = -1.2;
  // 96 bytes are 8 + 11 * 8, so the saved data ends after k[10] and only k[11] comes from the
  // defaults.
  Block elevenTyped = typed;
  elevenTyped.k[11] = defaults.k[11];
  // A version above 0 is refused, one below 0 is accepted and kept in the new block. With only 3
  // bytes the version cannot be read, so the same block then counts as no settings and gives the
  // defaults.
  Block later = typed;
  later.version = 1;
  Block earlier = typed;
  earlier.version = -1;
  struct Case {
    const char* what;
    const Block* saved;
    int savedSize;
    int result;
    Block made;
  };
  const Case cases[] = {
      {"new", nullptr, 0, 1, defaults},
      {"whole", &typed, 104, 1, typed},
      {"96 bytes keep the default l", &typed, 96, 1, elevenTyped},
      {"too short for a version", &later, 3, 1, defaults},
      {"no bytes", &typed, 0, 1, defaults},
      {"negative size", &typed, -8, 1, defaults},
      {"later version", &later, 104, 0, {}},
      {"earlier version", &earlier, 104, 1, earlier},
      {"non-finite and huge", &odd, 104, 1, oddMade},
  };
  for (const Case& c : cases) {
    Block saved = c.saved != nullptr ? *c.saved : Block{};
    void* block = c.saved != nullptr ? &saved : nullptr;
    int size = c.savedSize;
    // Block and size are both input and output: they go in as the saved data and its length and,
    // on success, come back as the plug-in's new block and 104.
    ASSERT_EQ(construct(0, &block, &size), c.result) << c.what;
    if (c.result == 0) {
      // On refusal the pointer still names the caller's data, so there is no new block to destroy.
      EXPECT_EQ(block, &saved);
      continue;
    }
    ASSERT_NE(block, nullptr);
    // The result must be a block of its own: it is passed to Destructor below, while the saved
    // copy is a local variable of this loop.
    ASSERT_NE(block, &saved);
    EXPECT_EQ(size, 104);
    Block made;
    std::memcpy(&made, block, sizeof made);
    EXPECT_EQ(made.version, c.made.version) << c.what;
    EXPECT_EQ(made.zero, 0) << c.what;
    for (int i = 0; i < 12; ++i)
      EXPECT_TRUE(SameDouble(made.k[i], c.made.k[i])) << c.what << " " << i;
    destruct(0, block);
  }
  // A huge block: only its first 104 bytes are read.
  std::vector<unsigned char> huge(1 << 16, 0xFF);
  // Everything after the first 104 bytes stays 0xFF, so bytes taken from beyond the block would
  // show in the comparison.
  std::memcpy(huge.data(), &typed, sizeof typed);
  void* block = huge.data();
  int size = int(huge.size());
  ASSERT_EQ(construct(0, &block, &size), 1);
  EXPECT_EQ(std::memcmp(block, &typed, sizeof typed), 0);
  destruct(0, block);
}

TEST(QuadrixSettings, DescribeSetupInfo) {
  const auto describe = Bind<engine::DescribeSetupInfoFn>("DescribeSetupInfo");
  Block block = FromCode("EHPLWTDJRCAP");
  char text[100];
  // "Parameters: " and the letters are twelve characters each, which makes 24. The same 24 comes
  // back below for a buffer of 8, which holds only seven characters and the NUL.
  EXPECT_EQ(describe(0, &block, text, sizeof text), 24);
  EXPECT_STREQ(text, "Parameters: EHPLWTDJRCAP");
  // "Z" reads back as "Z", a blank and "M" both as "M", either case upper.
  block = FromCode("Zz Mmabcdefg");
  describe(0, &block, text, sizeof text);
  EXPECT_STREQ(text, "Parameters: ZZMMMABCDEFG");
  char shortText[8];
  EXPECT_EQ(describe(0, &block, shortText, sizeof shortText), 24);
  EXPECT_STREQ(shortText, "Paramet");
}

// Every letter's value and back, and the drawn values of Randomize, which differ
// from the typed ones in the last bit but name the same letters.
TEST(QuadrixSettings, LetterRoundTrip) {
  const auto describe = Bind<engine::DescribeSetupInfoFn>("DescribeSetupInfo");
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    Block block = FromCode("            ");
    block.k[0] = LetterValue(letter);
    // The drawn form divides by 10.0 where LetterValue multiplies by 0.1. It stops at Y because
    // Randomize does not draw Z.
    if (letter < 'Z') block.k[1] = (letter - 'A') / 10.0 - 1.2;
    char text[100];
    describe(0, &block, text, sizeof text);
    // The first letter follows the twelve characters of "Parameters: ", so k[0] shows at 12 and
    // k[1] at 13.
    EXPECT_EQ(text[12], letter);
    if (letter < 'Z') {
      EXPECT_EQ(text[13], letter);
    }
  }
  // 12 * 0.1 rounds to the double one step above 1.2, and a step there is 2^-52; 12 / 10.0 rounds
  // to 1.2 itself, leaving 0. Both have to read as M.
  EXPECT_EQ(LetterValue('M'), std::ldexp(1.0, -52));
  EXPECT_EQ(12 / 10.0 - 1.2, 0.0);
}

// The double path against quadrix_float_vectors.py: counts and final points to
// the last bit, the bailout test strict, NaN and infinities escaping.
TEST(QuadrixFloat, VectorsMatchModelBitForBit) {
  const auto calc = Bind<engine::CalcPointFloatFn>("CalcPointFloat");
  std::ifstream file(QUADRIX_FLOAT_VECTORS);
  std::string line;
  int lines = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    // Goes through strtod because stream extraction into a double does not accept "nan" or "inf".
    // Each call uses up one field, so the calls below must stay in the order of the columns:
    // twelve coefficients, bailout, limit, start x and y, count, final x and y.
    auto next = [&fields] {
      std::string field;
      fields >> field;
      return std::strtod(field.c_str(), nullptr);
    };
    Block block{};
    for (double& k : block.k) k = next();
    engine::CalcFloatRecord request;
    request.bailout = next();
    request.maxIterations = int(next());
    request.x = request.seedX = next();
    request.y = request.seedY = next();
    request.settings = &block;
    const int count = int(next());
    const double x = next(), y = next();
    // The call overwrites x and y of the record with the final point, which is why they are
    // compared only after it.
    EXPECT_EQ(calc(0, &request), count) << line;
    EXPECT_TRUE(SameDouble(request.x, x) && SameDouble(request.y, y))
        << line << "\n got " << request.x << ", " << request.y;
    ++lines;
  }
  // Without this a missing or empty vector file would pass, since the loop would then check
  // nothing.
  EXPECT_GT(lines, 1000);
}

// The exact value numerator / 2^exponent: "6" with 3 gives 6/8, reduced to 3/4. Deep coordinates
// need far more digits than a double has, so they stay rational until the request is built. The
// exponent must not be negative, as GMP takes it unsigned.
mpq_class Dyadic(const std::string& numerator, int exponent) {
  mpq_class value{mpz_class(numerator)};
  mpz_class denominator;
  mpz_ui_pow_ui(denominator.get_mpz_t(), 2, exponent);
  value /= denominator;
  value.canonicalize();
  return value;
}

// The fixed path against quadrix_fixed_vectors.py: counts that mpmath found at
// two precisions far apart, on views 2^-100 to 2^-1900 wide.
TEST(QuadrixFixed, DeepViewCountsMatchMpmath) {
  const auto calc = Bind<engine::CalcPointFixedFn>("CalcPointFixed");
  std::ifstream file(QUADRIX_FIXED_VECTORS);
  std::string line;
  int lines = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Block block{};
    for (double& k : block.k) {
      std::string field;
      fields >> field;
      k = std::strtod(field.c_str(), nullptr);
    }
    int bits, limit, exponent, count;
    std::string x, y;
    fields >> bits >> limit >> x >> y >> exponent >> count;
    // A short or malformed row stops the test here instead of running with values that were never
    // read.
    ASSERT_TRUE(fields) << line;
    FixedRequest request(bits, Dyadic(x, exponent), Dyadic(y, exponent), limit);
    // The bailout is compared with the squared distance, so 10000 belongs to the radius of 100
    // that GetSettings gives.
    request.record().bailout = 10000.0;
    request.record().settings = &block;
    EXPECT_EQ(calc(0, &request.record()), count) << "bits " << bits << " limit " << limit;
    ++lines;
  }
  EXPECT_GE(lines, 40);
}

// Limits of 0 or less, and starts already outside, count 0 in both paths; the
// double path hands the start back unchanged.
TEST(QuadrixExports, NothingToIterate) {
  const auto calcFloat = Bind<engine::CalcPointFloatFn>("CalcPointFloat");
  const auto calcFixed = Bind<engine::CalcPointFixedFn>("CalcPointFixed");
  Block block = FromCode("EHPLWTDJRCAP");
  struct Case {
    double x, y, bailout;
    int limit;
  };
  // The last two starts lie exactly on the limit, 60^2 + 80^2 = 10000 and 3^2 + 4^2 = 25, and
  // count as outside; the limit of 100 would have let them iterate.
  const Case cases[] = {
      {0.1, 0.2, 10000, 0}, {0.1, 0.2, 10000, -5}, {60, 80, 10000, 100}, {3, 4, 25, 100}};
  for (const Case& c : cases) {
    engine::CalcFloatRecord request;
    request.x = request.seedX = c.x;
    request.y = request.seedY = c.y;
    request.bailout = c.bailout;
    request.maxIterations = c.limit;
    request.settings = &block;
    EXPECT_EQ(calcFloat(0, &request), 0) << c.x << " " << c.limit;
    EXPECT_EQ(request.x, c.x);
    EXPECT_EQ(request.y, c.y);
    for (int bits : {50, 300}) {
      FixedRequest fixed(bits, mpq_class(c.x), mpq_class(c.y), c.limit);
      fixed.record().bailout = c.bailout;
      fixed.record().settings = &block;
      EXPECT_EQ(calcFixed(0, &fixed.record()), 0) << c.x << " " << c.limit << " " << bits;
    }
  }
}

// Requests on several workers at once, on the same host arrays and the same
// settings block, give what one thread gives.
TEST(QuadrixExports, ConcurrentRequestsGiveTheCountsOfOneThread) {
  const auto calcFloat = Bind<engine::CalcPointFloatFn>("CalcPointFloat");
  const auto calcFixed = Bind<engine::CalcPointFixedFn>("CalcPointFixed");
  const Block block = FromCode("TUDWEJWOEFTF");
  FixedRequest fixed(300, mpq_class(-1, 4), mpq_class(-3, 10), 400);
  fixed.record().bailout = 10000.0;
  fixed.record().settings = const_cast<Block*>(&block);
  engine::CalcFloatRecord request;
  request.x = request.seedX = 0.45;
  request.y = request.seedY = -0.2;
  request.bailout = 10000.0;
  request.maxIterations = 400;
  request.settings = const_cast<Block*>(&block);
  const int singleFixed = calcFixed(0, &fixed.record());
  // The float call writes the final point into its record, so it gets a copy and the original
  // keeps the start for the threads.
  engine::CalcFloatRecord copy = request;
  const int singleFloat = calcFloat(0, &copy);
  // No count is -1, so a slot that was never written cannot pass. Each thread writes only its own
  // slot, which is why no lock is needed, and the slots are read after all threads are joined.
  std::vector<int> fixedCounts(6, -1), floatCounts(6, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own record, but the copy still refers to the same host arrays and
      // settings block, so a calculation that wrote to either would disturb the others.
      engine::CalcFixedRecord own = fixed.record();
      for (int i = 0; i < 3; ++i) {
        fixedCounts[t] = calcFixed(0, &own);
        // A fresh copy for each round, since the previous call left its final point in x and y.
        engine::CalcFloatRecord ownFloat = request;
        floatCounts[t] = calcFloat(0, &ownFloat);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(fixedCounts[t], singleFixed);
    EXPECT_EQ(floatCounts[t], singleFloat);
  }
}

}  // namespace

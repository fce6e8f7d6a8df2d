// The conversion of the explorer's fixed-point requests into local numbers,
// and the word counts and figures that follow the precision.
#include "plugins/shell/PluginFixedRequest.h"

#include <gtest/gtest.h>

#include <climits>

#include "FixedRequest.h"
#include "MandelbrotModel.h"
#include "plugins/shell/PluginShell.h"
#include "support/FixedTestSupport.h"

namespace pluginshell {
namespace {

using engine::fixedtest::IntegerFor;
using engine::fixedtest::ValueOf;

TEST(PluginFixedRequest, WordCountsAndPrecisionTexts) {
  struct Case {
    int bits, freeBits, extraWords;
    int count;         // FixedWordCount
    const char* text;  // for the figure one below (Quadrix, Sundry, Veiled) or Zpower's
  };
  // Zpower's figure has two words over its threshold, its count three.
  const Case cases[] = {
      {0, 88, 4, 4, "192 bit calcs"},        {88, 88, 4, 4, "192 bit calcs"},
      {89, 88, 4, 5, "256 bit calcs"},       {148, 88, 4, 5, "256 bit calcs"},
      {149, 88, 4, 6, "320 bit calcs"},      {7048, 88, 4, 120, "7616 bit calcs"},
      {7049, 88, 4, 120, "7680 bit calcs"},  {9000, 88, 4, 120, "9728 bit calcs"},
      {-5, 88, 4, 4, "192 bit calcs"},       {INT_MAX, 88, 4, 120, nullptr},
      {INT_MIN, 88, 4, 4, "192 bit calcs"},  {118, 118, 3, 4, "128 bit calcs"},
      {119, 118, 3, 4, "192 bit calcs"},     {178, 118, 3, 4, "192 bit calcs"},
      {179, 118, 3, 5, "256 bit calcs"},     {7138, 118, 3, 120, "7616 bit calcs"},
      {7139, 118, 3, 120, "7680 bit calcs"}, {105, 105, 3, 4, "128 bit calcs"},
      {106, 105, 3, 4, "192 bit calcs"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(FixedWordCount(c.bits, c.freeBits, c.extraWords), c.count);
    if (c.text == nullptr) continue;
    const int figure = FixedWordFigure(c.bits, c.freeBits, c.extraWords - 1);
    char text[32];
    DescribePrecision(0, figure, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  EXPECT_EQ(FixedWordCount(88), 4);
  EXPECT_EQ(FixedWordCount(89), 5);
  EXPECT_EQ(FixedWordFigure(89), 4);
}

// A host number read at n words keeps its value: longer hosts are truncated
// to their top n words, shorter ones read with zero low words, and nothing
// outside the host's bytes is touched (each array lies against a page that
// faults).
TEST(PluginFixedRequest, HostNumbersKeepTheirValueAtAnyWordCount) {
  const mpq_class values[] = {mpq_class(-7, 5), mpq_class(1, 3), mpq_class(0),
                              mpq_class(5, 2) / (mpz_class(1) << 300)};
  struct Case {
    int g, n;
  };
  for (const Case c :
       {Case{4, 5}, Case{6, 4}, Case{4, 4}, Case{120, 120}, Case{120, 4}, Case{12, 120}}) {
    for (const mpq_class& v : values) {
      for (auto placement :
           {GuardedWords::Placement::kAgainstEnd, GuardedWords::Placement::kAgainstStart}) {
        GuardedWords host(model::HostNumber(v, c.g), placement);
        FixedNumber local;
        LoadHostNumber(local, host.data(), 8 * c.g, c.n);
        EXPECT_EQ(local.count, c.n);
        // The host's words hold the floor of the value's multiple.
        mpz_class hostValue;
        const mpz_class scaled = v.get_num() << (64 * c.g - 67);
        mpz_fdiv_q(hostValue.get_mpz_t(), scaled.get_mpz_t(), v.get_den().get_mpz_t());
        const int shift = 64 * (c.g - c.n);
        const mpz_class expected =
            shift >= 0 ? mpz_class(hostValue >> shift) : mpz_class(hostValue << -shift);
        EXPECT_EQ(ValueOf(local), expected) << "g " << c.g << " n " << c.n << " " << v;
      }
    }
  }
}

TEST(PluginFixedRequest, UnusableLengthsGiveZero) {
  const model::Words words = model::HostNumber(mpq_class(3, 2), 4);
  GuardedWords host(words, GuardedWords::Placement::kAgainstEnd);
  for (int length : {0, -8, INT_MIN}) {
    FixedNumber local;
    LoadHostNumber(local, host.data(), length, 4);
    EXPECT_EQ(ValueOf(local), 0) << length;
  }
  FixedNumber local;
  LoadHostNumber(local, nullptr, 32, 4);
  EXPECT_EQ(ValueOf(local), 0);
  // Only the top 960 bytes of a longer array are the number.
  std::vector<std::uint64_t> longer(125, 0);
  longer[124] = 0;
  longer[123] = std::uint64_t(1) << 61;
  longer[4] = 7;  // below the top 960 bytes
  longer[5] = 1;
  LoadHostNumber(local, longer.data(), 8 * 125, 120);
  EXPECT_EQ(ValueOf(local), mpz_class((mpz_class(1) << (64 * 120 - 67)) + 1));
}

// A point request's seed arrays are its pixel's; the bailout becomes a local
// number of the same count.
TEST(PluginFixedRequest, RequestBecomesLocalNumbers) {
  for (int bits : {60, 89, 1000, 7100}) {
    const int n = FixedWordCount(bits);
    FixedRequest request(bits, mpq_class(-3, 4), mpq_class(1, 8), 100);
    request.record().bailout = 16.0;
    FixedRequestValues values;
    LoadFixedRequest(request.record(), n, values);
    EXPECT_EQ(values.z.x.count, n);
    EXPECT_EQ(values.c.y.count, n);
    EXPECT_EQ(ValueOf(values.z.x), IntegerFor(mpq_class(-3, 4), n)) << bits;
    EXPECT_EQ(ValueOf(values.c.x), ValueOf(values.z.x));
    EXPECT_EQ(ValueOf(values.c.y), IntegerFor(mpq_class(1, 8), n));
    EXPECT_EQ(ValueOf(values.bailout), IntegerFor(16, n));
  }
}

}  // namespace
}  // namespace pluginshell

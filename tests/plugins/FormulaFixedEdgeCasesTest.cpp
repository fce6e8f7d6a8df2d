// The fixed-point paths of Zpower, Sundry and Veiled on the cases that decide
// a branch, a word count or an end: each checked through dlopen against the
// double path or an exact answer.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "FixedRequest.h"
#include "MpfrOrbit.h"
#include "platform/SharedLibrary.h"
#include "plugins/shell/PluginFixedRequest.h"
#include "plugins/zpower/ZpowerFixed.h"

namespace {

using engine::FixedNumber;
using engine::FixedPair;

struct ZpowerBlock {
  std::int32_t version;
  std::int32_t padding;
  double exponentRe;
  double exponentIm;
};

struct Formula {
  const char* path;
  int index;
  double re = 0, im = 0;
};

const platform::SharedLibrary& Load(const char* path) {
  static std::map<std::string, std::unique_ptr<platform::SharedLibrary>> plugins;
  auto& plugin = plugins[path];
  if (!plugin) plugin = std::make_unique<platform::SharedLibrary>(path);
  return *plugin;
}

int Fixed(const Formula& f, int mode, int bits, double x, double y, double cx, double cy, int limit,
          int wantFinalZ = 0, double bailout = 4.0) {
  FixedRequest request =
      mode == 0 ? FixedRequest(bits, x, y, limit) : FixedRequest(bits, x, y, cx, cy, limit);
  ZpowerBlock block{1, 0, f.re, f.im};
  request.record().settings = &block;
  request.record().wantFinalZ = wantFinalZ;
  request.record().bailout = bailout;
  const auto calc =
      Load(f.path).Bind<engine::CalcPointFixedFn>(mode == 0 ? "CalcPointFixed" : "CalcJuliaFixed");
  return calc(f.index, &request.record());
}

int Float(const Formula& f, int mode, double x, double y, double cx, double cy, int limit) {
  engine::CalcFloatRecord request;
  ZpowerBlock block{1, 0, f.re, f.im};
  request.settings = &block;
  request.wantFinalZ = 1;  // no shortcut: the fixed path has none
  request.x = x;
  request.y = y;
  request.seedX = mode == 0 ? x : cx;
  request.seedY = mode == 0 ? y : cy;
  request.maxIterations = limit;
  const auto calc = Load(f.path).Bind<engine::CalcJuliaFloatFn>("CalcJuliaFloat");
  return calc(f.index, &request);
}

const Formula kFormulas[] = {
    {ZPOWER_PLUGIN, 0},         {ZPOWER_PLUGIN, 1},           {ZPOWER_PLUGIN, 2},
    {ZPOWER_PLUGIN, 3},         {ZPOWER_PLUGIN, 4},           {ZPOWER_PLUGIN, 5},
    {ZPOWER_PLUGIN, 6},         {ZPOWER_PLUGIN, 7},           {ZPOWER_PLUGIN, 8, 2.0, 0},
    {ZPOWER_PLUGIN, 8, 2.5, 0}, {ZPOWER_PLUGIN, 9, 2.5, 0.5}, {SUNDRY_PLUGIN, 0},
    {SUNDRY_PLUGIN, 1},         {SUNDRY_PLUGIN, 2},           {VEILED_PLUGIN, 0},
};

// At a precision the double path also serves, the two paths agree wherever the
// orbit never comes close to the escape circle, which the double path's count
// from a slightly moved pixel shows.
TEST(FormulaFixedEdgeCases, FixedAgreesWithDoubleOnAGrid) {
  for (const Formula& f : kFormulas) {
    const int limit = f.index >= 8 && f.re == 2.5 ? 40 : 150;
    int compared = 0, disagreed = 0;
    for (double x = -1.5; x <= 1.5; x += 0.1875) {
      for (double y = -1.25; y <= 1.25; y += 0.15625) {
        const int expected = Float(f, 0, x, y, x, y, limit);
        const double nudge = std::ldexp(1.0, -36);
        if (Float(f, 0, x + nudge, y + nudge, x + nudge, y + nudge, limit) != expected ||
            Float(f, 0, x - nudge, y - nudge, x - nudge, y - nudge, limit) != expected) {
          continue;
        }
        ++compared;
        if (Fixed(f, 0, 50, x, y, x, y, limit, 1) != expected) ++disagreed;
      }
    }
    EXPECT_GT(compared, 200) << f.path << " " << f.index;
    EXPECT_EQ(disagreed, 0) << f.path << " " << f.index;
  }
}

TEST(FormulaFixedEdgeCases, LimitsAndStartsOutside) {
  for (const Formula& f : kFormulas) {
    EXPECT_EQ(Fixed(f, 0, 100, 0.1, 0.1, 0.1, 0.1, 0), 0) << f.path << " " << f.index;
    EXPECT_EQ(Fixed(f, 0, 100, 0.1, 0.1, 0.1, 0.1, -5), 0) << f.path << " " << f.index;
    EXPECT_EQ(Fixed(f, 1, 100, 1.5, 1.5, 0.1, 0.1, 50), 0) << f.path << " " << f.index;
  }
}

// Mirrored pixels of each symmetric formula give the same fixed count.
TEST(FormulaFixedEdgeCases, SymmetryPairsAgree) {
  struct Case {
    Formula formula;
    int mode, code;  // the formula's reflect type in that mode
  };
  const Case cases[] = {
      {{ZPOWER_PLUGIN, 0}, 0, 3}, {{ZPOWER_PLUGIN, 1}, 1, 4}, {{ZPOWER_PLUGIN, 8, 2.5}, 0, 1},
      {{SUNDRY_PLUGIN, 0}, 1, 4}, {{SUNDRY_PLUGIN, 1}, 0, 2}, {{SUNDRY_PLUGIN, 2}, 0, 1},
  };
  for (const Case& c : cases) {
    const auto reflect = Load(c.formula.path).Bind<engine::GetReflectTypeFn>("GetReflectType");
    EXPECT_EQ(reflect(c.formula.index, c.mode), c.code);
    const double cx = 0.62, cy = 1.05;
    for (double x = -1.2; x <= 1.2; x += 0.3) {
      for (double y = 0.1; y <= 1.2; y += 0.3) {
        auto count = [&](double px, double py) {
          return Fixed(c.formula, c.mode, 120, px, py, cx, cy, 60);
        };
        const int base = count(x, y);
        if (c.code == 1 || c.code == 3) {
          EXPECT_EQ(count(x, -y), base) << c.formula.path << " " << c.formula.index;
        }
        if (c.code == 2 || c.code == 3) {
          EXPECT_EQ(count(-x, y), base) << c.formula.path << " " << c.formula.index;
        }
        if (c.code == 4) {
          EXPECT_EQ(count(-x, -y), base) << c.formula.path << " " << c.formula.index;
        }
      }
    }
  }
}

// Word counts: 60 bits a word beyond 118 bits (105 for the exponent formulas).
TEST(ZpowerFixed, WordCounts) {
  struct Case {
    int index, bits, words;
  };
  const Case cases[] = {{0, 0, 4},      {0, 178, 4},    {0, 179, 5},    {7, 238, 5},
                        {7, 239, 6},    {8, 165, 4},    {9, 166, 5},    {0, 7078, 119},
                        {0, 7079, 120}, {0, 7138, 120}, {0, 9000, 120}, {9, 7200, 120}};
  for (const Case& c : cases) {
    EXPECT_EQ(zpower::FixedWordCountFor(c.index, c.bits), c.words) << c.index << " " << c.bits;
  }
}

// A host number shorter than the word count reads with zero words below it,
// one longer is cut: the count is that of the same values at the count's words.
TEST(ZpowerFixed, HostArraysOfOtherLengths) {
  const auto calc = Load(ZPOWER_PLUGIN).Bind<engine::CalcPointFixedFn>("CalcJuliaFixed");
  const mpq_class values[4] = {mpq_class(-0.5653), mpq_class(0.6501), mpq_class(0.1),
                               mpq_class(0.6101)};
  auto numbers = [&](int g) {
    std::array<model::Words, 4> words;
    for (int i = 0; i < 4; ++i) words[i] = model::HostNumber(values[i], g);
    return words;
  };
  // 179 bits: 5 words, read from hosts of 4, 5 and 6 words.
  for (int g : {4, 5, 6}) {
    FixedRequest host(179, g, numbers(g), 300);
    FixedRequest exact(179, std::min(g, 5), numbers(std::min(g, 5)), 300);
    EXPECT_EQ(calc(0, &host.record()), calc(0, &exact.record())) << g;
  }
}

// z^2 + c with c = -1 cycles through -1, 0: the limit, at the first matching
// comparison, and through the exact loop when the final point is asked for.
TEST(ZpowerFixed, CycleEndsAtTheLimit) {
  const Formula two{ZPOWER_PLUGIN, 8, 2.0, 0};
  EXPECT_EQ(Fixed(two, 0, 200, -1, 0, -1, 0, 1000000000), 1000000000);
  EXPECT_EQ(Fixed(two, 0, 200, -1, 0, -1, 0, 100000, 1), 100000);
  // Formula 9 with a real exponent is formula 8.
  for (double x = -1.0; x < 1.0; x += 0.25) {
    EXPECT_EQ(Fixed({ZPOWER_PLUGIN, 9, 2.5, 0}, 0, 200, x, 0.3, x, 0.3, 40),
              Fixed({ZPOWER_PLUGIN, 8, 2.5, 0}, 0, 200, x, 0.3, x, 0.3, 40));
  }
}

FixedPair Pair(double x, double y, int n) {
  FixedPair z;
  std::memset(z.x.words, 0, sizeof z.x.words);
  std::memset(z.y.words, 0, sizeof z.y.words);
  z.x.count = z.y.count = n;
  z.x.FromDouble(x);
  z.y.FromDouble(y);
  return z;
}

TEST(ZpowerFixed, PowersAtZeroAndOnTheUnitCircle) {
  // |z|^2 exactly 1: log z is zero at 120 words, so z^N is 1 for every N.
  for (double re : {2.5, -1.5, 7.25}) {
    const FixedPair w = zpower::ComplexPowerStep(re, 0.75, Pair(0, 1, 6), Pair(0, 0, 6));
    EXPECT_EQ(w.x.count, 120);
    EXPECT_DOUBLE_EQ(w.x.ToDouble(), 1.0);
    EXPECT_EQ(w.y.Sign(), 0);
  }
  // z = 0: 0 for N >= 0, the saturated modulus for N < 0.
  const FixedPair zero = Pair(0, 0, 5);
  EXPECT_EQ(zpower::PowerReal(zero, 2.5).x.Sign(), 0);
  EXPECT_EQ(zpower::PowerReal(zero, 2.5).y.Sign(), 0);
  EXPECT_EQ(zpower::PowerReal(zero, -1.5).x.ToDouble(), 1e8);
  // Away from those, the polar powers are the double ones to double precision.
  const FixedPair z = Pair(0.375, -0.8125, 8);
  const FixedPair p = zpower::PowerReal(z, 2.5);
  const double r = std::pow(0.375 * 0.375 + 0.8125 * 0.8125, 1.25);
  const double phi = std::atan2(-0.8125, 0.375) * 2.5;
  EXPECT_NEAR(p.x.ToDouble(), r * std::cos(phi), 1e-14);
  EXPECT_NEAR(p.y.ToDouble(), r * std::sin(phi), 1e-14);
}

// A deep view near the origin makes |z|^2 smaller than any double while the
// words still hold it: the logarithm must still end (it once looped for ever
// there), and the orbit stays at c.
TEST(ZpowerFixed, DeepViewNearTheOriginFinishes) {
  const mpq_class tiny = mpq_class(1) / (mpz_class(1) << 700);
  for (int index : {8, 9}) {
    FixedRequest request(1700, tiny, tiny * 3, 12);
    ZpowerBlock block{1, 0, 2.5, index == 9 ? 0.5 : 0.0};
    request.record().settings = &block;
    request.record().wantFinalZ = 1;
    const auto calc = Load(ZPOWER_PLUGIN).Bind<engine::CalcPointFixedFn>("CalcPointFixed");
    EXPECT_EQ(calc(index, &request.record()), 12) << index;
    request.record().maxIterations = 1000000;
    request.record().wantFinalZ = 0;
    EXPECT_EQ(calc(index, &request.record()), 1000000) << index;
  }
}

// The complex exponent against MPFR on the principal branch, where the count
// is certain (the same at 160 and 320 bits, no tested point within 2^-30 of
// the escape circle). Around the origin deeper than half the fraction bits,
// |c|^2 vanishes at the word count: such a z is 0 and its power too, so the
// orbit stays at c, where it once escaped after one step through the
// logarithm of 0. A shallower view shows the other orbits unchanged.
TEST(ZpowerFixed, ComplexExponentAgainstMpfr) {
  struct View {
    int log2Spacing, bits, limit;  // pixels 2^log2Spacing apart about 0
    double re, im;
  };
  const View views[] = {{-100, 110, 60, 2.5, 0.5},
                        {-300, 310, 60, 2.5, 0.5},
                        {-120, 130, 60, 3.25, -1.0},
                        {-3, 60, 40, 2.5, 0.5},
                        {-3, 60, 40, 3.25, -1.0}};
  const auto calc = Load(ZPOWER_PLUGIN).Bind<engine::CalcPointFixedFn>("CalcPointFixed");
  for (const View& v : views) {
    const mpq_class spacing = v.log2Spacing < 0 ? mpq_class(1) / (mpz_class(1) << -v.log2Spacing)
                                                : mpq_class(mpz_class(1) << v.log2Spacing);
    int compared = 0;
    for (int i = -4; i <= 4; ++i) {
      for (int j = -4; j <= 4; ++j) {
        const mpq_class x = spacing * i, y = spacing * j;
        const truth::Orbit orbit =
            truth::ComplexPowerEscapeCount(x, y, x, y, v.re, v.im, v.limit, 160);
        const truth::Orbit finer =
            truth::ComplexPowerEscapeCount(x, y, x, y, v.re, v.im, v.limit, 320);
        if (orbit.count != finer.count || !(orbit.clearanceLog2 > -30)) continue;
        ++compared;
        FixedRequest request(v.bits, x, y, v.limit);
        ZpowerBlock block{1, 0, v.re, v.im};
        request.record().settings = &block;
        EXPECT_EQ(calc(9, &request.record()), orbit.count)
            << "2^" << v.log2Spacing << " apart, pixel " << i << "," << j;
      }
    }
    EXPECT_GT(compared, 60) << "2^" << v.log2Spacing << " apart";
  }
}

TEST(SundryFixed, BranchesAndUnknownIndex) {
  const auto calc = Load(SUNDRY_PLUGIN).Bind<engine::CalcPointFixedFn>("CalcJuliaFixed");
  FixedRequest request(120, 0.25, 0.25, 0.5, 0.5, 100);
  EXPECT_EQ(calc(3, &request.record()), 0);
  EXPECT_EQ(calc(-1, &request.record()), 0);
  // x = 0 takes the (z - 1)c side in Barnsley1; Barnsley3 adds no terms at x = 0
  // and -0.5c at x = -0.5. One step from z decides the count with a bailout set
  // just around the expected point.
  struct Case {
    int index;
    double x, y, cx, cy, nextX, nextY;
  };
  const Case cases[] = {
      {0, 0.0, 0.5, 0.75, 0.5, -0.75 - 0.25, 0.375 - 0.5},
      {2, 0.0, 0.5, 0.75, 0.5, -1.25, 0.0},
      {2, -0.5, 0.5, 0.75, 0.5, -1.0 - 0.375, -0.5 - 0.25},
  };
  for (const Case& c : cases) {
    const double next = c.nextX * c.nextX + c.nextY * c.nextY;
    EXPECT_EQ(Float({SUNDRY_PLUGIN, c.index}, 1, c.x, c.y, c.cx, c.cy, 2), 2);
    for (double margin : {1e-9, -1e-9}) {
      const int expected = margin > 0 ? 2 : 1;
      EXPECT_EQ(Fixed({SUNDRY_PLUGIN, c.index}, 1, 120, c.x, c.y, c.cx, c.cy, 2, 0, next + margin),
                expected)
          << c.index << " " << c.x;
    }
  }
}

TEST(VeiledFixed, RealSegmentOfTheClassicSet) {
  for (double x : {-1.99, -1.5, -0.75, 0.0, 0.2499}) {
    EXPECT_EQ(Fixed({VEILED_PLUGIN, 0}, 0, 200, x, 0, x, 0, 500), 500) << x;
  }
  EXPECT_EQ(Fixed({VEILED_PLUGIN, 0}, 0, 200, 0.2501, 0, 0.2501, 0, 500),
            Float({VEILED_PLUGIN, 0}, 0, 0.2501, 0, 0.2501, 0, 500));
}

// Requests on all workers at once, on the same host arrays (in a point request
// x and the seed are one array), give what one thread gives.
TEST(FormulaFixedEdgeCases, ConcurrentRequestsOnSharedArrays) {
  struct Job {
    Formula formula;
    int bits;
  };
  const Job jobs[] = {{{ZPOWER_PLUGIN, 2}, 300},
                      {{ZPOWER_PLUGIN, 9, 2.5, 0.5}, 200},
                      {{SUNDRY_PLUGIN, 1}, 300},
                      {{VEILED_PLUGIN, 0}, 300}};
  for (const Job& job : jobs) {
    FixedRequest request(job.bits, mpq_class(-0.41), mpq_class(0.58), 60);
    ZpowerBlock block{1, 0, job.formula.re, job.formula.im};
    request.record().settings = &block;
    const auto fixed = Load(job.formula.path).Bind<engine::CalcPointFixedFn>("CalcPointFixed");
    const auto single = fixed(job.formula.index, &request.record());
    engine::CalcFloatRecord floatRequest;
    floatRequest.x = floatRequest.seedX = -0.41;
    floatRequest.y = floatRequest.seedY = 0.58;
    floatRequest.maxIterations = 60;
    floatRequest.settings = &block;
    const auto floating = Load(job.formula.path).Bind<engine::CalcPointFloatFn>("CalcPointFloat");
    engine::CalcFloatRecord floatCopy = floatRequest;
    const int singleFloat = floating(job.formula.index, &floatCopy);
    std::vector<std::thread> threads;
    std::vector<int> results(6, -1), floatResults(6, -1);
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back([&, t] {
        engine::CalcFixedRecord record = request.record();
        engine::CalcFloatRecord own = floatRequest;
        for (int i = 0; i < 3; ++i) {
          results[t] = fixed(job.formula.index, &record);
          own = floatRequest;
          floatResults[t] = floating(job.formula.index, &own);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 6; ++t) {
      EXPECT_EQ(results[t], single) << job.formula.path;
      EXPECT_EQ(floatResults[t], singleFloat) << job.formula.path;
    }
  }
}

}  // namespace

// CalcPointFixed and CalcJuliaFixed of Mandelbrot.so: the word count, the window
// they cut from the explorer's arrays, the point shortcuts, requests deeper
// than the routines reach, and escape counts against MPFR at deep zooms.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FixedRequest.h"
#include "MandelbrotModel.h"
#include "MandelbrotPlugin.h"
#include "MpfrOrbit.h"
#include "plugins/mandelbrot/MandelbrotFixed.h"
#include "plugins/mandelbrot/MandelbrotIterateFixed.h"

namespace {

using mandelbrot::WorkingWordCount;
using model::Words;
using Placement = FixedRequest::Placement;

mpq_class PowerOfTwo(int exponent) {
  mpz_class power = 1;
  if (exponent >= 0) return mpq_class(power << exponent);
  return mpq_class(power, mpz_class(power << -exponent));
}

// The routine of n words on the values as the working format holds them.
int RoutineCount(int n, const mpq_class& x, const mpq_class& y, const mpq_class& cx,
                 const mpq_class& cy, int maxIterations) {
  const Words wx = model::WorkingNumber(x, n), wy = model::WorkingNumber(y, n),
              wcx = model::WorkingNumber(cx, n), wcy = model::WorkingNumber(cy, n);
  return mandelbrot::MandelbrotIterateFixedTable[n](wx.data(), wy.data(), wcx.data(), wcy.data(),
                                                    maxIterations);
}

// An integer of `words` random words.
mpz_class RandomWords(std::mt19937_64& random, int words) {
  Words w(words);
  for (auto& word : w) word = random();
  mpz_class n;
  mpz_import(n.get_mpz_t(), w.size(), -1, sizeof(w[0]), 0, 0, w.data());
  return n;
}

// value truncated to the fraction bits of a g-word request.
mpq_class AsHostHoldsIt(const mpq_class& value, int g) {
  const Words w = model::HostNumber(value, g);
  mpz_class n;
  mpz_import(n.get_mpz_t(), w.size(), -1, sizeof(w[0]), 0, 0, w.data());
  if (w.back() >> 63) n -= mpz_class(1) << (64 * g);
  mpq_class q(n, mpz_class(1) << (64 * g - 67));
  q.canonicalize();
  return q;
}

TEST(MandelbrotFixedEntry, WordCountFollowsThePrecision) {
  const std::pair<int, int> cases[] = {
      {INT_MIN, 2}, {-1000, 2},  {-3, 2},     {0, 2},        {50, 2},     {119, 2},
      {120, 3},     {181, 3},    {182, 4},    {1979, 32},    {1980, 33},  {4335, 70},
      {4336, 71},   {5203, 84},  {5204, 85},  {6195, 100},   {6196, 101}, {7373, 119},
      {7374, 120},  {7435, 120}, {7436, 120}, {INT_MAX, 120}};
  for (const auto& [bits, words] : cases) EXPECT_EQ(WorkingWordCount(bits), words) << bits;
}

// A Julia request iterates words g-n-1 .. g-2 of each number: the explorer's
// top word and the words below the window take no part. Bits at both sides of
// every seam between routine groups.
TEST(MandelbrotFixedEntry, JuliaRequestIteratesTheWindowBelowTheTopWord) {
  std::mt19937_64 random(7);
  const int limit = 400;
  for (int bits : {50, 119, 120, 1979, 1980, 4335, 4336, 5203, 5204, 6195, 6196, 7373}) {
    const int g = FixedRequest::HostWordCount(bits), n = WorkingWordCount(bits);
    // Values with random bits as deep as the explorer's arrays reach.
    auto deep = [&](double around) {
      const mpq_class below(RandomWords(random, g - 1), mpz_class(1) << (64 * g - 3));
      return AsHostHoldsIt(mpq_class(around) + below, g);
    };
    const mpq_class x = deep(-0.1), y = deep(0.65), cx = deep(-0.7436), cy = deep(0.1318);
    const int expected = RoutineCount(n, x, y, cx, cy, limit);
    FixedRequest request(bits, x, y, cx, cy, limit);
    EXPECT_EQ(Mandelbrot().calcJuliaFixed(0, &request.record()), expected) << bits;
    // Garbage in the words outside the window changes nothing.
    for (int which = 0; which < 4; ++which) {
      request.word(which, g - 1) ^= 0x5A5A5A5A5A5A5A5A;
      for (int i = 0; i < g - n - 1; ++i) request.word(which, i) = random();
    }
    EXPECT_EQ(Mandelbrot().calcJuliaFixed(0, &request.record()), expected) << bits;
  }
}

// Point requests: -2 <= x < 0 on the real axis is inside without iterating;
// x or y outside [-2, 2.03125) counts 0 without iterating. At 50 bits (2 words,
// where |z|^2 = 4 goes on) the range test shows in the count.
TEST(MandelbrotFixedEntry, PointShortcutAndRangeTest) {
  const mpq_class tiny = PowerOfTwo(-20), tinier = PowerOfTwo(-30);
  struct Case {
    mpq_class x, y;
    int count;
  };
  const int m = 500;
  const Case cases[] = {{-2, 0, m},  // inside by the shortcut (plain iteration says 0)
                        {-0.5, 0, m},
                        {mpq_class(-1, 1 << 30), 0, m},
                        {0, 0, m},     // iterated, found periodic
                        {0.25, 0, m},  // iterated to the limit
                        {-2 - tiny, 0, 0},
                        {-2 - tiny, tinier, 0},
                        // Passes the range test; at 2 words |z|^2 = 4 goes on, and
                        // z1 = 6 lies beyond the working range: it escapes.
                        {2, 0, 1},
                        {mpq_class(65, 32), 0, 0},
                        {0, 2, 1},
                        {0, mpq_class(65, 32), 0},
                        {0, -2, 1},
                        {0, -2 - tiny, 0},
                        // Read modulo 8 these would be -2 and -2i, which go on at 2 words.
                        {6, 0, 0},
                        {0, 6, 0}};
  for (const Case& c : cases) {
    FixedRequest request(50, c.x, c.y, m);
    EXPECT_EQ(Mandelbrot().calcPointFixed(0, &request.record()), c.count)
        << c.x.get_d() << " + " << c.y.get_d() << "i";
  }
  // y one unit of the lowest word below 0 counts as on the axis (plain
  // iteration of c = -2 - 2^-317 i gives 0); any other y is iterated.
  FixedRequest request(200, -2, 0, m);
  for (int i = 0; i < 6; ++i) request.word(1, i) = ~std::uint64_t(0);
  EXPECT_EQ(Mandelbrot().calcPointFixed(0, &request.record()), m);
  EXPECT_EQ(Mandelbrot().calcJuliaFixed(0, &request.record()), 0);
  request.word(1, 0) = 0;
  EXPECT_EQ(Mandelbrot().calcPointFixed(0, &request.record()), 0);
}

// At 2 and 3 words a point with |z|^2 of exactly 4 goes on. c = 2 then steps
// to 6, beyond the working range: a point request counts it as escaped there,
// where read modulo 8 it would be -2 and repeat. Julia requests keep reading
// their values modulo 8.
TEST(MandelbrotFixedEntry, PointOrbitLeavingTheWorkingRangeEscapesAtTwoAndThreeWords) {
  const int m = 300;
  for (int bits : {50, 119, 120, 181}) {
    SCOPED_TRACE(bits);
    FixedRequest two(bits, 2, 0, m);
    EXPECT_EQ(Mandelbrot().calcPointFixed(0, &two.record()), 1);
    EXPECT_EQ(Mandelbrot().calcJuliaFixed(0, &two.record()), m);
    // 2i steps to -4 + 2i, still in range, and escapes by its size.
    FixedRequest twoI(bits, 0, 2, m);
    EXPECT_EQ(Mandelbrot().calcPointFixed(0, &twoI.record()), 1);
    // Orbits that stay in range are counted as before.
    FixedRequest inside(bits, mpq_class(-3, 4), mpq_class(1, 10), m), outside(bits, 1, 1, m);
    EXPECT_EQ(Mandelbrot().calcPointFixed(0, &inside.record()),
              Mandelbrot().calcJuliaFixed(0, &inside.record()));
    EXPECT_EQ(Mandelbrot().calcPointFixed(0, &outside.record()), 1);
  }
}

TEST(MandelbrotFixedEntry, LimitBelowOneAndUnusableArraysGiveZero) {
  for (int limit : {0, -1, INT_MIN}) {
    FixedRequest onAxis(100, -1, 0, limit), inside(100, 0, mpq_class(1, 10), limit);
    EXPECT_EQ(Mandelbrot().calcPointFixed(0, &onAxis.record()), 0);
    EXPECT_EQ(Mandelbrot().calcPointFixed(0, &inside.record()), 0);
    EXPECT_EQ(Mandelbrot().calcJuliaFixed(0, &inside.record()), 0);
  }
  for (int byteLength : {-8, 0, 8, 15}) {
    FixedRequest request(100, 0, 0, 100);
    request.record().byteLength = byteLength;
    EXPECT_EQ(Mandelbrot().calcPointFixed(0, &request.record()), 0) << byteLength;
    EXPECT_EQ(Mandelbrot().calcJuliaFixed(0, &request.record()), 0) << byteLength;
  }
}

// From 7374 bits the explorer's 120 words hold one word less than the window
// of the 120-word routine needs, and from 7436 bits the word count formula
// passes 120: the routine of 120 words runs with its lowest word zero and the
// explorer's words 0..118 above it, reading nothing before the arrays. A
// request whose arrays are shorter than its precision asks for is read the
// same way.
TEST(MandelbrotFixedEntry, DeeperThanTheRoutinesReachUsesZeroLowestWords) {
  std::mt19937_64 random(11);
  const int limit = 300;
  const mpq_class x = AsHostHoldsIt(
      mpq_class(-0.7436) + mpq_class(RandomWords(random, 119), mpz_class(1) << (64 * 120)), 120);
  const mpq_class y = AsHostHoldsIt(mpq_class(0.1318), 120);
  const int expected = RoutineCount(120, x, y, x, y, limit);
  for (int bits : {7374, 7435, 7436, 10000, INT_MAX}) {
    for (auto placement : {Placement::kAgainstStart, Placement::kAgainstEnd}) {
      FixedRequest request(bits, x, y, limit, placement);
      ASSERT_EQ(request.record().byteLength, 960);
      EXPECT_EQ(Mandelbrot().calcPointFixed(0, &request.record()), expected) << bits;
      EXPECT_EQ(Mandelbrot().calcJuliaFixed(0, &request.record()), expected) << bits;
    }
  }
  // Four words at 1000 bits (17 working words): words 0..2 and zeros below.
  const mpq_class shortX = AsHostHoldsIt(x, 4), shortY = AsHostHoldsIt(y, 4);
  FixedRequest request(1000, 4,
                       {model::HostNumber(x, 4), model::HostNumber(y, 4), model::HostNumber(x, 4),
                        model::HostNumber(y, 4)},
                       limit, Placement::kAgainstStart);
  EXPECT_EQ(Mandelbrot().calcJuliaFixed(0, &request.record()),
            RoutineCount(17, shortX, shortY, shortX, shortY, limit));
}

// The point functions keep everything in locals: requests computed on several
// threads at once, sharing the explorer's arrays as one document's workers do,
// give the counts of a single thread, in both precisions.
TEST(MandelbrotFixedEntry, ConcurrentRequestsGiveTheCountsOfOneThread) {
  std::vector<std::unique_ptr<FixedRequest>> fixed;
  std::vector<engine::CalcFloatRecord> floats;
  for (int i = 0; i < 24; ++i) {
    const double x = -2.0 + 0.1 * i, y = 0.05 * (i % 7);
    fixed.push_back(std::make_unique<FixedRequest>(60 + 300 * (i % 6), x, y, 400));
    engine::CalcFloatRecord request;
    request.maxIterations = 400;
    request.x = request.seedX = x;
    request.y = request.seedY = y;
    floats.push_back(request);
  }
  auto counts = [&] {
    std::vector<int> result;
    for (auto& request : fixed) {
      result.push_back(Mandelbrot().calcPointFixed(0, &request->record()));
    }
    for (engine::CalcFloatRecord request : floats) {
      result.push_back(Mandelbrot().calcPointFloat(0, &request));
    }
    return result;
  };
  const std::vector<int> expected = counts();
  std::atomic<int> mismatches = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int round = 0; round < 3; ++round) {
        if (counts() != expected) ++mismatches;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(mismatches, 0);
}

// Near c = i the orbit follows a repelling cycle and a displacement of c grows
// by about 1.25 bits an iteration, so the count of each point near it depends
// on its bits at the depth of the zoom. Counts agree with MPFR wherever MPFR is
// sure of them.
struct Depth {
  int zoom;  // pixel spacing 2^-zoom
  int bits;  // the request's precision
};

class FixedAgainstMpfrTest : public testing::TestWithParam<Depth> {};

TEST_P(FixedAgainstMpfrTest, DeepZoomCountsAreTrue) {
  const Depth depth = GetParam();
  const int n = WorkingWordCount(depth.bits);
  const int limit = depth.zoom + 300;
  const mpq_class step = PowerOfTwo(-depth.zoom);
  const int offsets[][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {1, -1}};
  int certain = 0;
  for (const auto& [p, q] : offsets) {
    const mpq_class x = p * step, y = 1 + q * step;
    FixedRequest request(depth.bits, x, y, limit);
    const int count = Mandelbrot().calcPointFixed(0, &request.record());
    const int truth = truth::CertainEscapeCount(x, y, x, y, limit, 64 * n + 64, 40 - (64 * n - 3));
    if (truth < 0) continue;
    ++certain;
    EXPECT_EQ(count, truth) << "c = i + (" << p << " + " << q << "i) 2^-" << depth.zoom;
    if (p != 0 || q != 0) {
      EXPECT_GT(count, depth.zoom / 2);
    }
  }
  EXPECT_GE(certain, 4);
}

INSTANTIATE_TEST_SUITE_P(Zooms, FixedAgainstMpfrTest,
                         testing::Values(Depth{200, 210}, Depth{1000, 1010}, Depth{7000, 7010},
                                         Depth{7300, 7400}),
                         [](const testing::TestParamInfo<Depth>& info) {
                           return "Zoom" + std::to_string(info.param.zoom) + "Bits" +
                                  std::to_string(info.param.bits);
                         });

}  // namespace

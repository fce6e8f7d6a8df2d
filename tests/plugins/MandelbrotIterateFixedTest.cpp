// The fixed-point iteration routines, every word count from 2 to 120, against
// the big-integer model: counts bit for bit, how each orbit ends, the cycle
// test's schedule, and what the routines read.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "FixedRequest.h"
#include "MandelbrotModel.h"
#include "plugins/mandelbrot/MandelbrotIterateFixed.tpp"

namespace {

using mandelbrot::IterateFn;
using mandelbrot::MandelbrotIterateFixedTable;
using model::Exit;
using model::Result;
using model::Words;

struct Start {
  Words x, y, cx, cy;
};

Start PointStart(const mpq_class& x, const mpq_class& y, int n) {
  Words wx = model::WorkingNumber(x, n), wy = model::WorkingNumber(y, n);
  return {wx, wy, wx, wy};
}

Start JuliaStart(const mpq_class& x, const mpq_class& y, const mpq_class& cx, const mpq_class& cy,
                 int n) {
  return {model::WorkingNumber(x, n), model::WorkingNumber(y, n), model::WorkingNumber(cx, n),
          model::WorkingNumber(cy, n)};
}

int Iterate(int n, const Start& s, int maxIterations) {
  return MandelbrotIterateFixedTable[n](s.x.data(), s.y.data(), s.cx.data(), s.cy.data(),
                                        maxIterations);
}

Result Model(int n, const Start& s, int maxIterations) {
  return model::Iterate(n, s.x, s.y, s.cx, s.cy, maxIterations);
}

// A value near `around` in every word: its top word from the double, all lower
// words random.
Words NearWithRandomLowWords(double around, int n, std::mt19937_64& random) {
  Words w = model::WorkingNumber(mpq_class(around), n);
  for (int i = 0; i + 1 < n; ++i) w[i] = random();
  return w;
}

std::string WordsName(const testing::TestParamInfo<int>& info) {
  return "Words" + std::to_string(info.param);
}

// ---------------------------------------------------------------------------
// Every routine against the model.

class IterateFixedTest : public testing::TestWithParam<int> {
 protected:
  const int n = GetParam();
  std::mt19937_64 random{std::uint64_t(1000 + n)};
};

TEST_P(IterateFixedTest, CountsEqualTheModel) {
  struct Case {
    double x, y, cx, cy;
    int limit;
  };
  // Point requests (c = z0) and Julia requests, inside, outside and near the
  // boundary, where the lowest bits of the cross term decide.
  const Case cases[] = {
      {-0.2, 0.3, -0.2, 0.3, 300},
      {-1.0, 0.1, -1.0, 0.1, 300},
      {0.5, 0.5, 0.5, 0.5, 300},
      {-0.75, 0.1, -0.75, 0.1, 300},
      {0.26, 0.0, 0.26, 0.0, 300},
      {-1.7548776662466927, 0.0, -1.7548776662466927, 0, 300},
      {-0.7436438870371587, 0.1318259042053119, -0.7436438870371587, 0.1318259042053119, 400},
      {0.2820, 0.5301, 0.2820, 0.5301, 400},
      {-0.1011, 0.9563, -0.1011, 0.9563, 400},
      {-1.2, 0.156, -1.2, 0.156, 300},
      {1.9, 0.0, 1.9, 0.0, 50},
      {0.1, -0.6, -0.8, 0.156, 300},
      {0.0, 0.0, -0.123, 0.745, 300},
      {-1.99, -0.02, 0.285, 0.01, 300},
      {1.3, 1.3, 0.0, 0.0, 50}};
  for (const Case& c : cases) {
    const Start s = JuliaStart(mpq_class(c.x), mpq_class(c.y), mpq_class(c.cx), mpq_class(c.cy), n);
    ASSERT_EQ(Iterate(n, s, c.limit), Model(n, s, c.limit).count)
        << "z0 = " << c.x << " + " << c.y << "i, c = " << c.cx << " + " << c.cy << "i";
  }
  // Points with every word set, near the boundary and anywhere.
  const double nearBoundary[][2] = {{-0.7436, 0.1318}, {-0.1226, 0.7449}, {0.2501, 0.0001},
                                    {-1.2500, 0.0001}, {-0.1590, 1.0330}, {0.3750, 0.2160}};
  std::uniform_real_distribution<double> re(-2.0, 0.5), im(-1.2, 1.2);
  for (int i = 0; i < 16; ++i) {
    const double x = i < 6 ? nearBoundary[i][0] : re(random);
    const double y = i < 6 ? nearBoundary[i][1] : im(random);
    Start s{NearWithRandomLowWords(x, n, random), NearWithRandomLowWords(y, n, random), {}, {}};
    s.cx = i % 4 == 3 ? NearWithRandomLowWords(-0.75, n, random) : s.x;
    s.cy = i % 4 == 3 ? NearWithRandomLowWords(0.1, n, random) : s.y;
    ASSERT_EQ(Iterate(n, s, 300), Model(n, s, 300).count) << "random point " << i;
  }
}

// Results stated for the scheme, at every word count (a start on or outside the
// circle escapes at once from 4 words on; 2 and 3 words go on at exactly 4).
TEST_P(IterateFixedTest, KnownCounts) {
  struct Case {
    double x, y, cx, cy;
    int limit, count;
    bool fromFourWords;  // only from 4 words on
  };
  const int m = 1000;
  const Case cases[] = {{0.3, 0, 0.3, 0, m, 11, false},
                        {0, 1.99, 0, 1.99, m, 1, false},
                        {-2, 0, -2, 0, m, 0, true},
                        {0, 2, 0, 2, m, 0, true},
                        {0.5, 0, 0.5, 0, m, 4, false},
                        {0, 0, 0.5, 0, m, 5, false},
                        {0.26, 0, 0.26, 0, m, 29, false},
                        {-0.75, 0.1, -0.75, 0.1, m, 32, false},
                        {0, 0, -2, 0, m, 1, true},
                        {-4, 0, -4, 0, m, 0, false},
                        {-4, -4, -4, -4, m, 0, false},
                        {1.5, -1.5, 0.1, 0.1, m, 0, false},
                        {1.9, 0, 1.9, 0, m, 1, false},
                        {0, 0, 0, 0, 3, 3, false},
                        {0, 0, 0, 0, 1, 1, false},
                        {2, 0, -2, 0, m, 0, true},
                        {-1.999, 0, -1.999, 0, 150, 150, false}};
  for (const Case& c : cases) {
    if (c.fromFourWords && n < 4) continue;
    const Start s = JuliaStart(mpq_class(c.x), mpq_class(c.y), mpq_class(c.cx), mpq_class(c.cy), n);
    EXPECT_EQ(Iterate(n, s, c.limit), c.count)
        << "z0 = " << c.x << " + " << c.y << "i, c = " << c.cx << " + " << c.cy << "i";
  }
  if (n < 4) {
    // |z|^2 = 4 exactly goes on: (2, 0) under c = -2 stays put and repeats.
    EXPECT_EQ(Iterate(n, JuliaStart(2, 0, -2, 0, n), m), m);
    EXPECT_EQ(Iterate(n, PointStart(-2, 0, n), m), m);
  }
  // Two less one unit of the lowest word passes the test (the carries from the
  // lower words reach the top word of the escape sum) and escapes next.
  Start s = PointStart(2, 0, n);
  s.x = Words(n, ~std::uint64_t(0));
  s.x[n - 1] = 0x3FFFFFFFFFFFFFFF;
  s.cx = Words(n, 0);
  EXPECT_EQ(Iterate(n, s, m), 1);
}

TEST_P(IterateFixedTest, LimitBelowOneGivesZero) {
  const Start inside = PointStart(0, 0, n), outside = PointStart(3, 0, n);
  for (int limit : {0, -1, -3, INT_MIN}) {
    EXPECT_EQ(Iterate(n, inside, limit), 0) << limit;
    EXPECT_EQ(Iterate(n, outside, limit), 0) << limit;
  }
}

// Each of the four arrays is read at exactly its n words: one array of the four
// lies against a page that faults, below or above it, in turn.
TEST_P(IterateFixedTest, ReadsExactlyNWordsOfEachArray) {
  const Start s = JuliaStart(mpq_class(-0.1), mpq_class(0.65), mpq_class(-0.75), mpq_class(0.1), n);
  const int expected = Iterate(n, s, 200);
  for (auto placement :
       {GuardedWords::Placement::kAgainstEnd, GuardedWords::Placement::kAgainstStart}) {
    GuardedWords x(s.x, placement), y(s.y, placement), cx(s.cx, placement), cy(s.cy, placement);
    EXPECT_EQ(MandelbrotIterateFixedTable[n](x.data(), y.data(), cx.data(), cy.data(), 200),
              expected);
    EXPECT_EQ(Words(x.data(), x.data() + n), s.x);
    EXPECT_EQ(Words(cy.data(), cy.data() + n), s.cy);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWordCount, IterateFixedTest,
                         testing::Range(mandelbrot::kMinIterateWords,
                                        mandelbrot::kMaxIterateWords + 1),
                         WordsName);

// ---------------------------------------------------------------------------
// How orbits end, through routines that report their exit.

thread_local Result lastExit;

struct RecordingTrace {
  static void Escaped(int k) { lastExit = {0, Exit::kEscaped, k, 0}; }
  static void LimitReached() { lastExit = {0, Exit::kLimit, 0, 0}; }
  static void Repeated(int k, int savedK) { lastExit = {0, Exit::kRepeated, k, savedK}; }
};

using TracedFn = Result (*)(const Start&, int);

template <int N>
Result RunTraced(const Start& s, int maxIterations) {
  lastExit = {};
  const int count = mandelbrot::MandelbrotIterateFixed<N, RecordingTrace>(
      s.x.data(), s.y.data(), s.cx.data(), s.cy.data(), maxIterations);
  Result result = lastExit;
  result.count = count;
  return result;
}

// Both ends of each form of the cross term and of each side of the kernel
// ranges.
template <int... N>
std::map<int, TracedFn> MakeTracedRoutines() {
  return {{N, &RunTraced<N>}...};
}
const std::map<int, TracedFn> kTraced =
    MakeTracedRoutines<2, 3, 4, 7, 8, 9, 32, 33, 44, 45, 70, 71, 84, 85, 100, 101, 120>();

std::vector<int> TracedWordCounts() {
  std::vector<int> counts;
  for (const auto& [n, fn] : kTraced) counts.push_back(n);
  return counts;
}

Result Repeated(int count, int k, int savedK) {
  return {count, Exit::kRepeated, k, savedK};
}

mpq_class Decimal(const std::string& text) {
  const std::size_t point = text.find('.');
  const std::string digits = text.substr(0, point) + text.substr(point + 1);
  mpz_class denominator;
  mpz_ui_pow_ui(denominator.get_mpz_t(), 10, text.size() - point - 1);
  mpq_class value(mpz_class(digits, 10), denominator);
  value.canonicalize();
  return value;
}

class TracedIterateTest : public testing::TestWithParam<int> {
 protected:
  const int n = GetParam();
  const TracedFn traced = kTraced.at(n);
};

TEST_P(TracedIterateTest, CycleTestSchedule) {
  const int m = 1000;
  // c = 0 at 0: the first comparison, z3 against z0.
  EXPECT_EQ(traced(PointStart(0, 0, n), m), Repeated(m, 3, 0));
  // The limit ends the loop before any comparison.
  EXPECT_EQ(traced(PointStart(0, 0, n), 3), (Result{3, Exit::kLimit, 0, 0}));
  // Period 2: z9 against the saved z3, from 0 and from -1 under c = -1, and
  // from 0 under c = i (0, i, -1 + i, -i, -1 + i, ...).
  EXPECT_EQ(traced(JuliaStart(0, 0, -1, 0, n), m), Repeated(m, 9, 3));
  EXPECT_EQ(traced(PointStart(-1, 0, n), m), Repeated(m, 9, 3));
  EXPECT_EQ(traced(JuliaStart(0, 0, 0, 1, n), m), Repeated(m, 9, 3));
  EXPECT_EQ(traced(PointStart(0, 1, n), m), Repeated(m, 9, 3));
  // 0.5 squared under c = 0 reaches 0 once 2^-(2^k) falls below the lowest
  // word: by z9 up to 8 words, else by z21.
  EXPECT_EQ(traced(JuliaStart(0.5, 0, 0, 0, n), m),
            n <= 8 ? Repeated(m, 12, 9) : Repeated(m, 24, 21));
  // Equal top words are not enough: z3 = 1.62890625 against z0 = 0.5.
  EXPECT_EQ(traced(PointStart(0.5, 0, n), m), (Result{4, Exit::kEscaped, 4, 0}));
}

TEST_P(TracedIterateTest, PeriodThreeOrbitIsCaughtOnceItHasSettled) {
  const Start s = PointStart(Decimal("-0.12256116687665"), Decimal("0.74486176661974"), n);
  const Result model600 = Model(n, s, 600);
  EXPECT_EQ(traced(s, 600), model600);
  const Result model3000 = Model(n, s, 3000);
  EXPECT_EQ(traced(s, 3000), model3000);
  if (n >= 33 && n <= 44) {
    EXPECT_EQ(model600, Repeated(600, 192, 189));
  } else if (n >= 45 && n <= 85) {
    EXPECT_EQ(model600, Repeated(600, 384, 381));
  } else if (n == 100 || n == 120) {
    EXPECT_EQ(model600.exit, Exit::kLimit);
    EXPECT_EQ(model3000, Repeated(3000, 768, 765));
  }
}

TEST_P(TracedIterateTest, ExitsEqualTheModel) {
  std::mt19937_64 random(n);
  std::uniform_real_distribution<double> re(-2.0, 0.5), im(0.0, 1.2);
  for (int i = 0; i < 24; ++i) {
    const Start s = PointStart(mpq_class(re(random)), mpq_class(im(random)), n);
    ASSERT_EQ(traced(s, 500), Model(n, s, 500)) << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(EachFormAndRange, TracedIterateTest, testing::ValuesIn(TracedWordCounts()),
                         WordsName);

}  // namespace

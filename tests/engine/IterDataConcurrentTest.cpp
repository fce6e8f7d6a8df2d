// The grid filled progressively by several workers, stopped and restarted,
// with zooms and scrolls reusing cells in between, against the count of every
// cell computed directly. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>

#include "engine/IterDataHolder.h"
#include "engine/VariousSettings.h"
#include "TestSettingsStore.h"
#include "support/GridDriver.h"

namespace engine {
namespace {


// The escape count of the classic set at c, at most cap.
int ClassicCount(double cr, double ci, int cap) {
  double zr = 0.0, zi = 0.0;
  int n = 0;
  while (n < cap && zr * zr + zi * zi <= 4.0) {
    const double t = zr * zr - zi * zi + cr;
    zi = 2.0 * zr * zi + ci;
    zr = t;
    ++n;
  }
  return n;
}

// Where the grid looks, in integer plane units of 2^-30 so that zooms by 2
// and scrolls move it exactly: cell (x, y) is at origin + (x, y) * scale.
struct Frame {
  int64_t ox, oy, scale;
  int Count(int x, int y, int cap) const {
    const double unit = 1.0 / (1 << 30);
    return ClassicCount(double(ox + x * scale) * unit, double(oy + y * scale) * unit, cap);
  }
  // The moves the grid's reuse operations assume.
  void ZoomIn(int px, int py) {
    ox += px * scale / 2;
    oy += py * scale / 2;
    scale /= 2;
  }
  void ZoomOut(int px, int py) {
    ox -= px * scale;
    oy -= py * scale;
    scale *= 2;
  }
  void Scroll(int dx, int dy) {
    ox -= dx * scale;
    oy -= dy * scale;
  }
};

// The whole set, 3 wide, on a 96 x 72 grid: flat areas and boundaries.
constexpr int kWidth = 96, kHeight = 72;
const Frame kWholeSet{-(int64_t(9) << 28), -(int64_t(9) << 27), int64_t(1) << 25};

std::string ProjectSettings(bool guessing, int antialias = 1) {
  char value[16];
  std::snprintf(value, sizeof value, "%08x", antialias);
  return std::string("KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\ProjectSettings]\n") +
         "\"Guessing\"=\"" + (guessing ? "true" : "false") + "\"\n" +
         "\"AntialiasAmount\"=dword:" + value + "\n";
}

struct Config {
  int threads = 1;
  bool guessing = false;
  int limit = 400;
  int antialias = 1;
  bool rings = false;  // fixed point at depth: blocks in rings from the centre
  unsigned seed = 1;
};

struct Outcome {
  int mismatched = 0;  // guessed cells whose value is not the direct count
  int guessed = 0;
  int64_t computed = 0;
};

// Fills the grid through stops, restarts and reuse on `threads` workers, then
// checks every cell; `outcome` gets what guessing cost in quality.
void FillAndCheck(const Config& config, Outcome* outcome) {
  const int threads = config.threads;
  const bool guessing = config.guessing;
  TestSettingsStore store(ProjectSettings(guessing, config.antialias));
  ProgramSettings() = VariousSettings{};
  IterDataHolder holder;
  holder.Create(config.limit);
  IterDataInterface* grid = holder.Current();
  grid->Resize(kWidth / config.antialias, kHeight / config.antialias);
  if (config.rings) grid->SetPrecision(20, 0, true, false);
  grid->SetSymmetry(0, -1, -1, nullptr);  // as before every start
  auto* g = holder.ShortGrid();
  ASSERT_EQ(g->Width(), kWidth);
  ASSERT_EQ(g->OrderKind(), config.rings ? 2 : 0);
  const int cap = g->Cap();
  Frame frame = kWholeSet;
  std::mt19937 random(config.seed);
  DriveStats stats;
  CellCount count = [&frame](int x, int y, int c) { return frame.Count(x, y, c); };

  // Each round stops after a random number of cells; between rounds the view
  // zooms by 2, scrolls, zooms by 0.5, and later only restarts.
  for (int round = 0;; ++round) {
    grid->SetSymmetry(0, -1, -1, nullptr);
    const int64_t budget = 200 + random() % 2500;
    if (DriveGrid(grid, count, cap, threads, round < 12 ? budget : INT64_MAX, &stats)) break;
    const int px = 10 + random() % (kWidth - 20);
    const int py = 10 + random() % (kHeight - 20);
    switch (round) {
      case 1:
        grid->ZoomReuse(px, py, px, py, 2.0);
        frame.ZoomIn(px, py);
        break;
      case 3: {
        const int dx = int(random() % 21) - 10, dy = int(random() % 15) - 7;
        grid->Scroll(dx, dy, 0);
        frame.Scroll(dx, dy);
        break;
      }
      case 5:
        grid->ZoomReuse(px, py, px, py, 0.5);
        frame.ZoomOut(px, py);
        break;
      default:
        break;
    }
  }

  outcome->computed = stats.computed.load();
  EXPECT_EQ(holder.Current(), g);
  auto fold = [cap](int v) { return v >= cap || v < ~cap ? ~cap : v; };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int direct = StoredCount(frame.Count(x, y, cap), cap);
      const int cell = g->RawCell(x, y);
      if (!guessing) {
        ASSERT_EQ(cell, direct << 1) << "cell " << x << "," << y;
        continue;
      }
      if (!(cell & 1)) {
        ASSERT_EQ(cell >> 1, direct) << "unguessed cell " << x << "," << y;
        continue;
      }
      ++outcome->guessed;
      if (cell >> 1 != direct) ++outcome->mismatched;
      if (x < 1 || y < 1 || x >= kWidth - 1 || y >= kHeight - 1) continue;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          ASSERT_EQ(fold(g->RawCell(x + dx, y + dy) >> 1), fold(cell >> 1))
              << "guessed cell " << x << "," << y << " on a boundary";
        }
      }
    }
  }
}

TEST(IterDataConcurrent, ProgressiveWithoutGuessingEqualsDirectOnAnyThreadCount) {
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    Outcome o;
    FillAndCheck({.threads = threads, .seed = 11u + threads}, &o);
  }
}

TEST(IterDataConcurrent, RingsAndAntialiasFillEveryCellToo) {
  const Config configs[] = {{.threads = 3, .rings = true, .seed = 5},
                            {.threads = 3, .antialias = 2, .seed = 6},
                            {.threads = 2, .guessing = true, .rings = true, .seed = 7},
                            {.threads = 8, .guessing = true, .antialias = 4, .seed = 8}};
  for (const Config& c : configs) {
    SCOPED_TRACE(testing::Message() << "rings " << c.rings << ", antialias " << c.antialias
                                    << ", guessing " << c.guessing);
    Outcome o;
    FillAndCheck(c, &o);
  }
}

TEST(IterDataConcurrent, GuessesLeftStandingLieInUniformNeighbourhoods) {
  // Cap 175 guesses without the border phase, cap 400 with it.
  for (int limit : {150, 400}) {
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << ", " << threads << " threads");
      Outcome o;
      FillAndCheck({.threads = threads, .guessing = true, .limit = limit, .seed = 101u + threads},
                   &o);
      std::printf("limit %d, %d threads: %d guessed, %d wrong (%.3f%% of cells)\n", limit, threads,
                  o.guessed, o.mismatched, 100.0 * o.mismatched / (kWidth * kHeight));
    }
  }
}

// A count symmetric about row r and column c by construction.
struct MirrorCount {
  int r, c;
  int operator()(int x, int y, int cap) const {
    return ClassicCount(-0.6 + std::abs(x - c) * 0.027, std::abs(y - r) * 0.031, cap);
  }
};

TEST(IterDataConcurrent, SymmetricTypesGiveTheGridOfTypeZero) {
  struct Case {
    int type, row, column;
  };
  const int w = 91, h = 70;
  const Case cases[] = {{1, 25, -1}, {1, 50, -1}, {2, -1, 30}, {2, -1, 70}, {3, 20, 60},
                        {3, 45, 12}, {4, 30, 40}, {4, 52, 80}, {4, 0, 0}};
  for (const Case& k : cases) {
    for (int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "type " << k.type << " row " << k.row << " column "
                                      << k.column << ", " << threads << " threads");
      TestSettingsStore store(ProjectSettings(false));
      IterDataHolder holder;
      holder.Create(400);
      holder.Current()->Resize(w, h);
      const MirrorCount count{std::max(k.row, 0), std::max(k.column, 0)};
      std::mt19937 random(k.type * 100 + threads);
      DriveStats stats;
      for (int round = 0;; ++round) {
        holder.Current()->SetSymmetry(k.type, k.row, k.column, nullptr);
        const int64_t budget = round < 6 ? 300 + random() % 1500 : INT64_MAX;
        if (DriveGrid(holder.Current(), count, 400, threads, budget, &stats)) break;
      }
      auto* g = holder.ShortGrid();
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(g->RawCell(x, y), StoredCount(count(x, y, 400), 400) << 1)
              << "cell " << x << "," << y;
        }
      }
      // The mirrored part was not calculated.
      if (k.type != 4) {
        EXPECT_LT(stats.computed.load(), int64_t{w} * h);
      }
    }
  }
}

}  // namespace
}  // namespace engine

// The grid filled progressively by several workers, stopped and restarted,
// with zooms and scrolls reusing cells in between, against the count of every
// cell computed directly; and on one thread, with blocks held out as slow
// workers hold them, against the grid filled pass after pass. Also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "TestSettingsStore.h"
#include "engine/IterDataHolder.h"
#include "engine/VariousSettings.h"
#include "framework/Bitmap.h"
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

// One worker's way through a block, with nothing else running: the cells
// still missing on the block's lattice calculated.
void CalculateBlock(IterDataInterface* grid, const CellCount& count, int cap, const GridRect& r,
                    int step) {
  for (int y = r.top; y < r.bottom; y += step) {
    for (int x = r.left; grid->NextCellNeedingWork(&x, y, r.right, step); x += step) {
      grid->SetCell(x, y, StoredCount(count(x, y, cap), cap));
    }
  }
}

// Fills the grid on one thread, block after block in hand-out order, as
// workers would with some of them slow: a block that `hold` picks is guessed
// when handed out but finished only once the blocks of its pass are all out
// and the grid hands out nothing finer. With `passByPass`, no block is begun
// while a coarser one is held, as when each pass waited for the whole pass
// before. Blocks and cells are painted on `bitmap` as workers paint them.
// With `stopAt`, the run stops when the grid hands out a block of that level
// (with nothing held). Returns the finer blocks begun while a coarser one was
// held.
int FillWithHeldBlocks(IterDataImp<short>* g, const CellCount& count,
                       const std::function<bool(int entry, bool lastOfPass)>& hold, bool passByPass,
                       framework::AbstractBitmap* bitmap, int stopAt = -1) {
  const int cap = g->Cap();
  auto levelOf = [g](int entry) {
    int level = kPassLevels - 1;
    while (level > 0 && entry >= g->CumulativeEntries(level)) --level;
    return level;
  };
  struct Held {
    int entry, step;
    GridRect rect;
  };
  std::vector<Held> held;
  // Finishes the held blocks coarser than `level`; false when there were none.
  auto finishAbove = [&](int level) {
    bool any = false;
    for (auto it = held.begin(); it != held.end();) {
      if (levelOf(it->entry) <= level) {
        ++it;
        continue;
      }
      CalculateBlock(g, count, cap, it->rect, it->step);
      g->PaintRect(it->rect, it->step, bitmap, nullptr, true);
      g->ReleaseBlock(&it->rect, it->step, it->entry, true);
      it = held.erase(it);
      any = true;
    }
    return any;
  };
  auto heldAbove = [&](int level) {
    return std::any_of(held.begin(), held.end(),
                       [&](const Held& h) { return levelOf(h.entry) > level; });
  };
  int next = 0;
  int overtaking = 0;
  for (;;) {
    GridRect r;
    int step = 0;
    const int entry = g->GetNextBlock(&r, &step);
    if (entry < 0) {
      if (g->IsComplete()) break;
      if (!finishAbove(levelOf(next)) && !finishAbove(-1)) {
        ADD_FAILURE() << "nothing to take and nothing out";
        break;
      }
      continue;
    }
    const int level = levelOf(entry);
    if (level == stopAt && step > 0) {
      EXPECT_TRUE(held.empty());
      g->ReleaseBlock(&r, step, entry, false);
      break;
    }
    if (passByPass && heldAbove(level)) {
      g->ReleaseBlock(&r, step, entry, false);
      finishAbove(level);
      continue;
    }
    next = entry + 1;
    if (step == 0) {
      int x = 0, y = 0;
      SingleCellResult result;
      while ((result = g->NextSingleCell(&x, &y)) == SingleCellResult::kCell) {
        g->SetCell(x, y, StoredCount(count(x, y, cap), cap));
        g->PaintRect(GridRect{x, y, x + 1, y + 1}, 1, bitmap, nullptr, true);
        g->SingleCellDone(x, y);
      }
      EXPECT_EQ(result, SingleCellResult::kFinished);
      g->ReleaseBlock(nullptr, 0, entry, true);
      continue;
    }
    if (heldAbove(level)) ++overtaking;
    if (g->BlockComputed(r, step)) {
      g->PaintRect(r, step, bitmap, nullptr, true);
      g->ReleaseBlock(&r, step, entry, true);
      continue;
    }
    g->Guess(r, step);
    if (hold(entry, entry == g->CumulativeEntries(level) - 1)) {
      held.push_back({entry, step, r});
      continue;
    }
    CalculateBlock(g, count, cap, r, step);
    g->PaintRect(r, step, bitmap, nullptr, true);
    g->ReleaseBlock(&r, step, entry, true);
  }
  return overtaking;
}

// A finer block that begins while the coarser pass is still out guesses from
// the same cells as if the whole coarser pass were done: the grid equals the
// one filled strictly pass after pass, cell for cell and guess for guess, for
// rows and rings of every block size, at the grid's edges, with both guessing
// rules and with pass offsets that a scroll or a zoom leaves.
TEST(IterDataPassOverlap, FinerBlocksBegunEarlyGuessAsAfterTheWholePass) {
  struct Case {
    int width, height;
    int bits;    // precision: blocks halve and halve again as it grows
    bool rings;  // fixed point, whose blocks go in rings from the middle
    int limit;
    int antialias;
    int dx, dy;  // a scroll before the start, which moves the pass offsets
    // A zoom in by 2 that reuses the cells once the passes reach this level,
    // before the blocks are held.
    int zoomAt = -1;
  };
  const Case cases[] = {
      {96, 72, 0, false, 400, 1, 0, 0},     {101, 77, 0, false, 400, 1, 0, 0},
      {101, 77, 0, false, 150, 1, 0, 0},    {37, 150, 0, false, 400, 1, 0, 0},
      {101, 77, 100, false, 400, 1, 0, 0},  {101, 77, 100, false, 400, 1, 5, 3},
      {98, 74, 0, false, 400, 2, 0, 0},     {96, 72, 20, true, 400, 1, 0, 0},
      {101, 77, 20, true, 400, 1, 0, 0},    {101, 77, 60, true, 400, 1, 0, 0},
      {101, 77, 90, true, 400, 1, 0, 0},    {77, 101, 60, true, 400, 1, 0, 0},
      {77, 101, 90, true, 150, 1, 0, 0},    {98, 74, 20, true, 400, 2, 0, 0},
      {101, 77, 60, true, 400, 1, 3, 7},    {101, 77, 90, true, 400, 1, 11, 6},
      {64, 64, 90, true, 400, 1, 0, 0},     {65, 65, 60, true, 400, 1, 0, 0},
      {101, 77, 0, false, 400, 1, 0, 0, 2}, {101, 77, 60, true, 400, 1, 0, 0, 2},
      {101, 77, 90, true, 400, 1, 0, 0, 1},
  };
  ProgramSettings() = VariousSettings{};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message()
                 << k.width << " x " << k.height << ", " << k.bits << " bits, rings " << k.rings
                 << ", limit " << k.limit << ", antialias " << k.antialias << ", scroll " << k.dx
                 << "," << k.dy << ", zoom at " << k.zoomAt);
    TestSettingsStore store(ProjectSettings(true, k.antialias));
    const CellCount count = [&k](int x, int y, int cap) {
      return ClassicCount(-2.2 + 3.0 * x / k.width, -1.25 + 2.5 * y / k.height, cap);
    };
    // The frame zoomed in by 2 about cell (px, py), whose cells move to
    // (2 x - px, 2 y - py).
    const int px = k.width / 3, py = k.height / 2 + 1;
    const CellCount zoomed = [&](int x, int y, int cap) {
      return ClassicCount(-2.2 + 1.5 * (x + px) / k.width, -1.25 + 1.25 * (y + py) / k.height, cap);
    };
    // The cells, guessed flags included, and the finer blocks begun early.
    auto fill = [&](const auto& hold, bool passByPass, std::vector<short>* cells) {
      IterDataHolder holder;
      holder.Create(k.limit);
      holder.Current()->Resize(k.width / k.antialias, k.height / k.antialias);
      if (k.bits) holder.Current()->SetPrecision(k.bits, 0, k.rings, false);
      holder.Current()->SetSymmetry(0, -1, -1, nullptr);
      if (k.dx || k.dy) holder.Current()->Scroll(k.dx, k.dy, 0);
      auto* g = holder.ShortGrid();
      EXPECT_EQ(g->OrderKind(), k.rings ? 2 : 0);
      framework::Bitmap bitmap, whole;
      bitmap.Create(k.width, k.height, 1);
      whole.Create(k.width, k.height, 1);
      if (k.zoomAt >= 0) {
        FillWithHeldBlocks(
            g, count, [](int, bool) { return false; }, false, &bitmap, k.zoomAt);
        g->ZoomReuse(px, py, px, py, 2.0);
      }
      const int overtaking =
          FillWithHeldBlocks(g, k.zoomAt >= 0 ? zoomed : count, hold, passByPass, &bitmap);
      EXPECT_TRUE(g->IsComplete());
      // No coarser block painted over a finer one, so the picture needs no
      // whole repaint: it shows every cell already.
      EXPECT_FALSE(g->PaintedOutOfOrder());
      g->PaintRect(GridRect{0, 0, k.width, k.height}, 1, &whole, nullptr, true);
      for (int y = 0; y < k.height; ++y) {
        EXPECT_EQ(std::memcmp(bitmap.GetRow(y), whole.GetRow(y), size_t(k.width)), 0)
            << "bitmap row " << y;
      }
      for (int y = 0; y < g->Height(); ++y) {
        for (int x = 0; x < g->Width(); ++x) cells->push_back(g->RawCell(x, y));
      }
      return overtaking;
    };
    // The last block of every pass held, then about one block in nine.
    for (unsigned seed = 0; seed < 6; ++seed) {
      auto hold = [seed](int entry, bool lastOfPass) {
        if (seed == 0) return lastOfPass;
        return ((uint32_t(entry) * 2654435761u + seed * 40503u) >> 7) % 9 == 0;
      };
      std::vector<short> passByPass, overlapping;
      fill(hold, true, &passByPass);
      const int overtaking = fill(hold, false, &overlapping);
      if (seed == 0) {
        EXPECT_GT(overtaking, 0) << "no finer block began early";
      }
      ASSERT_EQ(overlapping.size(), passByPass.size());
      for (size_t i = 0; i < passByPass.size(); ++i) {
        ASSERT_EQ(overlapping[i], passByPass[i])
            << "cell " << i % k.width << "," << i / k.width << ", seed " << seed;
      }
    }
  }
}

// Blocks painted before guessing went on may lie under coarser blocks still
// out, which guessing then paints over: those paints still count, so the
// finished picture is painted whole again and shows every cell.
TEST(IterDataPassOverlap, PaintsMadeBeforeGuessingWentOnStillAskForTheWholeRepaint) {
  ProgramSettings() = VariousSettings{};
  const int w = 101, h = 77;
  const CellCount count = [&](int x, int y, int cap) {
    return ClassicCount(-2.2 + 3.0 * x / w, -1.25 + 2.5 * y / h, cap);
  };
  auto hold = [](int entry, bool lastOfPass) { return lastOfPass || entry % 5 == 0; };
  for (const bool rings : {false, true}) {
    SCOPED_TRACE(rings ? "rings" : "rows");
    TestSettingsStore store(ProjectSettings(false));
    IterDataHolder holder;
    holder.Create(400);
    holder.Current()->Resize(w, h);
    if (rings) holder.Current()->SetPrecision(60, 0, true, false);
    holder.Current()->SetSymmetry(0, -1, -1, nullptr);
    auto* g = holder.ShortGrid();
    g->SetWorkerCount(2);
    const int cap = g->Cap();
    framework::Bitmap bitmap, whole;
    bitmap.Create(w, h, 1);
    whole.Create(w, h, 1);
    // Without guessing every block but the held ones is done and painted,
    // finer passes beside coarser blocks still out; then a stop gives the
    // held ones back with nothing calculated.
    struct Held {
      int entry, step;
      GridRect rect;
    };
    std::vector<Held> held;
    GridRect r;
    int step = 0;
    for (int entry; (entry = g->GetNextBlock(&r, &step)) >= 0 && step > 0;) {
      int level = 0;
      while ((2 << level) <= step) ++level;
      if (hold(entry, entry == g->CumulativeEntries(level) - 1)) {
        held.push_back({entry, step, r});
        continue;
      }
      CalculateBlock(g, count, cap, r, step);
      g->PaintRect(r, step, &bitmap, nullptr, true);
      g->ReleaseBlock(&r, step, entry, true);
    }
    ASSERT_FALSE(held.empty());
    for (Held& b : held) g->ReleaseBlock(&b.rect, b.step, b.entry, false);
    g->SetGuessing(true);
    FillWithHeldBlocks(g, count, hold, false, &bitmap);
    ASSERT_TRUE(g->IsComplete());
    EXPECT_TRUE(g->PaintedOutOfOrder());
    g->PaintAll(&bitmap, g->PaintedOutOfOrder());
    g->PaintRect(GridRect{0, 0, w, h}, 1, &whole, nullptr, true);
    for (int y = 0; y < h; ++y) {
      EXPECT_EQ(std::memcmp(bitmap.GetRow(y), whole.GetRow(y), size_t(w)), 0) << "bitmap row " << y;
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

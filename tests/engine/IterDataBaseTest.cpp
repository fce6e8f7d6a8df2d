// The pass and block hand-out, the guessing rule and symmetry bookkeeping of
// the iteration grid, on one thread and small fixtures.
#include "engine/IterDataBase.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestSettingsStore.h"
#include "engine/IterDataHolder.h"
#include "engine/VariousSettings.h"

namespace engine {
namespace {

const std::string kGuessingOff =
    "KVREG 1\n"
    "[Software\\VarlowSoftware\\Kelvane\\ProjectSettings]\n"
    "\"Guessing\"=\"false\"\n";

class IterDataPasses : public ::testing::Test {
 protected:
  void SetUp() override { ProgramSettings() = VariousSettings{}; }
  IterDataImp<short>* Make(int width, int height, int limit = 400) {
    holder_.Create(limit);
    holder_.Current()->Resize(width, height);
    holder_.Current()->SetSymmetry(0, -1, -1, nullptr);
    return holder_.ShortGrid();
  }
  // Completes every block coarser than `level` and returns the first block of
  // that level, handed out.
  static GridRect AdvanceTo(IterDataBase* g, int level) {
    GridRect r;
    int step = 0;
    int entry;
    while ((entry = g->GetNextBlock(&r, &step)) >= 0 && step > (1 << level)) {
      g->ReleaseBlock(nullptr, step, entry, true);
    }
    return r;
  }
  // The blocks of the current level in hand-out order, each completed.
  static std::vector<GridRect> CurrentLevelRects(IterDataBase* g) {
    std::vector<GridRect> rects;
    GridRect r;
    int step = 0;
    int entry;
    int first = -1;
    while ((entry = g->GetNextBlock(&r, &step)) >= 0 && (first < 0 || step == first)) {
      first = step;
      rects.push_back(r);
      g->ReleaseBlock(nullptr, step, entry, true);
    }
    return rects;
  }

  TestSettingsStore store_;
  IterDataHolder holder_;
};

TEST_F(IterDataPasses, FirstBlockIsTheMiddleStripOfTheCoarsestAllowedLevel) {
  auto* g = Make(640, 480);
  EXPECT_EQ(g->BaseBlockSize(), 10);
  EXPECT_EQ(g->OrderKind(), 0);
  EXPECT_EQ(g->CurrentPassLevel(), 3);  // steps 32 and 16 are skipped at once
  EXPECT_DOUBLE_EQ(g->FractionDone(), 0.00390625);
  GridRect r;
  int step = 0;
  ASSERT_GE(g->GetNextBlock(&r, &step), 0);
  EXPECT_EQ(step, 8);
  EXPECT_EQ(r, (GridRect{0, 240, 640, 320}));
}

TEST_F(IterDataPasses, StripsGoFromTheMiddleOutward) {
  // Level 3 of a 400-row grid: five strips of 80 rows.
  auto* g = Make(64, 400);
  const std::vector<GridRect> rects = CurrentLevelRects(g);
  ASSERT_EQ(rects.size(), 5u);
  const int expectedStrips[] = {2, 1, 3, 0, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rects[i].top, expectedStrips[i] * 80) << i;
}

TEST_F(IterDataPasses, CoarsestLevelFollowsMaxCalcSizeAndAntialias) {
  struct Case {
    int maxCalcSize, antialias, level;
  };
  const Case cases[] = {{3, 1, 3}, {0, 1, 0}, {3, 2, 4}, {3, 4, 5}, {2, 3, 3}, {1, 4, 3}};
  for (const Case& c : cases) {
    ProgramSettings().maxCalcSize = c.maxCalcSize;
    auto* g = Make(64, 48);
    g->SetAntialias(c.antialias);
    g->ResetPasses(0);
    EXPECT_EQ(g->CurrentPassLevel(), c.level) << c.maxCalcSize << " " << c.antialias;
  }
}

TEST_F(IterDataPasses, BlocksShrinkAsCellsGetDearer) {
  struct Case {
    int precisionBits, extraBits, limit;
    bool fixedPoint;
    int antialias, base, kind;
  };
  const Case cases[] = {
      {6, 0, 400, false, 1, 10, 0},  {6, 0, 1000, false, 1, 9, 0}, {6, 0, 5000, false, 1, 8, 0},
      {26, 0, 400, false, 1, 8, 0},  {26, 0, 400, true, 1, 4, 2},  {6, 4, 400, true, 1, 5, 0},
      {100, 0, 400, true, 1, 1, 2},  {81, 0, 400, true, 1, 2, 2},  {106, 0, 400, true, 3, 3, 2},
      {6, 100, 400, false, 1, 1, 0}, {6, 0, 400, false, 3, 12, 0},
  };
  for (const Case& c : cases) {
    auto* g = Make(64, 48);
    g->SetAntialias(c.antialias);
    g->SetLockIterationCount(true);
    g->SetPrecision(c.precisionBits, c.extraBits, c.fixedPoint, false);
    SetMaxIterations(c.limit, g);
    g->BuildBlocks();
    EXPECT_EQ(g->BaseBlockSize(), c.base) << c.precisionBits << " " << c.limit;
    EXPECT_EQ(g->OrderKind(), c.kind) << c.precisionBits << " " << c.limit;
  }
}

TEST(RingBlockRect, TwoByTwoIsTwoBlocksThenTheTopRow) {
  EXPECT_EQ(RingBlockRect(0, 2, 2), (GridRect{0, 1, 1, 2}));
  EXPECT_EQ(RingBlockRect(1, 2, 2), (GridRect{1, 1, 2, 2}));
  EXPECT_EQ(RingBlockRect(2, 2, 2), (GridRect{0, 0, 2, 1}));
}

TEST(RingBlockRect, EntriesTileEveryBlockOnceFromTheCentreOutward) {
  for (int nx = 1; nx <= 40; ++nx) {
    for (int ny = 1; ny <= 40; ++ny) {
      std::vector<int> covered(nx * ny, 0);
      const int entries = 2 * std::min(nx, ny) - 1;
      for (int g = 0; g < entries; ++g) {
        const GridRect r = RingBlockRect(g, nx, ny);
        for (int y = r.top; y < r.bottom; ++y) {
          for (int x = r.left; x < r.right; ++x) {
            ASSERT_TRUE(x >= 0 && y >= 0 && x < nx && y < ny) << nx << "x" << ny << " g" << g;
            ++covered[y * nx + x];
          }
        }
      }
      for (int c : covered) ASSERT_EQ(c, 1) << nx << "x" << ny;
      // The last entry lies on the outer ring.
      const GridRect last = RingBlockRect(entries - 1, nx, ny);
      EXPECT_TRUE(last.top == 0 || last.left == 0 || last.right == nx || last.bottom == ny);
    }
  }
}

TEST_F(IterDataPasses, ProgressCountsTheShareOfCellsEachLevelAdds) {
  auto* g = Make(64, 48);
  AdvanceTo(g, 0);
  EXPECT_EQ(g->CurrentPassLevel(), 0);
  EXPECT_DOUBLE_EQ(g->FractionDone(), 0.25);
  g->MarkComplete();
  EXPECT_TRUE(g->IsComplete());
  EXPECT_DOUBLE_EQ(g->FractionDone(), 1.0);
}

TEST_F(IterDataPasses, ResetPassKindsRestartAtTheirLevels) {
  auto* g = Make(64, 48);
  AdvanceTo(g, 1);
  ASSERT_EQ(g->CurrentPassLevel(), 1);
  g->ResetPasses(2);
  EXPECT_EQ(g->CurrentPassLevel(), 1);
  g->ResetPasses(1);
  EXPECT_EQ(g->CurrentPassLevel(), 2);
  g->ResetPasses(0);
  EXPECT_EQ(g->CurrentPassLevel(), 3);
  g->MarkComplete();
  g->ResetPasses(2);  // never finer than the step-2 pass
  EXPECT_EQ(g->CurrentPassLevel(), 1);
  ProgramSettings().maxDragCalcSize = 1;
  g->ResetWork();
  EXPECT_EQ(g->CurrentPassLevel(), 1);
}

TEST_F(IterDataPasses, SingleCellPhaseWaitsForEveryBlock) {
  auto* g = Make(40, 30);
  // Held: the first block of the last pass.
  GridRect held;
  int heldStep = 0;
  int heldEntry;
  while ((heldEntry = g->GetNextBlock(&held, &heldStep)) >= 0 && heldStep > 1) {
    g->ReleaseBlock(&held, heldStep, heldEntry, true);
  }
  ASSERT_GE(heldEntry, 0);
  ASSERT_EQ(heldStep, 1);
  GridRect r;
  int step = 0;
  int entry;
  while ((entry = g->GetNextBlock(&r, &step)) >= 0) {
    ASSERT_GT(step, 0) << "the single-cell phase began while a block was out";
    g->ReleaseBlock(&r, step, entry, true);
  }
  g->ReleaseBlock(&held, heldStep, heldEntry, true);
  entry = g->GetNextBlock(&r, &step);
  EXPECT_EQ(entry, g->EntryCount() - 1);
  EXPECT_EQ(step, 0);
}

// A block guesses from the coarser passes' cells around it, so with guessing
// a block of a pass begins only once the blocks of the pass before it that lie
// within two of its steps are done; without, passes overlap and no worker
// waits.
TEST(IterDataPassOrder, WithGuessingAPassWaitsForThePassBefore) {
  ProgramSettings() = VariousSettings{};
  for (const bool guessing : {true, false}) {
    SCOPED_TRACE(guessing ? "guessing" : "no guessing");
    TestSettingsStore store(guessing ? std::string() : kGuessingOff);
    IterDataHolder holder;
    holder.Create(400);
    holder.Current()->Resize(64, 48);
    holder.Current()->SetSymmetry(0, -1, -1, nullptr);
    IterDataBase* g = holder.ShortGrid();
    // Held: the first block, the middle strip, which every block of the
    // next pass begins beside.
    GridRect held;
    int heldStep = 0;
    const int heldEntry = g->GetNextBlock(&held, &heldStep);
    ASSERT_GE(heldEntry, 0);
    const int level = g->CurrentPassLevel();
    GridRect r;
    int step = 0;
    int entry;
    while ((entry = g->GetNextBlock(&r, &step)) >= 0 && step == heldStep) {
      g->ReleaseBlock(&r, step, entry, true);
    }
    if (guessing) {
      EXPECT_LT(entry, 0) << "a finer block while the coarser pass was out";
      g->ReleaseBlock(&held, heldStep, heldEntry, true);
      entry = g->GetNextBlock(&r, &step);
      ASSERT_GE(entry, 0);
      EXPECT_EQ(g->CurrentPassLevel(), level - 1);
    } else {
      ASSERT_GE(entry, 0);
      EXPECT_EQ(step, heldStep / 2);
      EXPECT_EQ(g->CurrentPassLevel(), level);
    }
  }
}

// The coarser pass ends on its outermost blocks while the finer one begins in
// the middle: with guessing, the finer pass goes on up to two of its steps
// from a coarser block still out, and no nearer, in row and in ring order.
// A mirror image is read wherever it lies, so a symmetric picture keeps the
// whole pass before.
TEST(IterDataPassOrder, WithGuessingAFinerBlockBeginsOnceTheCoarserBlocksAroundItAreDone) {
  ProgramSettings() = VariousSettings{};
  TestSettingsStore store;
  const struct {
    bool rings;
    bool symmetric;
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "rings " << c.rings << ", symmetric " << c.symmetric);
    IterDataHolder holder;
    holder.Create(400);
    holder.Current()->Resize(320, 480);
    if (c.rings) holder.Current()->SetPrecision(20, 0, true, false);
    holder.Current()->SetSymmetry(c.symmetric ? 1 : 0, c.symmetric ? 240 : -1, -1, nullptr);
    IterDataBase* g = holder.ShortGrid();
    ASSERT_EQ(g->OrderKind(), c.rings ? 2 : 0);
    // Every block of the first pass done but its last one, held.
    GridRect held;
    int heldStep = 0;
    int heldEntry = g->GetNextBlock(&held, &heldStep);
    ASSERT_GE(heldEntry, 0);
    const int coarseStep = heldStep;
    GridRect r;
    int step = 0;
    int entry;
    while ((entry = g->GetNextBlock(&r, &step)) >= 0 && step == coarseStep) {
      g->ReleaseBlock(&held, heldStep, heldEntry, true);
      held = r;
      heldStep = step;
      heldEntry = entry;
    }
    int finer = 0;
    for (; entry >= 0; entry = g->GetNextBlock(&r, &step)) {
      ASSERT_EQ(step, coarseStep / 2);
      ++finer;
      const int m = 2 * step;
      EXPECT_FALSE(r.left - m < held.right && held.left < r.right + m && r.top - m < held.bottom &&
                   held.top < r.bottom + m)
          << "block " << r.left << "," << r.top << " beside the coarser block still out";
      g->ReleaseBlock(&r, step, entry, true);
    }
    if (c.symmetric) {
      EXPECT_EQ(finer, 0);
    } else {
      EXPECT_GT(finer, 0) << "the finer pass waited for the whole coarser one";
    }
    // The block refused was refused for the held one: it comes once that is done.
    g->ReleaseBlock(&held, heldStep, heldEntry, true);
    ASSERT_GE(g->GetNextBlock(&r, &step), 0);
    EXPECT_EQ(step, coarseStep / 2);
  }
}

TEST(IterDataSingleCells, WithGuessingOffThePhaseEndsAtOnce) {
  TestSettingsStore store(kGuessingOff);
  IterDataHolder holder;
  holder.Create(400);
  holder.Current()->Resize(16, 16);
  int x = 0, y = 0;
  EXPECT_EQ(holder.Current()->NextSingleCell(&x, &y), SingleCellResult::kFinished);
  holder.Destroy();
}

TEST_F(IterDataPasses, SymmetryChoosesTheLargerSideAndClipsBlocks) {
  auto* g = Make(640, 480);
  g->SetSymmetry(1, 100, 50, nullptr);
  EXPECT_EQ(g->SymmetryColumn(), -1);
  EXPECT_EQ(g->CalculatedArea(), (GridRect{0, 100, 640, 480}));
  g->SetSymmetry(3, 300, 500, nullptr);
  EXPECT_EQ(g->CalculatedArea(), (GridRect{0, 0, 501, 301}));
  g->SetSymmetry(4, 100, 320, nullptr);
  EXPECT_EQ(g->CalculatedArea(), (GridRect{0, 0, 640, 480}));
  EXPECT_EQ(g->ExcludedBox(), (GridRect{1, 0, 641, 100}));
  // A block wholly above row 100 of a row-symmetric grid is never handed out.
  g->SetSymmetry(1, 100, -1, nullptr);
  GridRect r;
  int step = 0;
  int entry;
  while ((entry = g->GetNextBlock(&r, &step)) >= 0 && step > 0) {
    EXPECT_GE(r.top, 100);
    g->ReleaseBlock(nullptr, step, entry, true);
  }
}

// Guessing on a hand-made 9 x 9 grid at step 2 with pass offsets 0: the
// coarse cells (even x and y) are known.
class IterDataGuess : public IterDataPasses {
 protected:
  IterDataImp<short>* Coarse(int limit, int value) {
    auto* g = Make(9, 9, limit);
    for (int y = 0; y < 9; y += 2) {
      for (int x = 0; x < 9; x += 2) g->SetCell(x, y, value);
    }
    return g;
  }
};

TEST_F(IterDataGuess, NoGuessAtTheFirstStep) {
  auto* g = Make(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) g->SetCell(x, y, (x % 32 || y % 32) ? -1 : 7);
  }
  g->GuessPass(GridRect{0, 0, 64, 64}, 32, 0, 0);
  EXPECT_FALSE(g->IsCellComputed(32, 16));
}

TEST_F(IterDataGuess, BelowCap252PhaseTwoCoversTheWholeBlock) {
  auto* g = Coarse(100, 5);
  g->GuessPass(GridRect{0, 0, 9, 9}, 1, 0, 0);
  // Centres (odd, odd) and midpoints inside the adjusted columns 1..7 are
  // guessed, flagged, with the coarse value.
  EXPECT_EQ(g->RawCell(3, 3), (5 << 1) | 1);
  EXPECT_EQ(g->RawCell(4, 1), (5 << 1) | 1);
  EXPECT_EQ(g->RawCell(1, 4), (5 << 1) | 1);
  // Row 0 midpoints have no cell above, row 8 midpoints none below: outside
  // the grid is never known.
  EXPECT_EQ(g->RawCell(3, 0), -1);
  EXPECT_EQ(g->RawCell(3, 8), -1);
  EXPECT_EQ(g->CellValue(3, 3), 5);
}

TEST_F(IterDataGuess, FromCap253TheBorderHasItsOwnPhase) {
  auto* g = Coarse(400, 5);
  g->GuessPass(GridRect{2, 2, 7, 7}, 1, 0, 0);
  // Midpoint (4, 3) is inside the shrunk phase-2 area; (2, 3) on the border is
  // guessed by phase 3 from up, down, left and right.
  EXPECT_EQ(g->RawCell(4, 3), (5 << 1) | 1);
  EXPECT_EQ(g->RawCell(2, 3), (5 << 1) | 1);
  // (6, 3) on the last column has no right neighbour yet: the pair (8, 2),
  // (8, 4) stands in for it, and only while the two agree.
  EXPECT_EQ(g->RawCell(6, 3), (5 << 1) | 1);
  auto* h = Coarse(400, 5);
  h->SetCell(8, 4, 6);
  h->GuessPass(GridRect{2, 2, 7, 7}, 1, 0, 0);
  EXPECT_EQ(h->RawCell(6, 3), -1);
  EXPECT_EQ(h->RawCell(3, 3), (5 << 1) | 1);
}

// A block one step wide, or one on the grid's left edge, guesses on a column
// of the block beside it, whose worker may calculate a cell there between the
// check that finds it unknown and the store of the guess.
TEST_F(IterDataGuess, ABorderGuessNeverReplacesACellCalculatedMeanwhile) {
  struct Case {
    GridRect block;
    int x, y;  // a cell of the next block that the border phase guesses
  };
  const Case cases[] = {{{2, 0, 3, 9}, 3, 4}, {{0, 0, 1, 9}, 1, 4}};
  for (const Case& k : cases) {
    for (const bool calculated : {false, true}) {
      SCOPED_TRACE(testing::Message() << "block from column " << k.block.left
                                      << (calculated ? ", calculated meanwhile" : ""));
      auto* g = Coarse(400, 5);
      bool reached = false;
      g->SetBorderGuessHook([&](int x, int y) {
        if (x != k.x || y != k.y) return;
        reached = true;
        if (calculated) g->SetCell(x, y, 9);
      });
      g->GuessPass(k.block, 1, 0, 0);
      EXPECT_TRUE(reached);
      EXPECT_EQ(g->RawCell(k.x, k.y), calculated ? 9 << 1 : (5 << 1) | 1);
    }
  }
}

TEST_F(IterDataGuess, ClearGuessedForgetsOnlyGuesses) {
  auto* g = Coarse(100, 5);
  g->GuessPass(GridRect{0, 0, 9, 9}, 1, 0, 0);
  g->ClearGuessed();
  EXPECT_EQ(g->RawCell(3, 3), -1);
  EXPECT_EQ(g->RawCell(2, 2), 5 << 1);
}

TEST_F(IterDataGuess, SingleCellPhaseHandsOutGuessesOnBoundaries) {
  auto* g = Coarse(100, 5);
  g->GuessPass(GridRect{0, 0, 9, 9}, 1, 0, 0);
  // Make every cell known; one calculated cell disagrees with its guessed
  // neighbours.
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      if (!g->IsCellComputed(x, y)) g->SetCell(x, y, 5);
    }
  }
  g->SetCell(6, 6, 9);
  g->MarkComplete();
  g->ResetPasses(2);
  // Drive to the last entry.
  GridRect r;
  int step = 0;
  int entry;
  while ((entry = g->GetNextBlock(&r, &step)) >= 0 && step > 0) {
    g->ReleaseBlock(nullptr, step, entry, true);
  }
  ASSERT_EQ(entry, g->EntryCount() - 1);
  std::vector<std::pair<int, int>> handed;
  int x = 0, y = 0;
  SingleCellResult result;
  // Each cell is finished before the next is asked for, except the last,
  // which is still out when the scan runs dry: the phase must wait for it.
  std::pair<int, int> out{-1, -1};
  while ((result = g->NextSingleCell(&x, &y)) == SingleCellResult::kCell) {
    handed.emplace_back(x, y);
    g->SetCell(x, y, 5);
    if (out.first >= 0) g->SingleCellDone(out.first, out.second);
    out = {x, y};
  }
  EXPECT_EQ(result, SingleCellResult::kWait);
  EXPECT_FALSE(g->IsComplete());
  g->SingleCellDone(out.first, out.second);
  EXPECT_EQ(g->NextSingleCell(&x, &y), SingleCellResult::kFinished);
  // The guessed neighbours of (6, 6), and nothing else.
  const std::vector<std::pair<int, int>> expected = {{5, 5}, {6, 5}, {7, 5}, {5, 6},
                                                     {7, 6}, {5, 7}, {6, 7}, {7, 7}};
  EXPECT_EQ(handed, expected);
  EXPECT_TRUE(g->IsComplete());
}

}  // namespace
}  // namespace engine

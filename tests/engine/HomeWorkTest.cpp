// One worker turn on a real grid: nothing to hand out, a cancelled block, the
// order of rows in a block, and no guessing far out.
#include "engine/HomeWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PoolTestDocument.h"
#include "TestSettingsStore.h"
#include "engine/VariousSettings.h"

namespace engine {

namespace {

using pooltest::PoolTestDocument;

std::string Settings(bool guessing) {
  return std::string("KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\ProjectSettings]\n") +
         "\"Guessing\"=\"" + (guessing ? "true" : "false") + "\"\n";
}

int CalculatedCells(const PoolTestDocument& document, int* guessed = nullptr) {
  double sum = 0;
  int calculated = 0, guesses = 0;
  document.holder.Current()->Statistics(&sum, &calculated, &guesses);
  if (guessed != nullptr) *guessed = guesses;
  return calculated;
}

// Turns on the calling thread until the grid is complete.
void RunToCompletion(PoolTestDocument& document) {
  const std::atomic<bool> cancel{false};
  for (int turn = 0; turn < 100000 && !document.Complete(); ++turn) document.work.DoWork(&cancel);
}

TEST(HomeWork, NoFreeBlockLeavesTheTurnWithoutTouchingCells) {
  TestSettingsStore store(Settings(false));
  ProgramSettings() = VariousSettings{};
  PoolTestDocument document(40, 30, 100);
  IterDataInterface* grid = document.holder.Current();
  GridRect rect;
  int step = 0;
  while (grid->GetNextBlock(&rect, &step) >= 0) {
  }
  const std::atomic<bool> cancel{false};
  document.work.DoWork(&cancel);
  EXPECT_EQ(CalculatedCells(document), 0);
  EXPECT_EQ(document.view.invalidations.load(), 0);
}

TEST(HomeWork, ConcurrentCancelHandsTheBlockOutAgainAndLosesNothing) {
  TestSettingsStore store(Settings(false));
  ProgramSettings() = VariousSettings{};
  PoolTestDocument document(200, 150, 20000, -0.5);
  std::atomic<bool> cancel{false}, returned{false};
  // Cancels once the turn has shown a block, so that the turn has begun
  // however late either thread gets a processor.
  std::thread canceller([&] {
    while (document.view.invalidations.load() == 0 && !returned.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cancel = true;
  });
  document.work.DoWork(&cancel);
  returned = true;
  canceller.join();
  const int partial = CalculatedCells(document);
  EXPECT_GT(partial, 0);
  EXPECT_FALSE(document.Complete());
  // The interrupted block is shown as far as it got.
  EXPECT_GT(document.view.invalidations.load(), 0);
  RunToCompletion(document);
  EXPECT_TRUE(document.EqualsDirectCounts());
}

TEST(HomeWork, BlockRowsRunOutwardFromTheMiddle) {
  TestSettingsStore store(Settings(false));
  ProgramSettings() = VariousSettings{};
  PoolTestDocument document(40, 40, 100);
  const std::atomic<bool> cancel{true};  // stops after the first cell
  const struct {
    GridRect block;
    int firstRow;
  } cases[] = {{{0, 4, 8, 12}, 11}, {{0, 20, 8, 28}, 20}, {{8, 12, 16, 20}, 19}};
  for (const auto& c : cases) {
    EXPECT_FALSE(document.calculator.CalcBlockRows(document.holder, *document.location, c.block, 1,
                                                   &cancel));
    for (int y = c.block.top; y < c.block.bottom; ++y) {
      EXPECT_EQ(document.holder.Current()->IsCellComputed(c.block.left, y), y == c.firstRow)
          << c.block.top << " row " << y;
    }
  }
}

TEST(HomeWork, GuessingOnlyClosedInThanZoomCountMinusOne) {
  TestSettingsStore store(Settings(true));
  ProgramSettings() = VariousSettings{};
  const struct {
    double zoom;
    bool guesses;
  } cases[] = {{0.0, true}, {-1.5, false}};
  for (const auto& c : cases) {
    PoolTestDocument document(120, 90, 200, c.zoom);
    ASSERT_EQ(document.location->zoomCount > -1.0, c.guesses);
    RunToCompletion(document);
    ASSERT_TRUE(document.Complete());
    int guessed = 0;
    CalculatedCells(document, &guessed);
    EXPECT_EQ(guessed > 0, c.guesses) << c.zoom;
  }
}

}  // namespace

}  // namespace engine

// One worker turn on a real grid: nothing to hand out, a cancelled block, the
// order of rows in a block, and no guessing far out.
#include "engine/HomeWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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

// Blocks held by others, as if other workers had them all.
struct HeldBlock {
  int entry;
  GridRect rect;
  int step;
};

std::vector<HeldBlock> HoldEveryBlock(IterDataInterface* grid) {
  std::vector<HeldBlock> held;
  HeldBlock block{};
  while ((block.entry = grid->GetNextBlock(&block.rect, &block.step)) >= 0) held.push_back(block);
  return held;
}

// A view that lets a test wait for the first block shown as finished.
class WaitingView : public pooltest::RecordingView {
 public:
  void invalidate(const framework::PixelRect& rect, bool erase) override {
    RecordingView::invalidate(rect, erase);
    std::lock_guard lock(mutex_);
    shown_ = true;
    wake_.notify_all();
  }
  void WaitForBlock() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return shown_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool shown_ = false;
};

TEST(HomeWork, NoFreeBlockWaitsUntilOneComesBackOrAnotherDocumentWaits) {
  TestSettingsStore store(Settings(false));
  ProgramSettings() = VariousSettings{};
  // Two strips at the first pass, so that a block is not the whole picture
  // and shows itself to the view.
  PoolTestDocument document(200, 150, 100);
  WaitingView view;
  document.work.view = &view;
  IterDataInterface* grid = document.holder.Current();
  const std::vector<HeldBlock> held = HoldEveryBlock(grid);
  ASSERT_FALSE(held.empty());
  std::atomic<bool> cancel{false};
  // With another document pending the worker goes round to it at once.
  const std::atomic<int> twoPending{2};
  document.work.DoWork(&cancel, &twoPending);
  EXPECT_EQ(CalculatedCells(document), 0);
  EXPECT_EQ(view.invalidations.load(), 0);

  // Alone, it waits; a block given back is calculated, the rest untouched.
  std::thread worker([&] { document.work.DoWork(&cancel); });
  const HeldBlock& back = held.front();
  grid->ReleaseBlock(&back.rect, back.step, back.entry, false);
  view.WaitForBlock();
  cancel = true;
  grid->WakeWorkers();
  worker.join();
  int expected = 0;
  for (int y = back.rect.top; y < back.rect.bottom; y += back.step) {
    for (int x = back.rect.left; x < back.rect.right; x += back.step) {
      EXPECT_TRUE(grid->IsCellComputed(x, y)) << x << "," << y;
      ++expected;
    }
  }
  EXPECT_EQ(CalculatedCells(document), expected);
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

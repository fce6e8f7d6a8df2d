// A picture calculated with guessing against every cell calculated on its
// own. Guessing may be wrong where a whole neighbourhood was guessed alike,
// but the last single-cell phase recalculates every guessed cell on a
// boundary. It looks at 3 x 3 neighbourhoods and so never at the picture's
// first and last rows: those rows must not be guessed at all, or wrong
// guesses stay there (once 27 points with counts of 88 to 420 shown inside
// along the top edge).
//
// The frame is the one the explorer session on the X server ends on (the
// classic set's seahorse valley at zoom 4 on a 742 x 467 grid, limit 600).
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "engine/CalcThreadPool.h"
#include "engine/Calculator.h"
#include "engine/FractalLocation.h"
#include "engine/HomeWork.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
#include "engine/PluginInfo.h"
#include "engine/ViewSink.h"
#include "framework/Bitmap.h"

namespace engine {
namespace {

class DoneSink : public ViewSink {
 public:
  void invalidate(const framework::PixelRect&, bool) override {}
  void postCalculationDone() override {
    std::lock_guard lock(mutex_);
    done_ = true;
    wake_.notify_all();
  }
  void updateNow() override {}
  void Wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
};

TEST(GuessingExactness, NoWrongGuessOnThePictureEdges) {
  const struct {
    const char* what;
    const char *x, *y;
    double zoom;
    int width, height;
  } frames[] = {
      {"seahorse valley, zoom 4", "-0.71611349036402571766", "0.12619111349036402081", 4.0, 742,
       467},
      // Its mirror image, with the boundary crossing the bottom row.
      {"seahorse valley mirrored", "-0.71611349036402571766", "-0.12619111349036402081", 4.0, 742,
       467},
  };
  for (const auto& f : frames) {
    Calculator calculator;
    calculator.SelectDefault();
    FractalLocation location;
    location.SetGridSize(f.width, f.height);
    FixedNumber x, y;
    x.Parse(f.x);
    y.Parse(f.y);
    location.SetCentre(x, y);
    location.ChangeZoomCount(f.zoom, false);
    IterDataHolder holder;
    holder.Create(calculator.info->modeSettings[0].startIterations);
    IterDataInterface* grid = holder.Current();
    grid->Resize(f.width, f.height);
    const int bits = location.precisionBits;
    grid->SetPrecision(bits, calculator.info->extraBits, calculator.UsesFixedPoint(bits), true);
    framework::Bitmap bitmap;
    bitmap.Create(f.width, f.height, 1);
    grid->SetSymmetry(calculator.info->reflectTypes[0], location.symmetryRow,
                      location.symmetryColumn, &bitmap);

    CalcThreadPool pool(3);
    pool.StartThreads();
    static_cast<IterDataBase*>(grid)->SetWorkerCount(3);
    DoneSink sink;
    HomeWork work;
    work.gridHolder = &holder;
    work.calculator = &calculator;
    work.location = &location;
    work.view = &sink;
    work.displayBitmap = &bitmap;
    pool.AssignHomeWork(&work, false, 1.0);
    sink.Wait();
    pool.StopHomeWork(&work);
    ASSERT_TRUE(holder.Current()->IsComplete()) << f.what;

    const int limit = static_cast<IterDataBase*>(holder.Current())->EffectiveLimit();
    int wrong = 0, wrongOnEdges = 0;
    for (int row = 0; row < f.height; ++row) {
      for (int column = 0; column < f.width; ++column) {
        // Inside reads as a negative value, however the grid marks it.
        const int count = calculator.CalcCell(location, column, row, bits, limit);
        const int exact = count >= limit ? -1 : count;
        const int value = holder.Current()->CellValue(column, row);
        const int shown = value < 0 ? -1 : value;
        if (shown == exact) continue;
        const bool edge = row == 0 || column == 0 || row == f.height - 1 || column == f.width - 1;
        if (edge && wrongOnEdges < 8) {
          std::printf("edge cell (%d, %d): %d, exactly %d\n", column, row, shown, exact);
        }
        ++wrong;
        wrongOnEdges += edge;
      }
    }
    EXPECT_EQ(wrongOnEdges, 0) << f.what << ": " << wrong << " wrong cells in all, limit " << limit;
  }
}

}  // namespace
}  // namespace engine

// A document as the pool sees it, for the pool and HomeWork tests: a
// location, a grid, the built-in formula, a bitmap, a view that records what
// the engine tells it, and the HomeWork tying them together.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "LocationTestSupport.h"
#include "engine/Calculator.h"
#include "engine/HomeWork.h"
#include "engine/IterDataHolder.h"
#include "engine/ViewSink.h"
#include "framework/Bitmap.h"

namespace engine {

namespace pooltest {

class RecordingView : public ViewSink {
 public:
  void invalidate(const framework::PixelRect&, bool) override {
    invalidations.fetch_add(1, std::memory_order_relaxed);
  }
  void postCalculationDone() override { calculationsDone.fetch_add(1); }
  void updateNow() override {}

  std::atomic<int> invalidations{0};
  std::atomic<int> calculationsDone{0};  // messages 0x501
};

struct PoolTestDocument {
  // A width x height grid of the default frame zoomed by `zoom`, limit `limit`.
  PoolTestDocument(int width, int height, int limit, double zoom = 0.0)
      : location(fixedtest::MakeLocation(width, height)) {
    if (zoom != 0.0) location->ChangeZoomCount(zoom, false);
    calculator.info->Bind(nullptr, 0, nullptr);
    holder.Create(limit);
    holder.Current()->Resize(width, height);
    Restart();
    bitmap.Create(width, height, 1);
    work.gridHolder = &holder;
    work.calculator = &calculator;
    work.location = location.get();
    work.view = &view;
    work.displayBitmap = &bitmap;
  }

  // How many workers calculate it, as the document tells its grids.
  void SetWorkerCount(int workers) {
    holder.ShortGrid()->SetWorkerCount(workers);
    holder.IntGrid()->SetWorkerCount(workers);
  }

  // Clears the cells and starts the passes again.
  void Restart() {
    holder.Current()->ResetCells();
    holder.Current()->SetSymmetry(0, -1, -1, nullptr);
  }

  bool Complete() const { return holder.Current()->IsComplete(); }

  // Every cell equals the direct count (guessing off).
  ::testing::AssertionResult EqualsDirectCounts() const {
    const bool wide = holder.Current()->IsInt();
    const int cap = wide ? holder.IntGrid()->Cap() : holder.ShortGrid()->Cap();
    for (int y = 0; y < location->gridHeight; ++y) {
      for (int x = 0; x < location->gridWidth; ++x) {
        const int count = calculator.CalcCell(*location, x, y, location->precisionBits, cap);
        const int stored = count == cap ? ~cap : count;
        const int cell =
            wide ? holder.IntGrid()->RawCell(x, y) : int(holder.ShortGrid()->RawCell(x, y));
        if (cell != (wide ? stored << 1 : int(short(stored << 1)))) {
          return ::testing::AssertionFailure() << "cell " << x << "," << y;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // With guessing: every cell not guessed equals the direct count, and every
  // guess left standing off the picture's edges lies in a neighbourhood that
  // is uniform once inside values and counts at the cap are taken as one.
  ::testing::AssertionResult GuessesHold() const {
    const bool wide = holder.Current()->IsInt();
    const int cap = wide ? holder.IntGrid()->Cap() : holder.ShortGrid()->Cap();
    const int width = location->gridWidth, height = location->gridHeight;
    auto cell = [&](int x, int y) {
      return wide ? holder.IntGrid()->RawCell(x, y) : int(holder.ShortGrid()->RawCell(x, y));
    };
    auto fold = [cap](int value) { return value >= cap || value < ~cap ? ~cap : value; };
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int c = cell(x, y);
        if (!(c & 1)) {
          const int count = calculator.CalcCell(*location, x, y, location->precisionBits, cap);
          if (c >> 1 != (count == cap ? ~cap : count)) {
            return ::testing::AssertionFailure() << "calculated cell " << x << "," << y;
          }
          continue;
        }
        if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
          return ::testing::AssertionFailure() << "guessed edge cell " << x << "," << y;
        }
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            if (fold(cell(x + dx, y + dy) >> 1) != fold(c >> 1)) {
              return ::testing::AssertionFailure()
                     << "guessed cell " << x << "," << y << " on a boundary";
            }
          }
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The bitmap shows every cell as a whole repaint of the finished grid does.
  ::testing::AssertionResult BitmapShowsEveryCell() {
    framework::Bitmap fresh;
    fresh.Create(bitmap.width, bitmap.height, bitmap.bytesPerPixel);
    holder.Current()->PaintRect(GridRect{0, 0, location->gridWidth, location->gridHeight}, 1,
                                &fresh, nullptr, true);
    const size_t bytes = size_t(bitmap.width) * size_t(bitmap.bytesPerPixel);
    for (int y = 0; y < bitmap.height; ++y) {
      if (std::memcmp(bitmap.GetRow(y), fresh.GetRow(y), bytes) != 0) {
        return ::testing::AssertionFailure() << "bitmap row " << y;
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<FractalLocation> location;
  Calculator calculator;
  IterDataHolder holder;
  framework::Bitmap bitmap;
  RecordingView view;
  HomeWork work;
};

}  // namespace pooltest

}  // namespace engine

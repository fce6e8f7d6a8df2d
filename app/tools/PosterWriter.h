// Posters: the document's picture rendered at any size and written row by row
// to a BMP file, so that it never needs the whole image in memory. Rows are
// calculated by a pool of threads of the poster's own and written in order by
// the calling thread, which keeps its window alive through a progress call;
// the bytes do not depend on how many threads worked.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ColourMapParams.h"

namespace engine {
class Calculator;
class FractalLocation;
}  // namespace engine

namespace framework {
class BitmapSaver;
}

namespace app::tools {

// What a poster is drawn from: the document's formula, location, grid and
// colouring at the moment the poster starts. Nothing of it is written; the
// location and the cells are copies, as the document goes on calculating
// (and handling events) while the poster is written.
struct PosterSource {
  const engine::Calculator* calculator = nullptr;
  std::shared_ptr<const engine::FractalLocation> location;
  // The grid's values, row after row, where its cells were calculated in
  // full, else -1; they stand in for points when the poster has the grid's
  // size. Null calculates every point.
  std::shared_ptr<const std::vector<int>> cells;
  int gridWidth = 0;
  int gridHeight = 0;
  int limit = 0;  // the grid's effective iteration limit
  // The grid's palette index by value (-20001..20000 at [value + 20001]),
  // or empty when the grid maps through `mapping` alone.
  std::vector<uint8_t> byteTable;
  engine::ColourMapParams mapping;
  std::array<engine::Colour, 256> palette{};  // the display bitmap's colours
};

struct PosterSettings {
  int width = 0;
  int height = 0;
  bool antialias = false;   // 24-bit, edges supersampled 3 x 3
  bool compressed = false;  // run-length coded (8-bit posters only)
};

// The enlargement in doublings, rounded up once its fraction exceeds 0.1;
// added to the location's precision for every calculated point.
int PosterExtraBits(int posterWidth, int posterHeight, int gridWidth, int gridHeight);

// Whether a grid value must be calculated afresh: neither a count 0..limit nor
// the inside marker of this limit (a cell not calculated, or inside up to an
// older, smaller limit).
inline bool PosterNeedsRecalculation(int value, int limit) {
  return uint32_t(value) > ~uint32_t(limit);
}

// The rows of counts (BMP order: row 0 at the bottom) one written row is made
// from. Antialiased rows compare each pixel with its neighbours, the first
// and last rows standing in for their missing outer neighbour.
struct PosterRowInputs {
  int previous;
  int current;
  int next;
};
PosterRowInputs PosterRowInputsOf(int row, int height, bool antialias);

// The palette index of a value under the source's colouring.
int PosterColourIndex(const PosterSource& source, int value);

class PosterWriter {
 public:
  enum class Result { kComplete, kStopped, kNoMemory, kWriteError };

  // threads: how many calculate rows; 0 takes every core.
  PosterWriter(const PosterSource& source, const PosterSettings& settings, int threads = 0);

  // Sends every pixel to the saver, which has begun a picture of the
  // poster's size and depth. progress(row) runs on the calling thread before
  // each row (BMP order, counted from 0) and every 0.1 s while that row is
  // awaited; false stops the poster at once.
  Result Write(framework::BitmapSaver& saver, const std::function<bool(int row)>& progress);

  // Points calculated through the formula so far (not counting cells the
  // grid gave).
  uint64_t PointsCalculated() const { return points_.load(std::memory_order_relaxed); }
  // Grid position of a poster pixel's column and row from the top.
  double GridX(double column) const { return column * ratioX_; }
  double GridY(double rowFromTop) const { return rowFromTop * ratioY_; }
  int ExtraBits() const { return extraBits_; }

 private:
  class Run;
  // The count of poster pixel (column, row from the top): the grid's cell
  // when it serves, else calculated.
  int Count(int column, int rowFromTop, uint64_t* points) const;
  int CalcAt(double x, double y, uint64_t* points) const;
  // Fills one row of counts (BMP order).
  bool CountRow(int row, int* counts, const std::atomic<bool>& stop) const;
  // Makes one written row from its input rows of counts: palette indexes, or
  // blue, green, red triples when antialiased.
  bool ColourRow(int row, const int* previous, const int* current, const int* next, uint8_t* out,
                 const std::atomic<bool>& stop) const;

  PosterSource source_;
  PosterSettings settings_;
  int threads_;
  double ratioX_;
  double ratioY_;
  int extraBits_;
  int precisionBits_;
  bool reuseGrid_;
  mutable std::atomic<uint64_t> points_{0};  // counted by the workers
};

}  // namespace app::tools

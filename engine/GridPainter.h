// Paints the cells of an iteration grid into a display bitmap (8-bit palette
// indexes or 32-bit colours): block by block while the workers calculate,
// whole grids after a change of colours or limit, averaged for antialiased
// grids, mirrored for symmetric formulas, and in the Edges mode that shows
// only the boundaries.
//
// A painter is a short-lived view of one grid, made for each call by the
// grid that owns the cells and the colour state.
//
// Threads: several workers paint one bitmap at once, each its own block and
// that block's mirror images, under a shared hold of the tables' paintLock.
// Cells are read and pixels written as relaxed atomics, because the blocks of
// a point-symmetric grid can overlap in what they write (the same values).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/ColourTables.h"
#include "engine/IterDataInterface.h"
#include "engine/ViewSink.h"
#include "framework/Bitmap.h"

namespace engine {

// Which pass levels have painted since the passes last restarted, so that a
// grid can tell whether a coarse block was painted over finer cells shown
// before it (blocks of several levels run at once on several workers): only
// then does the finished picture need painting whole again. Any thread.
class PaintOrder {
 public:
  // Only while nobody paints.
  void Reset() {
    levels_.store(0, std::memory_order_relaxed);
    coarseOverFine_.store(false, std::memory_order_relaxed);
  }
  // Before painting at `step`.
  void Begin(int step);
  // After painting at `step`.
  void End(int step);
  bool CoarseOverFine() const { return coarseOverFine_.load(std::memory_order_acquire); }

 private:
  std::atomic<uint32_t> levels_{0};  // bit L: a paint at step 2^L began
  std::atomic<bool> coarseOverFine_{false};
};

// What a painter needs to know of its grid. Rectangles are in cells, right
// and bottom exclusive.
template <class T>
struct PaintSource {
  T* cells = nullptr;  // width x height, row after row
  int width = 0;
  int height = 0;
  uint32_t threshold = 0;  // a value is calculated when, unsigned, at most this
  int antialias = 1;
  int requestedMaximum = 0;
  int symmetryType = 0;
  int bitmapSymmetryRow = -1;  // scaled to the bitmap, -1 for none
  int bitmapSymmetryColumn = -1;
  int workerCount = 1;          // calculation workers; more than one repaints on demand
  bool edges = false;           // flat areas show as the edge fill
  PaintOrder* order = nullptr;  // told of every block painted
  // Whether a coarser block still out may later paint over this one. Not
  // with guessing, where a finer block begins only once the coarser blocks
  // around it are painted; only paints that can be covered count as begun.
  bool coverable = true;
};

template <class T>
class GridPainter {
 public:
  GridPainter(const PaintSource<T>& source, ColourTables& tables) : s_(source), tables_(tables) {}

  // Paints rectangle r of the grid at step `step`; `done` says the block is
  // complete. Invalidates what it painted through `sink` when given.
  void PaintRect(const GridRect& r, int step, framework::AbstractBitmap* bitmap, ViewSink* sink,
                 bool done);
  // The whole grid, when the flags and the symmetry call for it, or the
  // Edges picture.
  void PaintAll(framework::AbstractBitmap* bitmap, bool force);
  // Repaints in or out of Edges mode with a dissolve over about 15 frames.
  void PaintEdges(framework::AbstractBitmap* bitmap, ViewSink* sink, bool on);

  // Copies a painted rectangle of the bitmap to its symmetry images.
  void MirrorBitmapRect(const framework::PixelRect& r, framework::AbstractBitmap* bitmap);
  void MirrorBitmapRows(const framework::PixelRect& r, framework::AbstractBitmap* bitmap);
  void PaintEdgeBorder(framework::AbstractBitmap* bitmap, bool on);

 private:
  T Cell(int x, int y) const;
  int Value(int x, int y) const { return int(Cell(x, y)) >> 1; }
  bool Calculated(int value) const { return uint32_t(value) <= s_.threshold; }
  bool FlatOrGuessed(int x, int y) const;
  void PaintGridSized(const GridRect& r, int step, framework::AbstractBitmap* bitmap, bool done,
                      const Colour* palette);
  void PaintAntialiased(const GridRect& r, framework::AbstractBitmap* bitmap,
                        const Colour* palette);
  void PaintScaled(const GridRect& r, int step, framework::AbstractBitmap* bitmap,
                   const Colour* palette);
  void PaintEdgeRow(framework::AbstractBitmap* bitmap, int row, int neighbourRow, bool on);
  void PaintEdgeColumn(framework::AbstractBitmap* bitmap, bool on, int column, int neighbourColumn);
  void PaintEdgeInner(framework::AbstractBitmap* bitmap);
  void InvalidateWithImages(const framework::PixelRect& p, framework::AbstractBitmap* bitmap,
                            ViewSink* sink) const;

  PaintSource<T> s_;
  ColourTables& tables_;
};

extern template class GridPainter<short>;
extern template class GridPainter<int>;

}  // namespace engine

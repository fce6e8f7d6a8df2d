/*
 * Stores one count per grid cell, doubled, with bit 0 marking a guess and -1 a cell without a
 * value. Resize allocates the cells and builds the block table; zooms and scrolls then move cells
 * in place, adjust the pass offsets to match and restart the passes. Finished blocks and single
 * cells are copied to their mirror images. In the single-cell phase workers call NextSingleCell,
 * which scans bands for guessed cells with differing neighbours and then hands those cells out;
 * each finished cell can put its neighbours back in the queue.
 */
#include "engine/IterDataImp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "engine/IterDataHolder.h"
#include "engine/NeighbourhoodScan.h"
#include "platform/Assert.h"

namespace engine {
namespace {

// All bits are set, bit 0 included, so tests for a guessed cell also catch an uncalculated one.
constexpr int kNotCalculated = -1;

// Visiting orders for the in-place zoom of one axis of n cells about p. A
// zoom by 2 reads each kept cell from nearer the fixed point than where it
// goes, so the axis is visited from both ends inward; a zoom by 0.5 reads
// from farther out, so from the fixed point outward.
std::vector<int> EdgesInward(int p, int n) {
  // p must lie in 0..n-1, which ZoomCells checks; each index then comes exactly once. For p = 2
  // and n = 5 the order is 0, 1, 4, 3, 2.
  std::vector<int> order;
  order.reserve(n);
  for (int i = 0; i < p; ++i) order.push_back(i);
  for (int i = n - 1; i > p; --i) order.push_back(i);
  order.push_back(p);
  return order;
}

std::vector<int> FixedPointOutward(int p, int n) {
  std::vector<int> order;
  order.reserve(n);
  for (int i = p; i < n; ++i) order.push_back(i);
  for (int i = p - 1; i >= 0; --i) order.push_back(i);
  return order;
}

// The cell before the zoom that new cell i of an axis of n cells shows, or -1.
int ZoomSource(int i, int p, int n, bool zoomIn) {
  // With p = 10, new cell 14 shows old cell 12, while 13 falls between two old cells and gets -1.
  // The source lies between i and p, so it needs no range check.
  if (zoomIn) {
    const int d = i - p;
    return d % 2 == 0 ? p + d / 2 : -1;
  }
  // With p = 10, new cell 12 shows old cell 14. Towards the edges the source leaves the axis, and
  // those cells have to be calculated.
  const int source = 2 * i - p;
  return source >= 0 && source < n ? source : -1;
}

}  // namespace

template <class T>
IterDataImp<T>::IterDataImp(int startCount, IterDataHolder* holder)
    : IterDataBase(startCount, holder) {
  LoadProjectSettings();
}

template <class T>
IterDataImp<T>::~IterDataImp() = default;

template <class T>
void IterDataImp<T>::FillAll(T cell) {
  if (!cells_) return;
  std::fill_n(cells_.get(), static_cast<size_t>(width_) * static_cast<size_t>(height_), cell);
}

template <class T>
bool IterDataImp<T>::Resize(int clientWidth, int clientHeight) {
  // The size asked for is kept apart from the virtual screen's, so that the
  // grid returns to it when the virtual screen goes off.
  const int askedWidth = std::max(clientWidth, 0);
  const int askedHeight = std::max(clientHeight, 0);
  if (virtualScreen_) {
    clientWidth = virtualWidth_;
    clientHeight = virtualHeight_;
    edges_ = false;
  }
  clientWidth = std::max(clientWidth, 0);
  clientHeight = std::max(clientHeight, 0);
  // A 16-bit grid would truncate counts above its range, so a limit raised
  // while the grid had no size moves it to 32 bits before any cell exists.
  if constexpr (sizeof(T) == 2) {
    if (highWaterCap_ > kMaxShortCap && holder_ && holder_->Current() == this && clientWidth != 0 &&
        clientHeight != 0) {
      FreeBuffers();
      IterDataInterface* other = SwitchImplementation();
      if (other != this) {
        const bool result = other->Resize(clientWidth, clientHeight);
        other->ApplyIterationLimit(true);
        other->BuildBlocks();
        return result;
      }
    }
  }
  requestedWidth_ = askedWidth;
  requestedHeight_ = askedHeight;
  const int64_t newWidth = int64_t{clientWidth} * antialias_;
  const int64_t newHeight = int64_t{clientHeight} * antialias_;
  const bool sameSize = newWidth == width_ && newHeight == height_;
  // A grid that already has this size and a block table keeps its cells, so a repeated Resize
  // loses no results; only a virtual screen restarts its passes.
  if (sameSize && cells_ && states_) {
    if (virtualScreen_) ResetPasses(2);
    return true;
  }
  {
    std::lock_guard lock(blockLock_);
    completedAtLimit_ = -1;
  }
  if (cells_ && sameSize) return true;
  FreeBuffers();
  // The size is compared in 64 bits before it is narrowed to int. A size of 0 passes as well: new
  // T[0] yields a non-null pointer, so an empty grid is kept and does not take the fallback.
  if (newWidth * newHeight <= kMaxGridCells) {
    width_ = static_cast<int>(newWidth);
    height_ = static_cast<int>(newHeight);
    cells_.reset(new (std::nothrow) T[static_cast<size_t>(width_) * height_]);
  }
  if (!cells_) {
    // Reached when the size exceeds kMaxGridCells or the allocation failed. Turning the virtual
    // screen on makes later Resize calls replace the size they are given with this one, and a
    // factor of 1 keeps it from being multiplied.
    width_ = kFallbackWidth;
    height_ = kFallbackHeight;
    cells_.reset(new (std::nothrow) T[kFallbackWidth * kFallbackHeight]);
    // The grid keeps this size from now on.
    virtualWidth_ = kFallbackWidth;
    virtualHeight_ = kFallbackHeight;
    antialias_ = 1;
    virtualScreen_ = true;
  }
  ResetCells();
  states_.reset();
  xPassOffset_ = yPassOffset_ = 0;
  BuildBlocks();
  highWaterCap_ = cap_;
  RebuildColourTables();
  return cells_ && states_;
}

template <class T>
void IterDataImp<T>::ResetCells() {
  FillAll(static_cast<T>(kNotCalculated));
  // No cell holds a count any more, so the high-water cap can fall back to the present cap. This
  // comes before the colour tables are rebuilt because they are sized from both limits.
  highWaterCap_ = cap_;
  {
    std::lock_guard lock(blockLock_);
    completedAtLimit_ = -1;
  }
  RebuildColourTables();
  ResetPasses(0);
}

template <class T>
bool IterDataImp<T>::ZoomCells(int px, int py, double factor) {
  // A fixed point outside the grid cannot be zoomed about in place, so the cells are emptied and
  // false tells the caller that nothing was kept.
  if (!cells_ || px < 0 || py < 0 || px >= width_ || py >= height_) {
    ResetCells();
    return false;
  }
  const bool zoomIn = factor == 2.0;
  const std::vector<int> rows = zoomIn ? EdgesInward(py, height_) : FixedPointOutward(py, height_);
  const std::vector<int> columns = zoomIn ? EdgesInward(px, width_) : FixedPointOutward(px, width_);
  std::vector<int> sourceColumn(width_);
  for (int x = 0; x < width_; ++x) sourceColumn[x] = ZoomSource(x, px, width_, zoomIn);
  T* cells = cells_.get();
  for (int y : rows) {
    T* to = cells + Index(0, y);
    // The source row still holds its old cells because of the order of rows. At y = py source and
    // target are the same row, and there the order of columns gives the same protection.
    const int sy = ZoomSource(y, py, height_, zoomIn);
    if (sy < 0) {
      std::fill_n(to, width_, static_cast<T>(kNotCalculated));
      continue;
    }
    const T* from = cells + Index(0, sy);
    for (int x : columns) {
      const int sx = sourceColumn[x];
      to[x] = sx < 0 ? static_cast<T>(kNotCalculated) : from[sx];
    }
  }
  return true;
}

template <class T>
void IterDataImp<T>::ZoomReuse(int sx, int sy, int dx, int dy, double factor) {
  // Kind 1 is for zooms in by up to 4, kind 0 for the rest. The paths that end up with no reusable
  // cells override this through ResetCells, which resets with kind 0.
  ResetPasses(factor > 1.0 && factor <= 4.0 ? 1 : 0);
  if (virtualScreen_) {
    ResetCells();
    return;
  }
  int px = 0;
  int py = 0;
  if (factor == 2.0) {
    // The fixed point follows from old cell s landing on d = p + 2(s - p). For s = 30 and d = 40,
    // p is 20, and indeed 20 + 2 * 10 = 40.
    px = 2 * sx - dx;
    py = 2 * sy - dy;
    // The pass lattice is zoomed with the cells: offset 3 with p = 20 becomes -14, masked to 18.
    // Cells 16 apart before are then 32 apart on the new lattice, so a coarse pass meets cells
    // already calculated.
    xPassOffset_ = (2 * xPassOffset_ - px) & 31;
    yPassOffset_ = (2 * yPassOffset_ - py) & 31;
  } else if (factor == 0.5) {
    // Here d = p + (s - p) / 2, so s = 40 and d = 30 again give p = 20.
    px = 2 * dx - sx;
    py = 2 * dy - sy;
    xPassOffset_ = yPassOffset_ = 0;
  } else {
    ResetCells();
    return;
  }
  BuildBlocks();
  if (!ZoomCells(px, py, factor)) ResetPasses(0);
}

template <class T>
void IterDataImp<T>::ShiftRow(int from, int to, int fromStart, int toStart, int count) {
  T* row = cells_.get() + Index(0, to);
  // The move comes before the fills and must allow overlap, since in a purely horizontal scroll
  // both rows are the same. With width 10 and dx = 3, cells 0..6 go to 3..9 and then 0..2 are
  // emptied; filling first would destroy cells still to be moved.
  std::memmove(row + toStart, cells_.get() + Index(fromStart, from), sizeof(T) * count);
  std::fill(row, row + toStart, static_cast<T>(kNotCalculated));
  std::fill(row + toStart + count, row + width_, static_cast<T>(kNotCalculated));
}

template <class T>
void IterDataImp<T>::Scroll(int dx, int dy, int) {
  if (cells_) {
    if (std::abs(dx) < width_ && std::abs(dy) < height_) {
      const int fromStart = dx > 0 ? 0 : -dx;
      const int toStart = dx > 0 ? dx : 0;
      const int count = width_ - std::abs(dx);
      auto moveRow = [&](int y) {
        const int from = y - dy;
        if (from < 0 || from >= height_) {
          std::fill_n(cells_.get() + Index(0, y), width_, static_cast<T>(kNotCalculated));
        } else {
          ShiftRow(from, y, fromStart, toStart, count);
        }
      };
      // Row y reads row y - dy. Moving down, the source lies above, so rows are written from the
      // bottom up; otherwise from the top down. The opposite order would read rows already
      // overwritten.
      if (dy > 0) {
        for (int y = height_ - 1; y >= 0; --y) moveRow(y);
      } else {
        for (int y = 0; y < height_; ++y) moveRow(y);
      }
    } else {
      FillAll(static_cast<T>(kNotCalculated));
    }
  }
  // The offsets move with the picture, so cells on the coarse lattice stay on it after the scroll.
  xPassOffset_ += dx;
  yPassOffset_ += dy;
  scrollDistance_ += std::abs(dx) + std::abs(dy);
  BuildBlocks();
  // Distances add up over calls, so many small scrolls can count as a large one. For 800 x 600 the
  // threshold is 350: a sum of 351 asks for kind 1, 350 still for kind 2.
  ResetPasses(scrollDistance_ > (width_ + height_) / 4 ? 1 : 2);
}

template <class T>
bool IterDataImp<T>::HasFirstCell() const {
  // Only cell (0, 0) is looked at. The size test comes first because IsCellComputed asserts that
  // the cell is inside the grid.
  return states_ && cells_ && width_ > 0 && height_ > 0 && IsCellComputed(0, 0);
}

template <class T>
bool IterDataImp<T>::IsCellComputed(int x, int y) const {
  KELVANE_ASSERT(cells_ && Inside(x, y));
  return IsKnownValue(Value(x, y));
}

template <class T>
bool IterDataImp<T>::NextCellNeedingWork(int* x, int row, int end, int step) const {
  KELVANE_ASSERT(step >= 1);
  // The search advances by step from the given column, so it stays on the lattice of the pass. *x
  // changes only on success, and end must not exceed the width.
  for (int column = *x; column < end; column += step) {
    if (!IsCellComputed(column, row)) {
      *x = column;
      return true;
    }
  }
  return false;
}

template <class T>
void IterDataImp<T>::SetCell(int x, int y, int count) {
  KELVANE_ASSERT(cells_ && Inside(x, y));
  // The shift is done unsigned because counts may be negative. Bit 0 ends up clear, marking the
  // cell as calculated: 5 is stored as 10. A count of 16000 becomes 32000, which still fits 16
  // bits. Mirror images are not written here.
  Store(Index(x, y), static_cast<T>(static_cast<uint32_t>(count) << 1));
}

template <class T>
void IterDataImp<T>::ClearGuessed() {
  if (cells_) {
    T* cells = cells_.get();
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    for (size_t i = 0; i < n; ++i) {
      // Uncalculated cells match too and simply get the same value again.
      if (cells[i] & 1) cells[i] = static_cast<T>(kNotCalculated);
    }
  }
  ResetPasses(1);
}

template <class T>
int IterDataImp<T>::CellValue(int x, int y) const {
  if (!states_ || !cells_ || !Inside(x, y)) return kNotCalculated;
  int v = Value(x, y);
  // A cell without a value borrows that of the block containing it, trying the current level first
  // and then coarser ones up to step 32.
  for (int level = std::max(CurrentPassLevel(), 0); v == kNotCalculated && level < kPassLevels;
       ++level) {
    const int mask = (1 << level) - 1;
    // Rounds down to the lattice: x = 45 with offset 3 at level 4 gives 42 & 15 = 10, hence 35,
    // the corner of its 16-wide block. Near the left or top edge the corner can be negative, and
    // that level is skipped.
    const int cx = x - ((x - xPassOffset_) & mask);
    const int cy = y - ((y - yPassOffset_) & mask);
    if (cx >= 0 && cy >= 0) v = Value(cx, cy);
  }
  // Counts at or above the limit come back as -limit, which PaletteIndexAt turns into no index. If
  // no level had a value, the result is still -1.
  return v < effectiveLimit_ ? v : -effectiveLimit_;
}

// Mirroring.

template <class T>
void IterDataImp<T>::MirrorCellRows(const GridRect& rect, int step) {
  const int r = symmetryRow_;
  int source = rect.top;
  int image = 2 * r - source;
  if (image >= height_) {
    image = height_ - 1;
    source = 2 * r - height_ + 1;
  }
  const int left = std::max(rect.left, 0);
  const int right = std::min(rect.right, width_);
  for (; source < rect.bottom && image >= 0; source += step, image -= step) {
    // The axis row is its own image, and rows outside the grid have nothing to copy.
    if (source < 0 || source >= height_ || image == source) continue;
    // The stored cell is copied unshifted, so the guess bit goes along and a guessed cell has a
    // guessed image.
    for (int x = left; x < right; ++x) Store(Index(x, image), Load(Index(x, source)));
  }
}

template <class T>
void IterDataImp<T>::MirrorBlockCells(const GridRect& rect, int step) {
  KELVANE_ASSERT(step >= 1);
  if (!cells_) return;
  const int type = symmetryType_;
  const int r = symmetryRow_;
  const int c = symmetryColumn_;
  if (r >= 0 && (type == 1 || type == 3)) MirrorCellRows(rect, step);
  // Every case below mirrors across the column, so without one only the row images are possible.
  if (c < 0) return;
  // The image of a half-open range is reversed and half-open again: for c = 50, columns 60..69 map
  // to 40..31, giving start 31 and end 41.
  int imageStart = 2 * c - rect.right + 1;
  int imageEnd = 2 * c - rect.left + 1;
  int sourceStart = rect.left;
  int sourceEnd = rect.right;
  if (imageStart < 0) {
    imageStart = 0;
    sourceEnd = std::min(sourceEnd, 2 * c + 1);
  }
  if (imageEnd > width_) {
    // The excess is rounded up to whole steps so that the source stays on the lattice. With width
    // 80, c = 50, left 10 and step 8, the end 91 is 11 too far; 16 is cut, the source starts at 26
    // and its image is 74.
    const int excess = (imageEnd - width_ + step - 1) / step * step;
    imageEnd -= excess;
    sourceStart += excess;
  }
  const bool columns = imageStart < imageEnd;
  if ((type == 2 || type == 3) && columns) {
    for (int y = rect.top; y < rect.bottom; y += step) {
      for (int x = sourceStart; x < sourceEnd; x += step) {
        const int to = 2 * c - x;
        if (to >= 0 && to < width_) Store(Index(to, y), Load(Index(x, y)));
      }
    }
    // The column images must be written before this, because mirroring them across the row is what
    // produces the diagonal image.
    if (type == 3 && r >= 0) {
      MirrorCellRows(GridRect{imageStart, rect.top, imageEnd, rect.bottom}, step);
    }
  }
  if (type == 4 && r >= 0) {
    int top = rect.top;
    const int bottom = std::min(rect.bottom, 2 * r + 1);
    // Rows whose image would fall below the grid are skipped in whole steps, as with the columns
    // above.
    if (2 * r - top >= height_) top += (2 * r - top - height_ + 1 + step - 1) / step * step;
    if (columns && top < bottom) {
      for (int y = top; y < bottom; y += step) {
        const int toY = 2 * r - y;
        if (toY < 0 || toY >= height_) continue;
        for (int x = sourceStart; x < sourceEnd; x += step) {
          const int toX = 2 * c - x;
          if (toX >= 0 && toX < width_) Store(Index(toX, toY), Load(Index(x, y)));
        }
      }
    }
  }
}

// The single-cell phase.

template <class T>
GridRect IterDataImp<T>::SingleCellArea() const {
  // A full 100 x 80 grid gives columns 1..98 and rows 1..78, so border cells are never queued.
  // With fewer than three columns or rows the area is empty.
  return GridRect{std::max(calculatedArea_.left, 1), std::max(calculatedArea_.top, 1),
                  std::min(calculatedArea_.right, width_ - 1),
                  std::min(calculatedArea_.bottom, height_ - 1)};
}

template <class T>
bool IterDataImp<T>::NeedsSingleCell(int x, int y) const {
  // Expects a cell at least one away from every edge. A clear bit 0 means a calculated value,
  // which is never redone.
  if (!(Load(Index(x, y)) & 1)) return false;
  int values[9];
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) values[n++] = Value(x + dx, y + dy);
  }
  if (std::all_of(values, values + 9, [&](int v) { return v == values[0]; })) return false;
  // Values at or above the cap, or below ~cap, are made equal, since their differences do not
  // matter here. With cap 100, neighbours of 100 and 150 both become -101 and need no work, while
  // 99 beside 150 does.
  const int inside = ~cap_;
  for (int& v : values) {
    if (v >= cap_ || v < inside) v = inside;
  }
  return !std::all_of(values, values + 9, [&](int v) { return v == values[0]; });
}

template <class T>
void IterDataImp<T>::ScanSingleCellBand(const GridRect& area, int band, int bands) {
  thread_local std::vector<int> found;
  thread_local std::vector<uint8_t> mixed;
  found.clear();
  const int rows = area.bottom - area.top;
  // Each band ends where the next begins, so no row is missed or scanned twice: 10 rows in 4 bands
  // split at 0, 2, 5, 7 and 10. The product is taken in 64 bits.
  const int top = area.top + int(int64_t(band) * rows / bands);
  const int bottom = area.top + int(int64_t(band + 1) * rows / bands);
  const int n = area.right - area.left;
  mixed.resize(size_t(n));
  uint8_t* const mixedRow = mixed.data();
  for (int y = top; y < bottom; ++y) {
    // Nobody writes cells while bands are scanned (the queue hands out no
    // cell before the last band is done), so they are read plainly, which
    // lets the compiler run the first test on many cells at once: a guessed
    // cell whose nine values are equal needs nothing. The area leaves one
    // cell of room on every side.
    const T* mid = cells_.get() + Index(area.left, y);
    // This is only a cheap first filter; NeedsSingleCell then drops calculated cells and those
    // whose values differ only beyond the cap.
    MarkMixedNeighbourhoods(mid - width_, mid, mid + width_, n, mixedRow);
    for (int i = 0; i < n; ++i) {
      if (mixedRow[i] && NeedsSingleCell(area.left + i, y)) {
        found.push_back(int(Index(area.left + i, y)));
      }
    }
  }
  // A band is reported even when nothing was found, because the queue holds its cells back until
  // the last band is done.
  if (singleCells_.BandScanned(found.data(), found.size())) workSignal_.Notify();
}

template <class T>
SingleCellResult IterDataImp<T>::NextSingleCell(int* x, int* y) {
  if (!guessing_) return SingleCellResult::kFinished;
  // The last entry of the block table stands for the whole single-cell phase and is marked done
  // when the queue has run dry.
  const int last = entryCount_ - 1;
  // The block table is rebuilt only while no worker holds the grid.
  if (!states_ || last < 0 || IsComplete()) return SingleCellResult::kFinished;
  const GridRect area = SingleCellArea();
  const int rows = area.bottom - area.top;
  const bool empty = !cells_ || rows <= 0 || area.left >= area.right;
  // No more bands than rows, so none is empty; an empty area has no bands at all.
  const int bands = empty ? 0 : std::min(rows, kSingleCellBands);
  // Candidates lie in the area's rows, which the queue cuts into shards.
  const int firstCell = empty ? 0 : int(Index(0, area.top));
  const int endCell = empty ? 0 : int(Index(0, area.bottom));
  for (;;) {
    const SingleCellQueue::Item item = singleCells_.Next(bands, firstCell, endCell);
    switch (item.kind) {
      case SingleCellQueue::Kind::kCell:
        // A neighbour finished since it was queued may have settled it.
        if (NeedsSingleCell(item.value % width_, item.value / width_)) {
          *x = item.value % width_;
          *y = item.value / width_;
          // The worker now owes a call of SingleCellDone or SingleCellDoneAndNext for this cell.
          return SingleCellResult::kCell;
        }
        // A settled cell must still be reported to the queue; the loop then asks for another item.
        if (singleCells_.Drop(item.value)) workSignal_.Notify();
        break;
      case SingleCellQueue::Kind::kBand:
        ScanSingleCellBand(area, item.value, bands);
        break;
      case SingleCellQueue::Kind::kWait:
        return SingleCellResult::kWait;
      case SingleCellQueue::Kind::kFinished: {
        {
          std::lock_guard lock(blockLock_);
          MarkEntryDoneLocked(last);
        }
        workSignal_.Notify();
        return SingleCellResult::kFinished;
      }
    }
  }
}

template <class T>
void IterDataImp<T>::SingleCellDone(int x, int y) {
  FinishSingleCell(x, y, nullptr);
}

template <class T>
bool IterDataImp<T>::SingleCellDoneAndNext(int x, int y, int* nextX, int* nextY) {
  int next = -1;
  FinishSingleCell(x, y, &next);
  // False means only that no cell was handed over, not that the phase is finished; the worker goes
  // back to NextSingleCell to find out.
  if (next < 0) return false;
  // Checked again as a cell taken from the queue is: a neighbour finished
  // meanwhile may have settled it.
  if (!NeedsSingleCell(next % width_, next / width_)) {
    if (singleCells_.Drop(next)) workSignal_.Notify();
    return false;
  }
  *nextX = next % width_;
  *nextY = next / width_;
  return true;
}

template <class T>
void IterDataImp<T>::FinishSingleCell(int x, int y, int* next) {
  // The images are written first, because the checks below read the neighbourhoods of the images
  // as well.
  MirrorBlockCells(GridRect{x, y, x + 1, y + 1}, 1);
  // Ordered after every other cell finished before it, so that of two
  // neighbours finished at once the later one looks at both new values.
  cellsSettled_.fetch_add(1, std::memory_order_acq_rel);
  // The new value, here and in its images, can unsettle the cells around.
  const GridRect area = SingleCellArea();
  // Room for the cell and up to three images, each with its nine cells.
  int found[4 * 9];
  size_t count = 0;
  auto around = [&](int cx, int cy) {
    for (int ny = cy - 1; ny <= cy + 1; ++ny) {
      for (int nx = cx - 1; nx <= cx + 1; ++nx) {
        if (nx < area.left || ny < area.top || nx >= area.right || ny >= area.bottom) continue;
        const int index = int(Index(nx, ny));
        // Near an axis the neighbourhoods overlap, and a cell on the symmetry row is its own
        // image, so without this test the same index would be reported twice.
        if (std::find(found, found + count, index) != found + count) continue;
        if (NeedsSingleCell(nx, ny)) found[count++] = index;
      }
    }
  };
  around(x, y);
  const int r = symmetryRow_;
  const int c = symmetryColumn_;
  const int type = symmetryType_;
  if (r >= 0 && (type == 1 || type == 3)) around(x, 2 * r - y);
  if (c >= 0 && (type == 2 || type == 3)) around(2 * c - x, y);
  if (r >= 0 && c >= 0 && (type == 3 || type == 4)) around(2 * c - x, 2 * r - y);
  // Finishing the cell and queueing its neighbours is one call, so the queue learns of the new
  // work together with the completion.
  if (singleCells_.CellDone(int(Index(x, y)), found, count, next)) workSignal_.Notify();
}

}  // namespace engine

#include "engine/IterDataImpChunk.tpp"
#include "engine/IterDataImpGuess.tpp"
#include "engine/IterDataImpPaint.tpp"
#include "engine/IterDataImpStatistics.tpp"

namespace engine {

// The two cell widths; nothing else instantiates the grid.
template class IterDataImp<short>;
// An explicit instantiation covers only members defined before it, so the .tpp files have to be
// included above.
template class IterDataImp<int>;

}  // namespace engine

/*
 * Turns iteration cells into bitmap pixels by way of the shared colour tables. PaintRect is the
 * path for finished or partly finished blocks: it clips the rectangle, refreshes the tables if the
 * palette changed, hands over to one of three painting routines and then mirrors and invalidates
 * the result. PaintAll and PaintEdges cover the whole grid, and the latter spreads its work over
 * several screen updates. Table lookups happen under a shared hold of paintLock, which the private
 * helpers expect their caller to have taken already. PaintOrder records pass levels around the
 * pixel writes, so Begin must come before them and End after.
 */
#include "engine/GridPainter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "framework/IdentityPalette.h"
#include "framework/VerticalBlank.h"

namespace engine {

using framework::AbstractBitmap;
using framework::PixelRect;

namespace {

// Relaxed order rules out torn values but orders nothing between threads; what ordering painting
// needs comes from PaintOrder and the lock.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Pixels are 1 byte (an index) or 4 bytes (a colour); both are written and
// read as relaxed atomics.
void StorePixel(uint8_t* p, int bytesPerPixel, Colour value) {
  if (bytesPerPixel == 1) {
    std::atomic_ref<uint8_t>(*p).store(uint8_t(value), kRelaxed);
  } else {
    // atomic_ref needs a suitably aligned object, so 32-bit rows must start on an address aligned
    // for uint32_t.
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p)).store(value, kRelaxed);
  }
}

Colour LoadPixel(uint8_t* p, int bytesPerPixel) {
  if (bytesPerPixel == 1) return std::atomic_ref<uint8_t>(*p).load(kRelaxed);
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p)).load(kRelaxed);
}

// Copies count pixels between rows (never overlapping spans of one row).
void CopyPixels(uint8_t* to, uint8_t* from, int count, int bytesPerPixel) {
  for (int i = 0; i < count; ++i) {
    StorePixel(to + i * bytesPerPixel, bytesPerPixel,
               LoadPixel(from + i * bytesPerPixel, bytesPerPixel));
  }
}

void FillPixels(uint8_t* to, int count, int bytesPerPixel, Colour value) {
  for (int i = 0; i < count; ++i) StorePixel(to + i * bytesPerPixel, bytesPerPixel, value);
}

// Multiplies in 64 bits because coordinate times size can exceed an int, and truncates. Adjoining
// blocks scale their common edge to the same result, so they neither overlap nor leave a gap. From
// 640 cells to 320 pixels, 7 gives 3.
int ScaleCoordinate(int v, int to, int from) {
  return int(int64_t(v) * to / from);
}

template <class Rect>
bool Empty(const Rect& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

// A rectangle wholly outside comes back with its edges crossed rather than as zeros, so callers
// test the result with Empty before using it.
template <class Rect>
Rect ClipTo(Rect r, int width, int height) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, width);
  r.bottom = std::min(r.bottom, height);
  return r;
}

// The bitmap's colour table as colour words.
void ReadPalette(AbstractBitmap* bitmap, Colour palette[256]) {
  if (bitmap->paletteMode) {
    // Asking such a bitmap for its table rewrites the table from the identity
    // palette, and painters hold the paint lock only shared: each takes its
    // own copy of the identity palette instead.
    framework::ColourTableEntry table[256];
    framework::GetIdentityColourTable(table);
    std::memcpy(palette, table, sizeof(Colour) * 256);
    return;
  }
  // The entries are copied as raw words, which relies on an entry being as large as a Colour.
  // Without a table every index becomes colour 0.
  const framework::ColourTableEntry* table = bitmap->GetColourTable();
  if (table) {
    std::memcpy(palette, table, sizeof(Colour) * 256);
  } else {
    std::fill(palette, palette + 256, Colour(0));
  }
}

// StorePixel and LoadPixel treat every size other than 1 as 4 bytes, so other formats have to be
// turned away here.
bool UsablePixels(AbstractBitmap* bitmap) {
  return bitmap && bitmap->IsValid() && (bitmap->bytesPerPixel == 1 || bitmap->bytesPerPixel == 4);
}

}  // namespace

// Steps are powers of two, so a step is its own bit in the mask: step 4 sets bit 2.
void PaintOrder::Begin(int step) {
  levels_.fetch_or(uint32_t(step), std::memory_order_acq_rel);
}

void PaintOrder::End(int step) {
  // No level is finer than step 1, so such a paint cannot have covered finer cells.
  if (step <= 1) return;
  // A read-modify-write on both sides: a finer paint whose Begin comes after
  // this reads what this one wrote, and so paints over these pixels after
  // they were written; one whose Begin came before shows here.
  const uint32_t began = levels_.fetch_or(0, std::memory_order_acq_rel);
  // step - 1 masks all finer levels: at step 8 the mask is 7, which picks out steps 4, 2 and 1.
  // The flag then stays set until Reset.
  if (began & uint32_t(step - 1)) coarseOverFine_.store(true, std::memory_order_release);
}

template <class T>
T GridPainter<T>::Cell(int x, int y) const {
  // The index is formed in size_t so that a large grid does not overflow int. There is no bounds
  // check; callers keep x and y inside the grid.
  return std::atomic_ref<T>(s_.cells[size_t(y) * size_t(s_.width) + size_t(x)]).load(kRelaxed);
}

// Decides whether Edges mode fills a cell. A negative cell is not filled, and one with its low bit
// set is filled without looking further; otherwise all eight neighbours must hold the same value,
// their own low bits ignored. It reads a cell beyond x and y on every side, so it may be called
// for inner cells only.
template <class T>
bool GridPainter<T>::FlatOrGuessed(int x, int y) const {
  const T cell = Cell(x, y);
  if (cell < 0) return false;
  if (cell & 1) return true;
  const int v = int(cell) >> 1;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if ((dx || dy) && Value(x + dx, y + dy) != v) return false;
    }
  }
  return true;
}

template <class T>
void GridPainter<T>::PaintRect(const GridRect& rect, int step, AbstractBitmap* bitmap,
                               ViewSink* sink, bool done) {
  // A step below 1 would keep the painting loops from advancing.
  if (!UsablePixels(bitmap) || !s_.cells || step < 1) return;
  const int gw = s_.width, gh = s_.height;
  const int bw = bitmap->width, bh = bitmap->height;
  const GridRect r = ClipTo(rect, gw, gh);
  if (Empty(r)) return;
  const int bpp = bitmap->bytesPerPixel;
  // Announced before the first pixel is written, and only after the early returns, so that a level
  // which paints nothing is not recorded.
  if (s_.order && s_.coverable) s_.order->Begin(step);
  Colour palette[256];
  {
    std::shared_lock lock(tables_.paintLock);
    // For 8-bit bitmaps the palette stays unfilled; the painting routines read it only when a
    // pixel has 4 bytes.
    if (bpp == 4) ReadPalette(bitmap, palette);
    if (bpp == 4 && tables_.ByteTable() && !tables_.ColourTableBuiltFrom(palette)) {
      // A shared hold cannot be turned into an exclusive one, and asking for the second while
      // keeping the first would deadlock. So the hold is dropped, the table is brought up to date
      // alone, and the shared hold is taken again for painting.
      lock.unlock();
      {
        std::unique_lock rebuild(tables_.paintLock);
        tables_.TrueColourTable(palette);
      }
      lock.lock();
    }
    const bool gridSized = bw == gw && bh == gh;
    // Unfinished blocks are painted only on a grid-sized bitmap, and at steps above 1 only with
    // 8-bit pixels. Averaging needs finished cells at step 1; a finished coarser block of an
    // antialiased grid goes to PaintScaled instead.
    if (gridSized && (step == 1 || done || bpp == 1)) {
      PaintGridSized(r, step, bitmap, done, palette);
    } else if (done && bpp == 4 && step == 1 && s_.antialias > 1) {
      PaintAntialiased(r, bitmap, palette);
    } else if (done && !gridSized) {
      PaintScaled(r, step, bitmap, palette);
    }

    // A paint of the whole grid has already covered its own mirror images. It is also not
    // invalidated here, even with a sink, so showing it is left to the caller.
    const bool wholeGrid = r.left == 0 && r.top == 0 && r.right == gw && r.bottom == gh;
    if (!wholeGrid) {
      const PixelRect p{ScaleCoordinate(r.left, bw, gw), ScaleCoordinate(r.top, bh, gh),
                        ScaleCoordinate(r.right, bw, gw), ScaleCoordinate(r.bottom, bh, gh)};
      MirrorBitmapRect(p, bitmap);
    }
    // Comes after the mirror images too, since those are pixels a finer paint may need to cover.
    if (s_.order) s_.order->End(step);
    if (wholeGrid) return;
  }
  // The shared hold has ended by now, so a view that reacts to the invalidation does not meet this
  // painter's lock.
  if (sink) {
    const PixelRect p{ScaleCoordinate(r.left, bw, gw), ScaleCoordinate(r.top, bh, gh),
                      ScaleCoordinate(r.right, bw, gw), ScaleCoordinate(r.bottom, bh, gh)};
    InvalidateWithImages(p, bitmap, sink);
  }
}

template <class T>
void GridPainter<T>::PaintGridSized(const GridRect& r, int step, AbstractBitmap* bitmap, bool done,
                                    const Colour* palette) {
  const int bpp = bitmap->bytesPerPixel;
  if (step == 1) {
    // The hot loop of whole-grid repaints: everything it needs in locals, so
    // that the pixel stores (which may alias anything) force no reloads.
    const uint8_t* table = tables_.ByteTable();
    const uint32_t threshold = s_.threshold;
    // Subtracting the lowest value in unsigned arithmetic lets one comparison test both ends, as a
    // value below the range wraps to a huge number. The value itself is the subscript, negative
    // ones included, so the table pointer must refer to the entry for 0.
    const auto index = [&](int v) {
      // 16-bit values always lie inside the table's range.
      if (table && (sizeof(T) == 2 ||
                    uint32_t(v - ColourTables::kLowestValue) <=
                        uint32_t(ColourTables::kHighestValue - ColourTables::kLowestValue))) {
        return int(table[v]);
      }
      return tables_.IndexOf(v);
    };
    for (int y = r.top; y < r.bottom; ++y) {
      uint8_t* row = bitmap->GetRow(y);
      T* cells = s_.cells + size_t(y) * size_t(s_.width);
      if (bpp == 4 && done) {
        // Cells not calculated keep their pixel. In a finished block they
        // are rare, and a select beats a branch.
        for (int x = r.left; x < r.right; ++x) {
          // The shift drops the low flag bit and keeps the sign: cell 7 gives 3, cell -2 gives -1.
          // Seen as unsigned, -1 is 4294967295 and so lies above a threshold of, say, 1000: not
          // calculated.
          const int v = int(std::atomic_ref<T>(cells[x]).load(kRelaxed)) >> 1;
          uint8_t* pixel = row + 4 * x;
          // Looked up before the threshold test, so index must return a valid palette position for
          // uncalculated values as well.
          const Colour colour = palette[index(v)];
          StorePixel(pixel, 4, uint32_t(v) <= threshold ? colour : LoadPixel(pixel, 4));
        }
      } else if (bpp == 4) {
        // An interrupted block's pixels may meanwhile get mirror images from
        // another worker: those of cells not calculated are left untouched.
        for (int x = r.left; x < r.right; ++x) {
          const int v = int(std::atomic_ref<T>(cells[x]).load(kRelaxed)) >> 1;
          if (uint32_t(v) <= threshold) StorePixel(row + 4 * x, 4, palette[index(v)]);
        }
      } else if (done) {
        // Unlike the 32-bit loops, this one stores an index for every cell, calculated or not.
        for (int x = r.left; x < r.right; ++x) {
          const int v = int(std::atomic_ref<T>(cells[x]).load(kRelaxed)) >> 1;
          StorePixel(row + x, 1, Colour(index(v)));
        }
      } else {
        for (int x = r.left; x < r.right; ++x) {
          const int v = int(std::atomic_ref<T>(cells[x]).load(kRelaxed)) >> 1;
          if (uint32_t(v) <= threshold) StorePixel(row + x, 1, Colour(index(v)));
        }
      }
    }
    return;
  }
  // At coarser steps each square takes the value of its top left cell: with step 4, cells 8 to 11
  // show cell 8. Squares are cut off at the rectangle's right and bottom edges.
  for (int y = r.top; y < r.bottom; y += step) {
    const int yEnd = std::min(y + step, r.bottom);
    uint8_t* row = bitmap->GetRow(y);
    for (int x = r.left; x < r.right; x += step) {
      const int xEnd = std::min(x + step, r.right);
      const int v = Value(x, y);
      const int index = tables_.IndexOf(v);
      // A finished block fills only the first pixel row of each band here; the copy after the loop
      // repeats it downwards.
      if (done) {
        FillPixels(row + x * bpp, xEnd - x, bpp, bpp == 4 ? palette[index] : Colour(index));
      } else if (Calculated(v)) {
        // An interrupted block paints only what it has, square by square.
        for (int yy = y; yy < yEnd; ++yy) FillPixels(bitmap->GetRow(yy) + x, xEnd - x, 1, index);
      }
    }
    if (!done) continue;
    for (int yy = y + 1; yy < yEnd; ++yy) {
      CopyPixels(bitmap->GetRow(yy) + r.left * bpp, row + r.left * bpp, r.right - r.left, bpp);
    }
  }
}

// Averages each square of a x a cells into one 32-bit pixel. The bitmap is expected to be the grid
// divided by a, since px moves on by one for each square.
template <class T>
void GridPainter<T>::PaintAntialiased(const GridRect& r, AbstractBitmap* bitmap,
                                      const Colour* palette) {
  const int a = s_.antialias;
  const int n = a * a, half = n / 2;
  const int gw = s_.width, gh = s_.height;
  const int bw = bitmap->width, bh = bitmap->height;
  // Rounds up to a multiple of a: left 5 with a = 4 starts at 8. Squares not wholly inside the
  // rectangle are left out.
  const int firstX = (r.left + a - 1) / a * a;
  const int firstY = (r.top + a - 1) / a * a;
  for (int gy = firstY; gy + a <= r.bottom; gy += a) {
    const int py = ScaleCoordinate(gy, bh, gh);
    if (py >= bh) break;
    uint8_t* row = bitmap->GetRow(py);
    int px = ScaleCoordinate(firstX, bw, gw);
    for (int gx = firstX; gx + a <= r.right && px < bw; gx += a, ++px) {
      uint32_t blue = 0, green = 0, red = 0, coverage = 0;
      for (int y = gy; y < gy + a; ++y) {
        for (int x = gx; x < gx + a; ++x) {
          const int v = Value(x, y);
          const Colour c = tables_.ColourOf(v, palette);
          blue += c & 0xff;
          green += (c >> 8) & 0xff;
          red += (c >> 16) & 0xff;
          // The top byte holds the share of cells at or above the negated requested maximum. With
          // a = 2 and three such cells it is (765 + 2) / 4 = 191.
          if (v >= -s_.requestedMaximum) coverage += 255;
        }
      }
      // Adding half the cell count rounds to nearest. The result is at most 255, so no channel
      // spills into the next.
      const auto average = [&](uint32_t sum) { return (sum + uint32_t(half)) / uint32_t(n); };
      StorePixel(
          row + 4 * px, 4,
          average(coverage) << 24 | average(red) << 16 | average(green) << 8 | average(blue));
    }
  }
}

template <class T>
void GridPainter<T>::PaintScaled(const GridRect& r, int step, AbstractBitmap* bitmap,
                                 const Colour* palette) {
  const int gw = s_.width, gh = s_.height;
  const int bw = bitmap->width, bh = bitmap->height;
  const int bpp = bitmap->bytesPerPixel;
  for (int y = r.top; y < r.bottom; y += step) {
    const int top = ScaleCoordinate(y, bh, gh);
    const int bottom = std::min(ScaleCoordinate(std::min(y + step, r.bottom), bh, gh), bh);
    if (top >= bottom) continue;
    uint8_t* row = bitmap->GetRow(top);
    int spanLeft = bw, spanRight = 0;
    for (int x = r.left; x < r.right; x += step) {
      const int left = ScaleCoordinate(x, bw, gw);
      const int right = std::min(ScaleCoordinate(std::min(x + step, r.right), bw, gw), bw);
      // When the bitmap is smaller than the grid, a block can shrink to no pixels and is skipped.
      // From 640 cells to 320 pixels at step 1, cell 0 spans 0 to 0 and paints nothing, while cell
      // 1 spans 0 to 1 and sets pixel 0.
      if (left >= right) continue;
      const int v = Value(x, y);
      const Colour colour = bpp == 4 ? tables_.ColourOf(v, palette) : Colour(tables_.IndexOf(v));
      FillPixels(row + left * bpp, right - left, bpp, colour);
      // The span records what was really painted in this row, so that the copies below take no
      // stale pixels along. It starts out crossed, which marks a row without any paint.
      spanLeft = std::min(spanLeft, left);
      spanRight = std::max(spanRight, right);
    }
    if (spanLeft >= spanRight) continue;
    for (int yy = top + 1; yy < bottom; ++yy) {
      CopyPixels(bitmap->GetRow(yy) + spanLeft * bpp, row + spanLeft * bpp, spanRight - spanLeft,
                 bpp);
    }
  }
}

template <class T>
void GridPainter<T>::MirrorBitmapRows(const PixelRect& p, AbstractBitmap* bitmap) {
  const int r = s_.bitmapSymmetryRow;
  const int bpp = bitmap->bytesPerPixel;
  const PixelRect span = ClipTo(p, bitmap->width, bitmap->height);
  if (r < 0 || Empty(span)) return;
  // Row y goes to 2r - y. Starting at 2r - (height - 1) keeps the image above the bitmap's end:
  // with height 200 and r = 120 the first row is 41, whose image is 199. The other condition stops
  // before images turn negative.
  for (int y = std::max(span.top, 2 * r - (bitmap->height - 1)); y < span.bottom && 2 * r - y >= 0;
       ++y) {
    // The symmetry row is its own image.
    if (2 * r - y == y) continue;
    CopyPixels(bitmap->GetRow(2 * r - y) + span.left * bpp, bitmap->GetRow(y) + span.left * bpp,
               span.right - span.left, bpp);
  }
}

// Types 1 and 2 mirror about a row and a column, 3 about both, and 4 turns the rectangle half
// round about the point where they cross. A symmetry line of -1 switches off the copies that
// depend on it.
template <class T>
void GridPainter<T>::MirrorBitmapRect(const PixelRect& rect, AbstractBitmap* bitmap) {
  const int type = s_.symmetryType;
  const int r = s_.bitmapSymmetryRow, c = s_.bitmapSymmetryColumn;
  const int bw = bitmap->width, bh = bitmap->height, bpp = bitmap->bytesPerPixel;
  const PixelRect p = ClipTo(rect, bw, bh);
  if (Empty(p)) return;
  if ((type == 1 || type == 3) && r >= 0) MirrorBitmapRows(p, bitmap);
  if ((type == 2 || type == 3) && c >= 0) {
    // Each row's span reversed about the column (clipped at both edges); for
    // two mirror lines the reversed span also goes to the mirrored row.
    const int left = std::max(p.left, 2 * c - (bw - 1));
    // Keeps 2c - x from going below 0: with c = 50 the last column is 100, whose image is 0.
    const int right = std::min(p.right, 2 * c + 1);
    for (int y = p.top; y < p.bottom && left < right; ++y) {
      uint8_t* row = bitmap->GetRow(y);
      const int image = 2 * r - y;
      // Null when there is no second line, when the image falls outside the bitmap, or when the
      // row is its own image and the reversed span has already been written to it.
      uint8_t* imageRow = type == 3 && r >= 0 && image >= 0 && image < bh && image != y
                              ? bitmap->GetRow(image)
                              : nullptr;
      for (int x = left; x < right; ++x) {
        const Colour pixel = LoadPixel(row + x * bpp, bpp);
        if (2 * c - x != x) StorePixel(row + (2 * c - x) * bpp, bpp, pixel);
        if (imageRow) StorePixel(imageRow + (2 * c - x) * bpp, bpp, pixel);
      }
    }
  }
  if (type == 4 && r >= 0 && c >= 0) {
    const int left = std::max(p.left, 2 * c - (bw - 1));
    const int right = std::min(p.right, 2 * c + 1);
    for (int y = std::max(p.top, 2 * r - (bh - 1)); y < p.bottom && 2 * r - y >= 0; ++y) {
      uint8_t* row = bitmap->GetRow(y);
      uint8_t* imageRow = bitmap->GetRow(2 * r - y);
      for (int x = left; x < right; ++x) {
        // Only the centre pixel is its own image; the rest of the centre row still has to be
        // reversed.
        if (2 * r - y == y && 2 * c - x == x) continue;
        StorePixel(imageRow + (2 * c - x) * bpp, bpp, LoadPixel(row + x * bpp, bpp));
      }
    }
  }
}

template <class T>
void GridPainter<T>::InvalidateWithImages(const PixelRect& p, AbstractBitmap* bitmap,
                                          ViewSink* sink) const {
  const int type = s_.symmetryType;
  const int r = s_.bitmapSymmetryRow, c = s_.bitmapSymmetryColumn;
  const auto send = [&](PixelRect rect) {
    rect = ClipTo(rect, bitmap->width, bitmap->height);
    if (!Empty(rect)) sink->invalidate(rect, false);
  };
  send(p);
  // The + 1 comes from the exclusive ends: rows 10 to 19 (top 10, bottom 20) about row 100 land on
  // 181 to 190, so the result is 181 and 191. Images about a missing line are worked out too but
  // not sent.
  const PixelRect rows{p.left, 2 * r - p.bottom + 1, p.right, 2 * r - p.top + 1};
  const PixelRect columns{2 * c - p.right + 1, p.top, 2 * c - p.left + 1, p.bottom};
  const PixelRect both{columns.left, rows.top, columns.right, rows.bottom};
  if ((type == 1 || type == 3) && r >= 0) send(rows);
  if ((type == 2 || type == 3) && c >= 0) send(columns);
  if ((type == 3 || type == 4) && r >= 0 && c >= 0) send(both);
}

template <class T>
void GridPainter<T>::PaintAll(AbstractBitmap* bitmap, bool force) {
  if (!UsablePixels(bitmap) || !s_.cells) return;
  const bool gridSized = bitmap->width == s_.width && bitmap->height == s_.height;
  if (!s_.edges) {
    const bool symmetric = s_.bitmapSymmetryRow >= 0 || s_.bitmapSymmetryColumn >= 0;
    if ((force && s_.workerCount > 1) || (!gridSized && symmetric)) {
      // PaintRect takes paintLock itself, so this call must stay ahead of the hold taken below for
      // Edges mode.
      PaintRect({0, 0, s_.width, s_.height}, 1, bitmap, nullptr, true);
    }
    return;
  }
  // Edges mode shows cell by cell, so it needs a bitmap of the grid's size.
  if (bitmap->bytesPerPixel != 1 || !gridSized) return;
  std::shared_lock lock(tables_.paintLock);
  PaintEdgeBorder(bitmap, true);
  PaintEdgeInner(bitmap);
}

// The outermost cells lack some of the eight neighbours FlatOrGuessed reads, so they are left to
// PaintEdgeBorder.
template <class T>
void GridPainter<T>::PaintEdgeInner(AbstractBitmap* bitmap) {
  for (int y = 1; y < s_.height - 1; ++y) {
    uint8_t* row = bitmap->GetRow(y);
    for (int x = 1; x < s_.width - 1; ++x) {
      StorePixel(row + x, 1,
                 FlatOrGuessed(x, y) ? kEdgeFillIndex : Colour(tables_.IndexOf(Value(x, y))));
    }
  }
}

// Below 3 cells either way the neighbour rows and columns would not be distinct inner ones. The
// rows leave out the corners, which the columns paint.
template <class T>
void GridPainter<T>::PaintEdgeBorder(AbstractBitmap* bitmap, bool on) {
  if (s_.width < 3 || s_.height < 3) return;
  PaintEdgeRow(bitmap, 0, 1, on);
  PaintEdgeRow(bitmap, s_.height - 1, s_.height - 2, on);
  PaintEdgeColumn(bitmap, on, 0, 1);
  PaintEdgeColumn(bitmap, on, s_.width - 1, s_.width - 2);
}

template <class T>
void GridPainter<T>::PaintEdgeRow(AbstractBitmap* bitmap, int row, int neighbourRow, bool on) {
  uint8_t* pixels = bitmap->GetRow(row);
  for (int x = 1; x < s_.width - 1; ++x) {
    const int v = Value(x, row);
    // A border cell has five neighbours, and all must match. The low flag bit is not consulted
    // here, and with on false every cell gets its ordinary index back.
    const bool flat = on && v == Value(x - 1, row) && v == Value(x + 1, row) &&
                      v == Value(x - 1, neighbourRow) && v == Value(x, neighbourRow) &&
                      v == Value(x + 1, neighbourRow);
    StorePixel(pixels + x, 1, flat ? kEdgeFillIndex : Colour(tables_.IndexOf(v)));
  }
}

template <class T>
void GridPainter<T>::PaintEdgeColumn(AbstractBitmap* bitmap, bool on, int column,
                                     int neighbourColumn) {
  for (int y = 0; y < s_.height; ++y) {
    // At the corners the missing neighbour is replaced by the row itself, which leaves three real
    // neighbours to compare.
    const int above = y == 0 ? 0 : y - 1;
    const int below = y == s_.height - 1 ? y : y + 1;
    const int v = Value(column, y);
    const bool flat = on && v == Value(column, above) && v == Value(neighbourColumn, above) &&
                      v == Value(neighbourColumn, y) && v == Value(column, below) &&
                      v == Value(neighbourColumn, below);
    StorePixel(bitmap->GetRow(y) + column, 1, flat ? kEdgeFillIndex : Colour(tables_.IndexOf(v)));
  }
}

template <class T>
void GridPainter<T>::PaintEdges(AbstractBitmap* bitmap, ViewSink* sink, bool on) {
  if (!UsablePixels(bitmap) || !s_.cells || bitmap->bytesPerPixel != 1) return;
  const int gw = s_.width, gh = s_.height;
  if (bitmap->width != gw || bitmap->height != gh) return;
  const PixelRect whole{0, 0, gw, gh};
  // There are no inner cells to dissolve, so the view is only told to repaint.
  if (gw < 3 || gh < 3) {
    if (sink) sink->invalidate(whole, true);
    return;
  }
  // c is the row length the walk uses, and it is never a multiple of 16. For a width of 642 it
  // becomes 645, and the walk skips columns 640 to 644 below; for 650 it is simply 648.
  const int64_t c = (gw - 2) % 16 == 0 ? gw + 3 : gw - 2;
  const int64_t d = c * (gh - 2);
  // Grows to an all-ones mask of at least 4d, so that masking with e is the modulus of the walk.
  // For d = 100 it ends at 511.
  uint64_t e = 1;
  while (e < uint64_t(4 * d)) e = e * 2 + 1;
  {
    std::shared_lock lock(tables_.paintLock);
    PaintEdgeBorder(bitmap, on);
  }
  // A pseudo-random walk over every inner cell: f -> f(f + 1) mod 2^k keeps
  // f = 2 mod 4 and passes through every f / 4 below d once per cycle.
  const int64_t batch = d / 15 + 1;
  int64_t painted = 0;
  uint64_t f = 2;
  std::shared_lock lock(tables_.paintLock);
  for (int64_t draw = 0; draw < d; ++draw) {
    uint64_t guard = 0;
    do {
      // With e = 511, f runs 2, 6, 42, 270, which selects cells 0, 1, 10 and 67. Values with f / 4
      // at or above d are drawn again, and guard bounds the search.
      f = (f * (f + 1)) & e;
    } while (int64_t(f / 4) >= d && ++guard <= e);
    if (guard > e) break;  // a walk that left the cells: nothing more to visit
    const int column = int(int64_t(f / 4) % c);
    const int row = int(int64_t(f / 4) / c) + 1;
    if (column >= gw - 2) continue;
    const int x = column + 1;
    uint8_t* pixel = bitmap->GetRow(row) + x;
    // Leaving the mode restores each visited cell. Entering it writes only the fill and relies on
    // the other pixels already showing their index.
    if (!on) {
      StorePixel(pixel, 1, Colour(tables_.IndexOf(Value(x, row))));
    } else if (FlatOrGuessed(x, row)) {
      StorePixel(pixel, 1, kEdgeFillIndex);
    }
    // Counts real cells only, not skipped columns. The batch size keeps the number of pauses below
    // 15, and waiting for the vertical blank sets the pace.
    if (++painted % batch == 0 && sink) {
      // The view reads the pixels while it repaints: let go of them.
      lock.unlock();
      sink->invalidate(whole, true);
      sink->updateNow();
      framework::WaitForVerticalBlank();
      lock.lock();
    }
  }
  lock.unlock();
  // Shows what was painted since the last full batch.
  if (sink) sink->invalidate(whole, true);
}

// The templates are defined in this source file and the header declares these two as extern, so
// another cell type needs an entry in both places.
template class GridPainter<short>;
template class GridPainter<int>;

}  // namespace engine

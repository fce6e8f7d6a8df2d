// The guessing rule of IterDataImp<T>; included by IterDataImp.cpp only.
//
// A cell is new at step s when its offset from the pass offset has bit s
// set; a block guesses its new cells from the cells of the coarser grid
// around them, in three phases: centres (both coordinates new) from four
// agreeing diagonal neighbours, edge midpoints (one coordinate new) from the
// cells above, right and below, and for caps of 253 or more the block's
// border with a wider look. A guessed cell is known at once, so later guesses
// of the same phase build on it. A neighbour outside the grid is never known,
// and a row whose neighbour row lies outside it is never guessed.

namespace engine {

template <class T>
void IterDataImp<T>::GuessPass(GridRect rect, int s, int xOffset, int yOffset) {
  if (s >= 32 || !cells_) return;
  if (rect.left < s) rect.left += s;
  if (rect.right + s >= width_) rect.right -= s;

  auto valueOr = [&](int x, int y, int fallback) { return Inside(x, y) ? Value(x, y) : fallback; };
  auto isNewRow = [&](int y) { return ((y - yOffset) & s) != 0; };
  auto isNewColumn = [&](int x) { return ((x - xOffset) & s) != 0; };
  // Phases 1 and 2 write only inside the block, which no other worker
  // writes while it is out.
  auto guess = [&](int x, int y, int value) { Store(Index(x, y), GuessedCell(value)); };
  // The rows used as above and below a row, or false when the row is skipped.
  // A row whose neighbour row lies off the picture is never guessed: the last
  // phase checks 3 x 3 neighbourhoods, so it never looks at the picture's
  // first and last rows again, and a guess there would stand unchecked.
  auto neighbourRows = [&](int y, int* above, int* below) {
    *above = y - s;
    *below = y + s;
    return *above >= 0 && *below < height_;
  };

  // The hot loops of guessing run on row pointers: a row whose row above or
  // below lies off the grid guesses nothing, and neither does a cell with a
  // neighbour column off the grid (a missing neighbour never equals a known
  // value), so no cell needs its own bounds tests.
  const size_t stride = size_t(s) * size_t(width_);
  auto load = [](const T* cell) {
    return ValueOf(std::atomic_ref<T>(*const_cast<T*>(cell)).load(std::memory_order_relaxed));
  };

  // Phase 1: centres.
  {
    int y = rect.top + (isNewRow(rect.top) ? 0 : s);
    for (; y < rect.bottom; y += 2 * s) {
      int above = 0;
      int below = 0;
      if (!neighbourRows(y, &above, &below)) continue;
      T* row = cells_.get() + Index(0, y);
      const T* up = row - stride;
      const T* down = row + stride;
      int x = rect.left + (isNewColumn(rect.left) ? 0 : s);
      for (; x < rect.right && x + s < width_; x += 2 * s) {
        if (x - s < 0 || IsKnownValue(load(row + x))) continue;
        const int upperLeft = load(up + x - s);
        if (!IsKnownValue(upperLeft)) continue;
        if (load(up + x + s) == upperLeft && load(down + x - s) == upperLeft &&
            load(down + x + s) == upperLeft) {
          guess(x, y, upperLeft);
        }
      }
    }
  }

  // Phase 2: edge midpoints; from cap 252 the block's border is left to
  // phase 3.
  {
    GridRect area = rect;
    if (cap_ >= 252) {
      area.left += s;
      area.top += s;
      area.right -= s;
      area.bottom -= s;
    }
    for (int y = area.top; y < area.bottom; y += s) {
      if (y - s < 0 || y + s >= height_) continue;
      const bool rowNew = isNewRow(y);
      int x = area.left + (rowNew == isNewColumn(area.left) ? s : 0);
      T* row = cells_.get() + Index(0, y);
      const T* above = row - stride;
      const T* below = row + stride;
      for (; x < area.right && x + s < width_; x += 2 * s) {
        if (x < 0 || IsKnownValue(load(row + x))) continue;
        const int up = load(above + x);
        if (!IsKnownValue(up)) continue;
        if (load(row + x + s) == up && load(below + x) == up) guess(x, y, up);
      }
    }
  }

  // Phase 3: the border, with an unknown neighbour replaced by an agreeing
  // pair one step further out.
  if (cap_ < 253) return;
  int lastRow = rect.top + s * ((rect.bottom - rect.top - 1) / s);
  if (lastRow == rect.top) lastRow = rect.top + s;
  int lastColumn = rect.left + s * ((rect.right - rect.left - 1) / s);
  if (lastColumn == rect.left) lastColumn = rect.left + s;
  auto pairOr = [&](int current, int x1, int y1, int x2, int y2) {
    if (!Inside(x1, y1) || !Inside(x2, y2)) return current;
    const int a = Value(x1, y1);
    return a == Value(x2, y2) ? a : current;
  };
  auto tryBorderCell = [&](int x, int y, int above, int below) {
    if (isNewRow(y) == isNewColumn(x) || !Inside(x, y)) return;
    const size_t index = Index(x, y);
    const T seen = Load(index);
    if (IsKnownValue(ValueOf(seen))) return;
    const int missing = kNotCalculated;
    int up = valueOr(x, above, missing);
    int down = valueOr(x, below, missing);
    int left = valueOr(x - s, y, missing);
    int right = valueOr(x + s, y, missing);
    if (!IsKnownValue(up) && above - s >= 0) up = pairOr(up, x - s, above - s, x + s, above - s);
    if (!IsKnownValue(down) && below + s < height_) {
      down = pairOr(down, x - s, below + s, x + s, below + s);
    }
    if (!IsKnownValue(left) && x >= 2 * s) left = pairOr(left, x - 2 * s, above, x - 2 * s, below);
    if (!IsKnownValue(right) && x + 2 * s < width_) {
      right = pairOr(right, x + 2 * s, above, x + 2 * s, below);
    }
    if (IsKnownValue(up) && down == up && left == up && right == up) {
      if (borderGuessHook_) borderGuessHook_(x, y);
      // A block one step wide, or one on the grid's left edge, guesses on a
      // column of the block beside it, whose worker may have calculated the
      // cell since it was seen unknown: a calculated cell is never replaced.
      Replace(index, seen, GuessedCell(up));
    }
  };
  for (int y = rect.top; y < rect.bottom; y += s) {
    int above = 0;
    int below = 0;
    if (!neighbourRows(y, &above, &below)) continue;
    if (y == rect.top || y == lastRow) {
      int x = rect.left + (isNewRow(y) == isNewColumn(rect.left) ? s : 0);
      for (; x < rect.right; x += 2 * s) tryBorderCell(x, y, above, below);
    } else {
      tryBorderCell(rect.left, y, above, below);
      if (lastColumn != rect.left) tryBorderCell(lastColumn, y, above, below);
    }
  }
}

}  // namespace engine

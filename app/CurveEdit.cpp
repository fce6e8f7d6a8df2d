/*
 * Evaluates and edits a periodic curve of points held in parallel arrays, x strictly ascending. An
 * evaluation first lays out the positions as a drag would leave them, then finds the first point
 * at or after the asked position and interpolates from its predecessor, wrapping round at either
 * end. A drag preview leaves the stored points untouched; inserting, shifting and reading change
 * them and keep the order that the search depends on.
 */
#include "app/CurveEdit.h"

#include <algorithm>
#include <cstring>

#include "app/ChunkValues.h"

namespace app {

void CurveEdit::EffectivePositions(int16_t* ex) const {
  const int n = count;
  for (int i = 0; i < n; ++i) ex[i] = x[i];
  if (!Dragging() || dx == 0) return;
  // A selected point stops short of its effective neighbour on the side it
  // moves toward, so one pass in the direction of the move settles them all.
  if (dx < 0) {
    // Lower neighbours are settled first, so ex[i - 1] is final here. With points at 10, 20 and
    // 21, the last two selected, dx = -15 gives 10, 11 and 12.
    for (int i = 0; i < n; ++i) {
      if (!selected[i]) continue;
      int v = std::max(x[i] + dx, 0);
      if (i > 0 && v <= ex[i - 1]) v = ex[i - 1] + 1;
      ex[i] = int16_t(v);
    }
  } else {
    for (int i = n - 1; i >= 0; --i) {
      if (!selected[i]) continue;
      int v = std::min(x[i] + dx, kCurvePositions - 1);
      if (i < n - 1 && v >= ex[i + 1]) v = ex[i + 1] - 1;
      ex[i] = int16_t(v);
    }
  }
}

int CurveEdit::EffectiveX(int i) const {
  if (!Dragging() || !selected[i] || dx == 0) return x[i];
  int16_t ex[kCurvePositions];
  EffectivePositions(ex);
  return ex[i];
}

int CurveEdit::EffectiveY(int i) const {
  if (!Dragging() || !selected[i]) return y[i];
  const int v = y[i] + dy;
  if (dy < 0) return std::max(v, 0);
  if (dy > 0) return std::min(v, kMaxCurveValue);
  return v;
}

void CurveEdit::SetPoint(int px, int py) {
  int i = 0;
  while (i < count && x[i] < px) ++i;
  if (i < count && x[i] == px) {
    y[i] = int16_t(py);
    return;
  }
  // Only a new position needs room; replacing a y has already returned above, so it works on a
  // full curve too.
  if (count >= kCurvePositions) return;
  const int tail = count - i;
  std::memmove(&x[i + 1], &x[i], sizeof x[0] * tail);
  std::memmove(&y[i + 1], &y[i], sizeof y[0] * tail);
  std::memmove(&selected[i + 1], &selected[i], sizeof selected[0] * tail);
  x[i] = int16_t(px);
  y[i] = int16_t(py);
  selected[i] = 0;
  ++count;
}

int CurveEdit::Interpolate(const int16_t* ex, int i, int p) const {
  const int n = count;
  int x0, y0, x1, y1;
  if (i >= 1) {
    x0 = ex[i - 1];
    y0 = EffectiveY(i - 1);
  } else {
    // Before the first point the curve comes from the last one, a period earlier. With points (10,
    // 100) and (200, 0), p = 5 gives x0 = -28, e = 38, t = 33 and the value 87.
    x0 = ex[n - 1] - kCurvePositions;
    y0 = EffectiveY(n - 1);
  }
  if (i < n) {
    x1 = ex[i];
    y1 = EffectiveY(i);
  } else {
    x1 = ex[0] + kCurvePositions;
    y1 = EffectiveY(0);
  }
  const int e = x1 - x0, t = p - x0, d = y1 - y0, h = e / 2;
  // Points ascend strictly within 0..227, so the neighbours always span p.
  if (e <= 0) return y0;
  // Neither numerator goes negative, so the truncating division rounds to nearest, alike for
  // rising and falling segments: halfway along a step of 3 over two positions, both move by 2.
  if (d > 0) return y0 + (d * t + h) / e;
  return y0 - (h - d * t) / e;
}

int CurveEdit::Evaluate(int p) const {
  if (count <= 0) return 0;
  int16_t ex[kCurvePositions];
  EffectivePositions(ex);
  int i = 0;
  while (i < count && ex[i] < p) ++i;
  return Interpolate(ex, i, p);
}

void CurveEdit::EvaluateAll(uint8_t values[kCurvePositions]) const {
  if (count <= 0) {
    for (int p = 0; p < kCurvePositions; ++p) values[p] = 0;
    return;
  }
  int16_t ex[kCurvePositions];
  EffectivePositions(ex);
  int i = 0;
  for (int p = 0; p < kCurvePositions; ++p) {
    while (i < count && ex[i] < p) ++i;
    values[p] = uint8_t(Interpolate(ex, i, p));
  }
}

void CurveEdit::RemoveFirst() {
  // Needs at least one point. The count drops first so that it equals the number of elements to
  // move down.
  --count;
  std::memmove(&x[0], &x[1], sizeof x[0] * count);
  std::memmove(&y[0], &y[1], sizeof y[0] * count);
  std::memmove(&selected[0], &selected[1], sizeof selected[0] * count);
}

void CurveEdit::RemoveLast() {
  --count;
}

void CurveEdit::Shift(int d, bool repaint) {
  // One wrap per point is enough only for moves shorter than a period; a
  // whole period changes nothing.
  d %= kCurvePositions;
  for (int i = 0; i < count; ++i) x[i] = int16_t(x[i] + d);
  if (d < 0) {
    // The points span less than a period, so a wrapped first point lands behind all the others, at
    // count - 1: points 2 and 100 shifted by -5 become 95 and 225. Removing before inserting
    // leaves room on a full curve, and the mark is put back because SetPoint clears it.
    while (count > 0 && x[0] < 0) {
      const int px = x[0] + kCurvePositions, py = y[0];
      const uint8_t mark = selected[0];
      RemoveFirst();
      SetPoint(px, py);
      selected[count - 1] = mark;
    }
  } else if (d > 0) {
    while (count > 0 && x[count - 1] > kCurvePositions - 1) {
      const int px = x[count - 1] - kCurvePositions, py = y[count - 1];
      const uint8_t mark = selected[count - 1];
      RemoveLast();
      SetPoint(px, py);
      selected[0] = mark;
    }
  }
  if (repaint && repaintWindow) repaintWindow();
}

void CurveEdit::CopyPointsFrom(const CurveEdit& other) {
  count = other.count;
  std::memcpy(x, other.x, sizeof x);
  std::memcpy(y, other.y, sizeof y);
}

void CurveEdit::WritePoints(framework::Chunk* chunk) const {
  WriteChunkInt16(chunk, count);
  for (int i = 0; i < count; ++i) {
    WriteChunkInt16(chunk, x[i]);
    WriteChunkInt16(chunk, y[i]);
  }
}

void CurveEdit::ReadPoints(framework::Chunk* chunk) {
  // Positions up to 235 are accepted from older files and wrapped off below.
  constexpr int kMaxStoredX = 235;
  int16_t n = 1;
  ReadChunkInt16(chunk, &n, 1, kCurvePositions, 1);
  count = 0;
  for (int i = 0; i < n; ++i) {
    int16_t px = 0, py = 0;
    ReadChunkInt16(chunk, &px, 0, kMaxStoredX, 0);
    ReadChunkInt16(chunk, &py, 0, kMaxCurveValue, 0);
    // Every evaluation and shift relies on strictly ascending positions: a
    // point that does not follow its predecessor is a bad value and dropped.
    if (count > 0 && px <= x[count - 1]) {
      // Both values have been read by now, so skipping the point keeps the next pair aligned.
      SetChunkBadValue(chunk);
      continue;
    }
    x[count] = px;
    y[count] = py;
    ++count;
  }
  while (count > 0 && x[count - 1] > kCurvePositions - 1) --count;
  std::memset(selected, 0, sizeof selected);
  // Happens when the points read all lie beyond 227; a single point at 0 evaluates to 0
  // everywhere.
  if (count == 0) {
    count = 1;
    x[0] = 0;
    y[0] = 0;
  }
  if (repaintWindow) repaintWindow();
}

}  // namespace app

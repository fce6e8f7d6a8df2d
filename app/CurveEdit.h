// The point data of one palette curve: a periodic, piecewise linear map from
// the 228 palette positions to a channel value 0..255, with the selection and
// the drag offsets its editing control works with, so that a drag in progress
// is previewed by every evaluation.
#pragma once

#include <cstdint>
#include <functional>

namespace framework {
class Chunk;
}

namespace app {

// Palette positions 0..kCurvePositions-1; the curve repeats with this period.
inline constexpr int kCurvePositions = 228;
inline constexpr int kMaxCurveValue = 255;

class CurveEdit {
 public:
  CurveEdit() = default;
  CurveEdit(const CurveEdit&) = delete;
  CurveEdit& operator=(const CurveEdit&) = delete;

  // x of point i as it shows while a drag is in progress: selected points move
  // together by dx and pile up one position short of an unselected neighbour.
  int EffectiveX(int i) const;
  // y of point i, moved by dy while it is dragged, kept within 0..255.
  int EffectiveY(int i) const;

  // Inserts a point keeping x ascending, or replaces the y of the point at x.
  // The new point is unselected. A full curve takes no new position.
  void SetPoint(int x, int y);
  // Removes every point; only a transient state, a shown curve has at least one.
  void Clear() { count = 0; }
  // The channel value at position 0..227.
  int Evaluate(int position) const;
  // Evaluate at every position in one sweep, for rebuilding the palette.
  void EvaluateAll(uint8_t values[kCurvePositions]) const;
  // Moves every point by d positions, wrapping those that leave 0..227 to the
  // other end; shifting all curves by d gives the colours rotated by d.
  void Shift(int d, bool repaint);
  void CopyPointsFrom(const CurveEdit& other);

  // The curve's part of a palette chunk: int16 count, then count x {x, y}.
  void WritePoints(framework::Chunk* chunk) const;
  // Reads what WritePoints wrote; bad values fall back and set the chunk's
  // error 3, and the curve always ends with 1..228 points strictly ascending
  // in 0..227, whatever the chunk held.
  void ReadPoints(framework::Chunk* chunk);

  int16_t count = 0;
  int16_t x[kCurvePositions] = {};
  int16_t y[kCurvePositions] = {};
  uint8_t selected[kCurvePositions] = {};
  int dragIndex = -1;  // the point being dragged, -1 when none
  int16_t dx = 0;      // drag offset in positions
  int16_t dy = 0;      // drag offset in channel units

  // Repaints the curve's window at once; empty while the curve has none.
  std::function<void()> repaintWindow;

 private:
  bool Dragging() const { return dragIndex >= 0; }
  // Every effective x at once, in one pass instead of one chain per point.
  void EffectivePositions(int16_t* ex) const;
  // The value at p from the first point i at or after p (n when none).
  int Interpolate(const int16_t* ex, int i, int p) const;
  void RemoveFirst();
  void RemoveLast();
};

}  // namespace app

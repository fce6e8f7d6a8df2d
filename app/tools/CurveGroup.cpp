/*
 * Applies selection, drag offsets, deletion and the clipboard to each curve of a group, then
 * repaints through the curve's own callback. A drag is a series of previews that change only
 * offsets, followed by one commit that writes the points. Copying fills clipboard slots by the
 * curve's place in the group, and the context menu's pastes rotate those slots so that the first
 * filled one meets the clicked curve.
 */
#include "app/tools/CurveGroup.h"

#include <algorithm>

#include "app/Palette.h"

namespace app::tools {

namespace {

// Copying and pasting skip curves or slots beyond this count, so a larger group is served only in
// part.
constexpr int kClipboardSlots = 3;

bool AnySelected(const CurveEdit& curve) {
  return std::any_of(curve.selected, curve.selected + curve.count, [](uint8_t m) { return m; });
}

// A curve that no window shows has an empty callback, which must not be called.
void Repaint(CurveEdit& curve) {
  if (curve.repaintWindow) curve.repaintWindow();
}

}  // namespace

void ApplyCurveOffsets(CurveEdit& curve, int dx, int dy, bool commit) {
  curve.dx = int16_t(dx);
  curve.dy = int16_t(dy);
  const bool marked = AnySelected(curve);
  if (commit) {
    // The effective positions hold only while the curve counts as dragged,
    // and each depends on its neighbours: all are read before any is kept.
    curve.dragIndex = std::max(curve.dragIndex, 0);
    int16_t newX[kCurvePositions], newY[kCurvePositions];
    for (int i = 0; i < curve.count; ++i) {
      newX[i] = int16_t(curve.EffectiveX(i));
      newY[i] = int16_t(curve.EffectiveY(i));
    }
    for (int i = 0; i < curve.count; ++i) {
      // Unselected points keep their stored place, whatever their effective one was during the
      // drag.
      if (!curve.selected[i]) continue;
      curve.x[i] = newX[i];
      curve.y[i] = newY[i];
    }
    curve.dragIndex = -1;
    curve.dx = curve.dy = 0;
  } else {
    // The other curves of a group have no point under the mouse; index 0 makes them count as
    // dragged so that their offsets take effect.
    curve.dragIndex = std::max(curve.dragIndex, 0);
  }
  if (marked) Repaint(curve);
}

bool CurveClipboardHasPoints() {
  return std::any_of(CurveClipboard, CurveClipboard + kClipboardSlots,
                     [](const CurveEdit& slot) { return slot.count > 0; });
}

int CurveGroup::IndexOf(const CurveEdit* curve) const {
  const auto it = std::find(curves_.begin(), curves_.end(), curve);
  return it == curves_.end() ? -1 : int(it - curves_.begin());
}

void CurveGroup::ClearSelection() {
  for (CurveEdit* curve : curves_) {
    if (!AnySelected(*curve)) continue;
    std::fill(curve->selected, curve->selected + kCurvePositions, uint8_t(0));
    Repaint(*curve);
  }
}

bool CurveGroup::HasSelection() const {
  return std::any_of(curves_.begin(), curves_.end(),
                     [](const CurveEdit* curve) { return AnySelected(*curve); });
}

void CurveGroup::ApplyOffsets(int dx, int dy, bool commit) {
  for (CurveEdit* curve : curves_) ApplyCurveOffsets(*curve, dx, dy, commit);
}

void CurveGroup::DeleteSelection() {
  for (CurveEdit* curve : curves_) {
    // Compacts in place: kept never passes i, so no point is overwritten before it is read. With
    // the second of three points selected, the third moves to index 1 and count becomes 2.
    int kept = 0;
    for (int i = 0; i < curve->count; ++i) {
      if (curve->selected[i]) continue;
      curve->x[kept] = curve->x[i];
      curve->y[kept] = curve->y[i];
      ++kept;
    }
    curve->count = int16_t(kept);
    std::fill(curve->selected, curve->selected + kCurvePositions, uint8_t(0));
    // Drawing reads the first and last points, so a curve must keep at least one.
    if (curve->count == 0) curve->SetPoint(0, 0);
    Repaint(*curve);
  }
}

void CurveGroup::CopySelection() const {
  // Curves without a selection leave their slot empty, which pastes take as nothing to bring.
  // Copying with nothing selected empties the clipboard.
  for (CurveEdit& slot : CurveClipboard) slot.Clear();
  for (int k = 0; k < Size() && k < kClipboardSlots; ++k) {
    const CurveEdit& curve = *curves_[size_t(k)];
    for (int i = 0; i < curve.count; ++i) {
      if (curve.selected[i]) CurveClipboard[k].SetPoint(curve.x[i], curve.y[i]);
    }
  }
}

void CurveGroup::PasteCurves() {
  for (int k = 0; k < Size() && k < kClipboardSlots; ++k) {
    CurveEdit& curve = *curves_[size_t(k)];
    // An empty slot leaves its curve as it is.
    if (CurveClipboard[k].count == 0) continue;
    curve.CopyPointsFrom(CurveClipboard[k]);
    // The marks belonged to the points that were replaced.
    std::fill(curve.selected, curve.selected + kCurvePositions, uint8_t(0));
    Repaint(curve);
  }
}

int CurveGroup::FirstFilledSlot() const {
  for (int k = 0; k < kClipboardSlots; ++k)
    if (CurveClipboard[k].count > 0) return k;
  return -1;
}

int CurveGroup::SlotFor(int curveIndex, int firstSlot, int visited) const {
  // With three curves, first slot 0 and a click on curve 1, k is -1, then 2, so curves 0, 1 and 2
  // get slots 2, 0 and 1. Size() must not be zero.
  int k = firstSlot - curveIndex;
  if (k < 0) k += Size();
  return (k + visited) % Size();
}

void CurveGroup::InsertPaste(int curveIndex, int pastePosition) {
  const int first = FirstFilledSlot();
  if (first < 0 || Size() == 0) return;
  // One origin serves every slot, so points copied from the same column land in the same column
  // again.
  const int x0 = CurveClipboard[first].x[0];
  for (int j = 0; j < Size(); ++j) {
    const int slot = SlotFor(curveIndex, first, j);
    if (slot >= kClipboardSlots) continue;
    const CurveEdit& source = CurveClipboard[slot];
    CurveEdit& curve = *curves_[size_t(j)];
    for (int i = 0; i < source.count; ++i) {
      // With x0 200 and a paste at 215, a point from 220 gives 235 and wraps to 7. A slot starting
      // left of x0 can go negative, and % keeps the sign: -20 becomes 208.
      int position = (source.x[i] - x0 + pastePosition) % kCurvePositions;
      if (position < 0) position += kCurvePositions;
      curve.SetPoint(position, source.y[i]);
    }
    Repaint(curve);
  }
}

void CurveGroup::ReplacePaste(int curveIndex) {
  const int first = FirstFilledSlot();
  if (first < 0 || Size() == 0) return;
  for (int j = 0; j < Size(); ++j) {
    const int slot = SlotFor(curveIndex, first, j);
    // Copying an empty slot would leave the curve without points, so it is skipped.
    if (slot >= kClipboardSlots || CurveClipboard[slot].count == 0) continue;
    CurveEdit& curve = *curves_[size_t(j)];
    curve.CopyPointsFrom(CurveClipboard[slot]);
    std::fill(curve.selected, curve.selected + kCurvePositions, uint8_t(0));
    Repaint(curve);
  }
}

}  // namespace app::tools

// The curves a palette editor shows at once (red, green, blue of the edited
// set), on which selection, dragging, deleting and the curve clipboard act
// together, so that one gesture moves a column of points across the three
// colours. Only point data here; each curve repaints its own window through
// CurveEdit::repaintWindow. User-interface thread only.
#pragma once

#include <vector>

#include "app/CurveEdit.h"

namespace app::tools {

class CurveGroup {
 public:
  void Clear() { curves_.clear(); }
  void Append(CurveEdit* curve) { curves_.push_back(curve); }
  int Size() const { return int(curves_.size()); }
  CurveEdit* At(int index) const { return curves_[size_t(index)]; }
  // The curve's place in the group; -1 when it is not in it.
  int IndexOf(const CurveEdit* curve) const;

  // Unmarks every point, repainting the curves that had a mark.
  void ClearSelection();
  bool HasSelection() const;
  // Every curve previews (commit false) or takes (commit true) the drag
  // offsets: dx positions and dy values for its selected points.
  void ApplyOffsets(int dx, int dy, bool commit);
  // Removes the selected points; a curve left without points gets (0, 0).
  void DeleteSelection();
  // The selected points of the k-th curve go to clipboard slot k; every slot
  // is emptied first.
  void CopySelection() const;
  // Each curve whose slot holds points takes them in place of its own.
  void PasteCurves();
  // The context menu's pastes on the curve at curveIndex: the first slot
  // holding points lands on that curve and the others follow in order.
  // Insert adds the points with their spacing, the first at pastePosition,
  // wrapping past the right end; replace takes the slot's points.
  void InsertPaste(int curveIndex, int pastePosition);
  void ReplacePaste(int curveIndex);

 private:
  // The slot that lands on each curve for a paste on curveIndex, and the
  // first slot holding points; -1 when every slot is empty.
  int FirstFilledSlot() const;
  int SlotFor(int curveIndex, int firstSlot, int visited) const;

  std::vector<CurveEdit*> curves_;
};

// A curve alone previews or takes its drag offsets.
void ApplyCurveOffsets(CurveEdit& curve, int dx, int dy, bool commit);
// Whether a clipboard slot holds points (what the pastes need).
bool CurveClipboardHasPoints();

}  // namespace app::tools

/*
 * Keeps palette states in a ring of snapshots and exchanges them with the live model. Push copies
 * the model into the slot at current_ before a change. Undo steps current_ back and swaps that
 * slot with the model, so the slot then holds the state that Redo swaps in again.
 */
#include "app/tools/PaletteUndo.h"

#include <cstring>
#include <utility>

namespace app::tools {

namespace {

void SwapPoints(CurveEdit& a, CurveEdit& b) {
  CurveEdit held;
  held.CopyPointsFrom(a);
  a.CopyPointsFrom(b);
  b.CopyPointsFrom(held);
}

}  // namespace

void PaletteUndo::Push(const Palette& palette, const char* label, bool merge) {
  if (merge && CanUndo()) {
    const char* newest = Slot(current_ - 1).label;
    if (newest && label && std::strcmp(newest, label) == 0) return;
  }
  PaletteSnapshot& slot = Slot(current_);
  // Only the pointer is kept, so the label's text must outlive the step.
  slot.label = label;
  slot.scrollPosition = palette.scrollPosition;
  slot.cycleBackwards = palette.cycleBackwards;
  slot.stripes = palette.stripes;
  slot.cycleSpeed = palette.cycleSpeed;
  slot.interior = PaletteEntries[kInteriorEntry];
  slot.edgeFill = PaletteEntries[kEdgeFillEntry];
  for (int c = 0; c < kCurveCount; ++c) slot.curves[c].CopyPointsFrom(palette.curves[c]);
  ++current_;
  top_ = current_;
  // After 31 pushes current_ is 31 and bottom_ becomes 1, as step 30 has just overwritten step 0
  // in slot 0.
  if (current_ - bottom_ > kPaletteUndoSteps) bottom_ = current_ - kPaletteUndoSteps;
}

void PaletteUndo::Withdraw() {
  if (current_ <= bottom_) return;
  --current_;
  top_ = current_;
}

const char* PaletteUndo::UndoLabel() const {
  return CanUndo() ? Slot(current_ - 1).label : nullptr;
}

const char* PaletteUndo::RedoLabel() const {
  return CanRedo() ? Slot(current_).label : nullptr;
}

void PaletteUndo::Swap(Palette& palette, PaletteSnapshot& slot) {
  std::swap(slot.scrollPosition, palette.scrollPosition);
  std::swap(slot.cycleBackwards, palette.cycleBackwards);
  std::swap(slot.stripes, palette.stripes);
  std::swap(slot.cycleSpeed, palette.cycleSpeed);
  {
    // Both entries change under one lock, so another holder of it can't see one swapped without
    // the other.
    std::lock_guard entries(framework::IdentityPaletteLock());
    std::swap(slot.interior, PaletteEntries[kInteriorEntry]);
    std::swap(slot.edgeFill, PaletteEntries[kEdgeFillEntry]);
  }
  for (int c = 0; c < kCurveCount; ++c) {
    SwapPoints(slot.curves[c], palette.curves[c]);
    // The marks and a drag belonged to the points that were swapped out.
    std::memset(palette.curves[c].selected, 0, sizeof palette.curves[c].selected);
    palette.curves[c].dragIndex = -1;
  }
  palette.cycling = false;
}

bool PaletteUndo::Undo(Palette& palette) {
  if (!CanUndo()) return false;
  // Stepping back first makes current_ name the step being undone, which is also the one Redo
  // takes next.
  --current_;
  Swap(palette, Slot(current_));
  return true;
}

bool PaletteUndo::Redo(Palette& palette) {
  if (!CanRedo()) return false;
  Swap(palette, Slot(current_));
  ++current_;
  return true;
}

}  // namespace app::tools

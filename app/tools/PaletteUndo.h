// The palette editor's undo ring: the last 30 states of the palette model,
// each named by the change made after it. Consecutive changes of one kind
// may merge into one step (the scroll slider dragged through many positions
// is one "Scroll"), and a step serves undo and redo alike: restoring swaps
// the model with the step's snapshot. User-interface thread only.
#pragma once

#include <array>

#include "app/CurveEdit.h"
#include "app/Palette.h"

namespace app::tools {

inline constexpr int kPaletteUndoSteps = 30;

// One undo step: what the palette model was before the change labelled.
// The cycling flag, the edited curve set and the curve colours are not kept.
struct PaletteSnapshot {
  const char* label = nullptr;
  int scrollPosition = 0;
  bool cycleBackwards = false;
  bool stripes = false;
  int cycleSpeed = kDefaultCycleSpeed;
  framework::PaletteEntry interior, edgeFill;
  CurveEdit curves[kCurveCount];
};

class PaletteUndo {
 public:
  // Records the model before a change. With merge, a change of the same
  // label as the newest step (labels are equal texts) records nothing. A new
  // step drops the redo steps and, past kPaletteUndoSteps, the oldest one.
  void Push(const Palette& palette, const char* label, bool merge);
  // Takes back the newest step, which no change needs after all.
  void Withdraw();
  bool CanUndo() const { return bottom_ < current_; }
  bool CanRedo() const { return current_ < top_; }
  // The labels of the steps Undo and Redo would restore; null when none.
  const char* UndoLabel() const;
  const char* RedoLabel() const;
  // Swap the model with the step's snapshot; false when there is none. The
  // caller shows and rebuilds the palette; cycling is off afterwards.
  bool Undo(Palette& palette);
  bool Redo(Palette& palette);

 private:
  PaletteSnapshot& Slot(int step) { return snapshots_[size_t(step % kPaletteUndoSteps)]; }
  const PaletteSnapshot& Slot(int step) const {
    return snapshots_[size_t(step % kPaletteUndoSteps)];
  }
  void Swap(Palette& palette, PaletteSnapshot& snapshot);

  // Steps bottom_..current_-1 can be undone, current_..top_-1 redone; never
  // negative, so the slot arithmetic stays in range.
  int bottom_ = 0, current_ = 0, top_ = 0;
  std::array<PaletteSnapshot, kPaletteUndoSteps> snapshots_;
};

}  // namespace app::tools

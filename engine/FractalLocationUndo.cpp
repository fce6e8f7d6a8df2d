#include "engine/FixedArithmetic.h"
#include "engine/FractalLocation.h"
#include "platform/Assert.h"

namespace engine {

using namespace fixedarithmetic;

namespace {

// The ring's invariant, which every door into it keeps.
void CheckRing(const FractalLocation& location) {
  KELVANE_ASSERT(0 <= location.UndoBottom() && location.UndoBottom() <= location.CurrentStep() &&
                 location.CurrentStep() <= location.UndoTop());
  KELVANE_ASSERT(location.UndoTop() - location.UndoBottom() <= FractalLocation::kUndoSteps);
}

}  // namespace

std::int32_t FractalLocation::PushUndo(const char* label, bool merge) {
  if (merge && CanUndo() && Slot(undoCurrent_ - 1).label == label) {
    return undoCurrent_ - 1;  // the step before already holds the state to return to
  }
  LocationUndoStep& step = Slot(undoCurrent_);
  step.label = label;
  CaptureState(step);
  // The saved state lay among the redo steps, which are gone now.
  if (undoSaved_ > undoCurrent_) undoSaved_ = -1;
  ++undoCurrent_;
  undoTop_ = undoCurrent_;
  if (undoCurrent_ - undoBottom_ > kUndoSteps) undoBottom_ = undoCurrent_ - kUndoSteps;
  CheckRing(*this);
  return undoCurrent_ - 1;
}

bool FractalLocation::WithdrawUndoStep(std::int32_t step, const char* label) {
  if (step < undoBottom_ || step >= undoCurrent_ || Slot(step).label != label) return false;
  for (std::int32_t k = step; k + 1 < undoCurrent_; ++k) Slot(k) = Slot(k + 1);
  --undoCurrent_;
  undoTop_ = undoCurrent_;
  // A saved position after the step comes one nearer with it; the two
  // positions around the step held the same state.
  if (undoSaved_ > step) --undoSaved_;
  CheckRing(*this);
  return true;
}

const char* FractalLocation::UndoLabel() const {
  return CanUndo() ? Slot(undoCurrent_ - 1).label : nullptr;
}

const char* FractalLocation::RedoLabel() const {
  return CanRedo() ? Slot(undoCurrent_).label : nullptr;
}

void FractalLocation::StepBack() {
  if (!CanUndo()) return;
  --undoCurrent_;
  SwapUndoState(Slot(undoCurrent_));
  CheckRing(*this);
}

void FractalLocation::StepForward() {
  if (!CanRedo()) return;
  SwapUndoState(Slot(undoCurrent_));
  ++undoCurrent_;
  CheckRing(*this);
}

void FractalLocation::CaptureState(LocationUndoStep& step) const {
  GetCentre(&step.centreX, &step.centreY);
  step.topMidX = Sum(Half(Sum(upperLeftX, upperRightX)), snapOffsetX);
  step.topMidY = Sum(Half(Sum(upperLeftY, upperRightY)), snapOffsetY);
  step.juliaX = juliaX;
  step.juliaY = juliaY;
}

void FractalLocation::ApplyState(const LocationUndoStep& step) {
  juliaX = step.juliaX;
  juliaY = step.juliaY;
  // From the top midpoint to the centre is half the frame height.
  rowStepX = WrappingTimesInt(Difference(step.centreX, step.topMidX), 2);
  rowStepX.DivideInt(gridHeight);
  rowStepY = WrappingTimesInt(Difference(step.centreY, step.topMidY), 2);
  rowStepY.DivideInt(gridHeight);
  columnStepX = Negative(rowStepY);
  columnStepY = rowStepX;
  // The corners lie about the step's own two points rather than about steps
  // rounded to whole cells: the frame's centre and top midpoint are then the
  // step's to the last bit, so that capturing the state again gives the very
  // state applied and a saved location reads back and saves as the same bytes.
  const FixedNumber halfWidthX = Half(WrappingTimesInt(columnStepX, gridWidth));
  const FixedNumber halfWidthY = Half(WrappingTimesInt(columnStepY, gridWidth));
  upperLeftX = Difference(step.topMidX, halfWidthX);
  upperLeftY = Difference(step.topMidY, halfWidthY);
  upperRightX = Sum(step.topMidX, halfWidthX);
  upperRightY = Sum(step.topMidY, halfWidthY);
  bottomRightX = Difference(WrappingTimesInt(step.centreX, 2), upperLeftX);
  bottomRightY = Difference(WrappingTimesInt(step.centreY, 2), upperLeftY);
  FindSymmetryLines();
}

void FractalLocation::SwapUndoState(LocationUndoStep& step) {
  const LocationUndoStep stored = step;
  CaptureState(step);
  ApplyState(stored);
}

}  // namespace engine

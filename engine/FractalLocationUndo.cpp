#include "engine/FixedArithmetic.h"
#include "engine/FractalLocation.h"

namespace engine {

using namespace fixedarithmetic;

void FractalLocation::PushUndo(const char* label, bool merge) {
  if (merge && undoCurrent > undoBottom &&
      undoRing[(undoCurrent - 1) % kUndoSteps].label == label) {
    return;  // the step before already holds the state to return to
  }
  LocationUndoStep& step = undoRing[undoCurrent % kUndoSteps];
  step.label = label;
  CaptureState(step);
  // The saved state lay among the redo steps, which are gone now.
  if (undoSaved > undoCurrent) undoSaved = -1;
  ++undoCurrent;
  undoTop = undoCurrent;
  if (undoCurrent - undoBottom > kUndoSteps) undoBottom = undoCurrent - kUndoSteps;
}

bool FractalLocation::WithdrawUndoStep(std::int32_t step, const char* label) {
  if (step < undoBottom || step >= undoCurrent || undoRing[step % kUndoSteps].label != label) {
    return false;
  }
  for (std::int32_t k = step; k + 1 < undoCurrent; ++k) {
    undoRing[k % kUndoSteps] = undoRing[(k + 1) % kUndoSteps];
  }
  --undoCurrent;
  undoTop = undoCurrent;
  // A saved position after the step comes one nearer with it; the two
  // positions around the step held the same state.
  if (undoSaved > step) --undoSaved;
  return true;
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
  rowStepX = Times(Difference(step.centreX, step.topMidX), 2);
  rowStepX.DivideInt(gridHeight);
  rowStepY = Times(Difference(step.centreY, step.topMidY), 2);
  rowStepY.DivideInt(gridHeight);
  columnStepX = Negative(rowStepY);
  columnStepY = rowStepX;
  // The corners lie about the step's own two points rather than about steps
  // rounded to whole cells: the frame's centre and top midpoint are then the
  // step's to the last bit, so that capturing the state again gives the very
  // state applied and a saved location reads back and saves as the same bytes.
  const FixedNumber halfWidthX = Half(Times(columnStepX, gridWidth));
  const FixedNumber halfWidthY = Half(Times(columnStepY, gridWidth));
  upperLeftX = Difference(step.topMidX, halfWidthX);
  upperLeftY = Difference(step.topMidY, halfWidthY);
  upperRightX = Sum(step.topMidX, halfWidthX);
  upperRightY = Sum(step.topMidY, halfWidthY);
  bottomRightX = Difference(Times(step.centreX, 2), upperLeftX);
  bottomRightY = Difference(Times(step.centreY, 2), upperLeftY);
  FindSymmetryLines();
}

void FractalLocation::SwapUndoState(LocationUndoStep& step) {
  const LocationUndoStep stored = step;
  CaptureState(step);
  ApplyState(stored);
}

}  // namespace engine

// The location's undo ring, driven the way the document drives it.
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/FractalLocation.h"
#include "support/FixedTestSupport.h"
#include "support/LocationTestSupport.h"

namespace engine {

using namespace fixedtest;

namespace {

// The ring of 500 steps is about 3 MB; the location itself must stay small
// enough for a worker's 2 MiB stack, and is never copied by accident.
static_assert(sizeof(FractalLocation) < 64 * 1024);
static_assert(!std::is_copy_constructible_v<FractalLocation>);
static_assert(!std::is_copy_assignable_v<FractalLocation>);

bool Modified(const FractalLocation& l) {
  return !l.IsAtSaved();
}

// The same frame within the last word: the frame rebuilt from a state is
// square, while one turned corner by corner is only square within that.
bool SameFrame(const FractalLocation& a, const FractalLocation& b) {
  const FixedNumber FractalLocation::*numbers[] = {
      &FractalLocation::upperLeftX,  &FractalLocation::upperLeftY,   &FractalLocation::upperRightX,
      &FractalLocation::upperRightY, &FractalLocation::bottomRightX, &FractalLocation::bottomRightY,
      &FractalLocation::juliaX,      &FractalLocation::juliaY};
  for (auto number : numbers) {
    if (abs(ValueOf(a.*number) - ValueOf(b.*number)) >= mpz_class(1) << 64) return false;
  }
  return true;
}

TEST(LocationUndo, LocationUndo_KeepsTheNewest500Steps) {
  auto location = MakeLocation(64, 48);
  FractalLocation& l = *location;
  for (int k = 0; k < 600; ++k) {
    l.PushUndo(kUndoZoomIn, false);
    l.ZoomRect(10, 10, 10, 10, 2);
  }
  EXPECT_EQ(l.UndoBottom(), 100);
  EXPECT_EQ(l.CurrentStep(), 600);
  EXPECT_EQ(l.UndoTop(), 600);
  int undone = 0;
  while (l.CanUndo()) {
    EXPECT_EQ(l.UndoLabel(), kUndoZoomIn);
    l.StepBack();
    ++undone;
  }
  EXPECT_EQ(undone, 500);
  // Back at the frame before the 101st zoom.
  EXPECT_NEAR(l.zoomCount, std::log2(4.201 / 4.2) + 100, 1e-6);
}

TEST(LocationUndo, LocationUndo_MergesOnlyWithTheNewestStepOfTheSameLabel) {
  auto location = MakeLocation(64, 48);
  FractalLocation& l = *location;
  l.PushUndo(kUndoKeyboardMove, true);
  l.Scroll(1, 0);
  l.PushUndo(kUndoKeyboardMove, true);
  l.Scroll(1, 0);
  EXPECT_EQ(l.CurrentStep(), 1);
  l.PushUndo(kUndoZoomIn, true);
  l.PushUndo(kUndoKeyboardMove, true);
  EXPECT_EQ(l.CurrentStep(), 3);
  // Labels are compared by address, not by their characters.
  static const char kLookalike[] = "Keyboard Move";
  l.PushUndo(kLookalike, true);
  EXPECT_EQ(l.CurrentStep(), 4);
  // The merged step returns to the state before the first move.
  auto start = MakeLocation(64, 48);
  l.StepBack();
  l.StepBack();
  l.StepBack();
  l.StepBack();
  EXPECT_TRUE(SameFrame(l, *start));
  EXPECT_FALSE(l.CanUndo());
}

TEST(LocationUndo, LocationUndo_UndoAndRedoExchangeStates) {
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  l.PushUndo(kUndoRotate, false);
  l.Rotate(0.8);
  l.PushUndo(kUndoZoom, false);
  l.ZoomRect(30, 40, 320, 240, 3);
  auto after = MakeLocation(640, 480);
  after->CopyFrom(l);
  l.StepBack();
  l.StepBack();
  EXPECT_TRUE(SameFrame(l, *MakeLocation(640, 480)));
  EXPECT_TRUE(l.CanRedo());
  l.StepForward();
  l.StepForward();
  EXPECT_FALSE(l.CanRedo());
  EXPECT_TRUE(SameFrame(l, *after));
}

TEST(LocationUndo, LocationUndo_ANewStepDropsTheRedoStepsAndAnUnreachableSave) {
  auto location = MakeLocation(64, 48);
  FractalLocation& l = *location;
  EXPECT_FALSE(Modified(l));
  l.PushUndo(kUndoMove, false);
  l.Scroll(2, 2);
  EXPECT_TRUE(Modified(l));
  l.StepBack();
  EXPECT_FALSE(Modified(l));

  l.PushUndo(kUndoMove, false);
  l.PushUndo(kUndoMove, false);
  l.MarkSaved();  // saved here
  l.StepBack();
  l.StepBack();
  EXPECT_TRUE(Modified(l));
  l.PushUndo(kUndoReset, false);  // the saved state lay among the redo steps
  EXPECT_EQ(l.SavedStep(), -1);
  EXPECT_EQ(l.UndoTop(), l.CurrentStep());
  EXPECT_FALSE(l.CanRedo());
  l.StepBack();
  EXPECT_TRUE(Modified(l));
}

TEST(LocationUndo, LocationUndo_WithdrawsItsOwnStepWhereverItLies) {
  auto location = MakeLocation(64, 48);
  FractalLocation& l = *location;
  l.PushUndo(kUndoMove, false);  // a drag's press, which then moves nothing
  const int press = l.CurrentStep() - 1;
  l.MarkSaved();  // saved meanwhile: the same state
  l.PushUndo(kUndoZoomIn, false);
  l.ZoomRect(10, 10, 10, 10, 2);
  auto zoomed = MakeLocation(64, 48);
  zoomed->CopyFrom(l);

  EXPECT_FALSE(l.WithdrawUndoStep(press, kUndoZoom)) << "another label is another step";
  ASSERT_TRUE(l.WithdrawUndoStep(press, kUndoMove));
  EXPECT_EQ(l.CurrentStep(), 1);
  EXPECT_EQ(l.UndoTop(), 1);
  EXPECT_EQ(l.UndoLabel(), kUndoZoomIn);
  EXPECT_EQ(l.SavedStep(), 0);
  EXPECT_TRUE(SameFrame(l, *zoomed)) << "the zoom stays";
  l.StepBack();
  EXPECT_TRUE(SameFrame(l, *MakeLocation(64, 48)));
  EXPECT_FALSE(Modified(l));

  // A step undone meanwhile is no longer there to withdraw.
  l.PushUndo(kUndoRotate, false);
  l.StepBack();
  EXPECT_FALSE(l.WithdrawUndoStep(0, kUndoRotate));
  EXPECT_TRUE(l.CanRedo());
}

TEST(LocationUndo, LocationUndo_AStateRebuildsTheFrameForAnotherGrid) {
  auto wide = MakeLocation(640, 480);
  wide->juliaX.Parse("0.25");
  LocationUndoStep step;
  wide->CaptureState(step);
  auto square = MakeLocation(480, 480);
  square->ApplyState(step);
  FixedNumber cx, cy, height;
  square->GetCentre(&cx, &cy);
  EXPECT_LT(std::fabs(cx.ToDouble()), 1e-100);
  EXPECT_LT(std::fabs(cy.ToDouble()), 1e-100);
  square->GetHeight(height);
  EXPECT_NEAR(height.ToDouble(), 4.2, 1e-12);
  FixedNumber width = square->upperRightX;
  width.Subtract(square->upperLeftX);
  EXPECT_NEAR(width.ToDouble(), 4.2, 1e-12);
  EXPECT_EQ(square->juliaX.ToDouble(), 0.25);
  EXPECT_EQ(square->symmetryRow, 240);
  EXPECT_EQ(square->symmetryColumn, 240);
}

}  // namespace

}  // namespace engine

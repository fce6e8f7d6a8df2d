/*
 * Feeds each kind of mouse drag a scripted press, moves, ticks and a release or cancel, then
 * checks what it did to a real document's location and undo history. The drags reach that document
 * through a host that applies scrolling for real, runs preview drawing without a painter and
 * records what the panes are told. The Julia seed drag works on two documents: the host's supplies
 * the point under the mouse, and a second one receives the seed. Each test or table case builds a
 * fresh host, so undo counts start from zero.
 */
#include "app/view/ViewDrag.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QString>
#include <QWidget>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "../DocumentTestSupport.h"
#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "app/MandBitmap.h"
#include "app/Palette.h"

using namespace app::view;

namespace app {
namespace {

// One grid cell per pixel unless a test sets a virtual screen. The centre is (50, 40), which the
// rotation test's coordinates rely on.
constexpr int kWidth = 100, kHeight = 80;

// A calculated document of its own, no workers, its picture the host's
// The view the seed window is bound to, as a drag reaches it: its document
// and its window.
class SeedViewStandIn : public ExploredView {
 public:
  // Keeps a reference only, so the document must outlive this view.
  explicit SeedViewStandIn(CZephonDoc& doc) : doc_(doc) {}
  CZephonDoc* GetDocument() const override { return &doc_; }
  MandBitmap& DisplayBitmap() override { return bitmap_; }
  QPoint CursorPoint() const override { return {}; }
  void Zoom(int, int, int, int, double, bool) override {}
  void ChangeZoomCount(double, bool) override {}
  void ApplyRotation(double) override {}
  void SetIterationLimit(qint64) override {}
  void ShowIterationLimit(int, qint64) override {}
  bool GetCalcClientSize(int*, int*) override { return false; }
  void SetViewClientSize(int, int) override {}
  void RefreshToolWindows() override {}
  bool HandleCommand(int) override { return false; }
  void AddCommand(int, framework::ui::CommandTarget::Handler,
                  framework::ui::CommandTarget::UpdateHandler) override {}
  void AnimateMovieZoom(int, int, int, int) override {}
  framework::ui::View& Widget() override { return widget_; }

 private:
  CZephonDoc& doc_;
  MandBitmap bitmap_;
  framework::ui::View widget_{nullptr};
};

// display bitmap; the panes and repaints recorded.
class FakeHost : public DragHost {
 public:
  // The bitmap is attached before the document is set up and calculated. MarkSaved comes after the
  // calculation, so that IsModified later tells of the drag alone. The checks are EXPECT because
  // the ASSERT macros return from the function, which a constructor does not allow.
  FakeHost() {
    doc.SetDisplayBitmap(&bitmap);
    EXPECT_TRUE(doc.OnNewDocument());
    doctest::Calculate(doc, kWidth, kHeight);
    doc.MarkSaved();
    EXPECT_TRUE(seedDoc.OnNewDocument());
  }

  CZephonDoc* GetDocument() const override { return &doc; }
  MandBitmap& DisplayBitmap() override { return bitmap; }
  // Runs the drawing at once with a null painter, so a drag's drawing code must cope with having
  // none. The count shows that a preview took place.
  void Preview(const std::function<void(QPainter*)>& draw) override {
    draw(nullptr);
    ++previews;
  }
  void EndPreview() override {}
  engine::HomeWork* StopCalculation() override { return &doc.GetHomeWork(); }
  // Without cells the document scrolls by pixels and its own answer is passed on, which can differ
  // from (dx, dy) on a finer grid. Given cells, it moves by exactly those and reports them back.
  QPoint MoveStep(int dx, int dy, std::optional<QPoint> cells) override {
    if (!cells) return doc.Scroll(dx, dy);
    doc.ScrollCells(cells->x(), cells->y());
    return *cells;
  }
  double MaxZoomCount() const override { return 40.0; }
  void ShowZoomPane(double zoomCount) override { zoomPane = zoomCount; }
  void ShowAnglePane(double radians) override { anglePane = radians; }
  void StatusSetRotation(double /*radians*/) override {}
  void ShowSizeOrPaused() override {}
  void ShowPaneText(const QString& text) override { paneText = text.toStdString(); }
  void RefreshToolWindows() override {}
  void RebuildGrid() override { ++gridsBuilt; }
  void UpdatePicture(const QRect& /*rect*/) override {}
  void RepaintNow() override {}
  // A tick takes the mouse position from here and not from the last Move, so a test sets cursor
  // before it calls Tick.
  QPoint CursorInBitmap() const override { return cursor; }
  void InvalidateJuliaSeedMarkers() override {}
  ExploredView* SeedView() const override { return seedView; }

  // The documents' palette, there before them and gone after.
  struct SharedPalette {
    // The body runs once the palette member is built, and the destructor's body runs before it is
    // destroyed, so the shared pointer never refers to a dead palette.
    SharedPalette() { CZephonDoc::SetSharedPalette(&palette); }
    ~SharedPalette() { CZephonDoc::SetSharedPalette(nullptr); }
    Palette palette;
  };

  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. The palette and the bitmap must stay above the documents that use them.
  TestSettingsStore settings;
  SharedPalette palette;
  MandBitmap bitmap;
  // Mutable because the const GetDocument hands out a pointer through which the document can be
  // changed.
  mutable CZephonDoc doc;
  QPoint cursor;
  // The Julia document the seed window is bound to, once seedView is set.
  mutable CZephonDoc seedDoc;
  // Refers to seedDoc, so it stays declared below it. A drag sees it only after a test points
  // seedView here.
  SeedViewStandIn seedWidget{seedDoc};
  ExploredView* seedView = nullptr;

  int previews = 0;
  int gridsBuilt = 0;
  double zoomPane = -1, anglePane = -1;
  std::string paneText;
};

// The number of steps that can be undone, counted from the oldest one still kept.
int UndoSteps(const engine::FractalLocation& location) {
  return location.CurrentStep() - location.UndoBottom();
}

// The plane points of two cells (a - dx, b - dy): taken before a move by
// (dx, dy) cells, they are those of cells (a, b) after it.
std::vector<engine::FixedNumber> PlanePoints(const engine::FractalLocation& location,
                                             QPoint d = {}) {
  // Two points are enough to reveal a shift, a change of scale or a turn. With d = (20, 10) the
  // cells read are (10, 20) and (50, 0), whose points a move by d brings to (30, 30) and (70, 10).
  std::vector<engine::FixedNumber> points;
  for (const QPoint cell : {QPoint(30, 30), QPoint(70, 10)}) {
    engine::FixedNumber x, y;
    location.PixelToComplex(cell.x() - d.x(), cell.y() - d.y(), x, y);
    points.push_back(x);
    points.push_back(y);
  }
  return points;
}

// Goes by the length of a, so b must be at least as long; PlanePoints gives four numbers each
// time. The comparison is approximate because moving there and back may round.
bool NearlySame(const std::vector<engine::FixedNumber>& a,
                const std::vector<engine::FixedNumber>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (!a[i].IsNearlyEqual(b[i])) return false;
  return true;
}

TEST(ViewDrag, TheFactoryMakesOneDragPerActionAndNoneForIdle) {
  FakeHost host;
  for (int action : {0, 1, 2, 3, 4}) {
    const auto drag = ViewDrag::Make(action, host);
    ASSERT_TRUE(drag) << action;
    EXPECT_EQ(drag->Kind(), action);
  }
  // The cast gives the braced list a single element type, which the loop needs to deduce it.
  for (int action : {int(ViewDrag::kIdle), 6, -1})
    EXPECT_FALSE(ViewDrag::Make(action, host)) << action;
}

TEST(ViewDrag, MoveDragMovesTheLocationByTheCellsDraggedAsOneStep) {
  const struct {
    const char* name;
    std::vector<QPoint> moves;
    Qt::KeyboardModifiers modifiers;
    // The net move expected from the press at (40, 40). In the first shift case (50, 43) is 10
    // across and 3 down, which fixes the horizontal axis; (52, 70) then counts as (12, 0),
    // although it lies further down than across.
    QPoint cells;
  } cases[] = {
      {"free", {{50, 45}, {60, 50}}, Qt::NoModifier, {20, 10}},
      {"shift keeps the first axis", {{50, 43}, {52, 70}}, Qt::ShiftModifier, {12, 0}},
      {"shift, leaning vertical", {{41, 50}, {70, 52}}, Qt::ShiftModifier, {0, 12}},
      {"back to the press", {{50, 45}, {40, 40}}, Qt::NoModifier, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    engine::FractalLocation& location = host.doc.Location();
    // Has to be read before the drag, while the location is still unmoved.
    const auto before = PlanePoints(location, c.cells);
    auto drag = ViewDrag::Make(ViewDrag::kMove, host);
    drag->Press({40, 40}, Qt::NoModifier);
    for (const QPoint p : c.moves) drag->Move(p, c.modifiers);
    EXPECT_EQ(drag->GridOffset(), c.cells) << "the grid lines follow the picture";
    drag->Release();
    EXPECT_TRUE(NearlySame(PlanePoints(location), before));
    const bool moved = !c.cells.isNull();
    // Several moves share one step, and a drag that ends where it began leaves none.
    EXPECT_EQ(UndoSteps(location), moved ? 1 : 0);
    if (moved) {
      EXPECT_EQ(host.doc.UndoLabel(), "Move");
    }
  }
}

TEST(ViewDrag, CancelPutsTheLocationBackAndWithdrawsTheDragsStep) {
  for (int action : {ViewDrag::kMove, ViewDrag::kScale, ViewDrag::kRotate}) {
    SCOPED_TRACE(action);
    FakeHost host;
    engine::FractalLocation& location = host.doc.Location();
    const auto before = PlanePoints(location);
    const double zoomCount = location.zoomCount, rotation = location.rotation;
    auto drag = ViewDrag::Make(action, host);
    drag->Press({80, 40}, Qt::NoModifier);
    drag->Move({60, 10}, Qt::NoModifier);
    drag->Move({30, 20}, Qt::NoModifier);
    // The step exists already during the drag, even for scaling and rotating, which only preview
    // until the release. Without this check the zero expected after Cancel could pass with nothing
    // withdrawn.
    ASSERT_EQ(UndoSteps(location), 1);
    drag->Cancel();
    EXPECT_TRUE(NearlySame(PlanePoints(location), before));
    // Zoom and rotation must come back exactly, unlike the plane points, which are compared
    // approximately.
    EXPECT_EQ(location.zoomCount, zoomCount);
    EXPECT_EQ(location.rotation, rotation);
    EXPECT_EQ(UndoSteps(location), 0);
    EXPECT_FALSE(host.doc.IsModified());
  }
}

// 1.6 cells a pixel across: each one-pixel step moves one cell, while the
// three pixels at once come to four (or five); Esc goes back by the cells.
TEST(ViewDrag, CancelOnAFinerGridGoesBackByTheCellsMovedNotThePixels) {
  FakeHost host;
  host.doc.Grid()->SetVirtualScreen(true, 160, 120, kWidth, kHeight);
  host.doc.SetGridSize(kWidth, kHeight);
  // Stops the test if the finer grid did not take effect: with one cell per pixel, going back by
  // pixels or by cells would give the same result.
  ASSERT_EQ(host.doc.Grid()->Width(), 160);
  engine::FractalLocation& location = host.doc.Location();
  const auto before = PlanePoints(location);
  auto drag = ViewDrag::Make(ViewDrag::kMove, host);
  drag->Press({40, 40}, Qt::NoModifier);
  for (int x : {41, 42, 43}) drag->Move({x, 40}, Qt::NoModifier);
  ASSERT_EQ(static_cast<const MoveDrag&>(*drag).Cells(), QPoint(3, 0));
  drag->Cancel();
  EXPECT_TRUE(NearlySame(PlanePoints(location), before));
}

TEST(ViewDrag, ScaleDragPreviewsThenZoomsAboutThePressAtTheRelease) {
  FakeHost host;
  engine::FractalLocation& location = host.doc.Location();
  const double zoomCount = location.zoomCount;
  engine::FixedNumber px, py;
  // The plane point under the press, kept to compare with the one found there after the zoom.
  location.PixelToComplex(50, 70, px, py);
  auto drag = ViewDrag::Make(ViewDrag::kScale, host);
  drag->Press({50, 70}, Qt::NoModifier);
  // 80 pixels up per doubling.
  drag->Move({50, 70 - 160}, Qt::NoModifier);
  // The move ends at y = -90, well above the picture, and still counts in full: 160 / 80 gives 2
  // doublings.
  EXPECT_EQ(location.zoomCount, zoomCount) << "only a preview while dragging";
  EXPECT_DOUBLE_EQ(host.zoomPane, zoomCount + 2.0);
  EXPECT_GT(host.previews, 0);
  drag->Release();
  EXPECT_NEAR(location.zoomCount, zoomCount + 2.0, 1e-6);
  EXPECT_EQ(UndoSteps(location), 1);
  EXPECT_EQ(host.doc.UndoLabel(), "Zoom");
  // The pressed point stays where it was.
  engine::FixedNumber qx, qy;
  location.PixelToComplex(50, 70, qx, qy);
  // Read after the zoom, so this is the new cell size. Two doublings make cells four times
  // smaller, and the tolerance of 4 cells is therefore one cell of the old picture.
  const double cell = std::fabs(location.columnStepX.ToDouble());
  EXPECT_NEAR(qx.ToDouble(), px.ToDouble(), 4 * cell);
  EXPECT_NEAR(qy.ToDouble(), py.ToDouble(), 4 * cell);

  // Up and back down to the press: nothing changes, no step is left.
  drag = ViewDrag::Make(ViewDrag::kScale, host);
  drag->Press({50, 40}, Qt::NoModifier);
  drag->Move({50, 0}, Qt::NoModifier);
  drag->Move({50, 40}, Qt::NoModifier);
  drag->Release();
  // The one step left is that of the first drag.
  EXPECT_EQ(UndoSteps(location), 1);
}

TEST(ViewDrag, RotateDragTurnsBySweptAngleAndShiftSnapsToEighthTurns) {
  // Pressed right of the centre (50, 40), dragged to `degrees` about it.
  const struct {
    double degrees;
    Qt::KeyboardModifiers modifiers;
    double turned;  // degrees
  } cases[] = {
      {90, Qt::NoModifier, 90},     {30, Qt::NoModifier, 30},      {50, Qt::ShiftModifier, 45},
      {100, Qt::ShiftModifier, 90}, {-30, Qt::ShiftModifier, -45}, {170, Qt::ShiftModifier, 180},
      {20, Qt::ShiftModifier, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    FakeHost host;
    engine::FractalLocation& location = host.doc.Location();
    ASSERT_EQ(location.rotation, 0.0);
    auto drag = ViewDrag::Make(ViewDrag::kRotate, host);
    // The press lies at angle zero, so the angle swept equals the angle of the end point.
    drag->Press({80, 40}, Qt::NoModifier);
    const double a = c.degrees * M_PI / 180;
    // A point 30 pixels from the centre, with the sine subtracted because screen y points down: 90
    // degrees gives (50, 10) and 30 degrees gives (76, 25). Positive angles thus run anticlockwise
    // on the screen.
    drag->Move({50 + int(std::lround(30 * std::cos(a))), 40 - int(std::lround(30 * std::sin(a)))},
               c.modifiers);
    EXPECT_EQ(location.rotation, 0.0) << "only a preview while dragging";
    drag->Release();
    // Rounding shifts the end point by at most about 0.71 pixel, which at radius 30 is under 0.024
    // radians. Snapped angles lose that error, hence their much tighter limit.
    const double want = c.turned * M_PI / 180;
    // Rounded to pixels, a free drag turns within a degree and a half.
    const double tolerance = c.modifiers ? 1e-12 : 0.025;
    // The remainder folds the difference into -pi to pi, so that a half turn either way, or -45
    // and 315 degrees, count as equal.
    EXPECT_NEAR(std::remainder(location.rotation - want, 2 * M_PI), 0.0, tolerance);
    if (c.turned != 0) {
      EXPECT_NEAR(std::remainder(host.anglePane - want, 2 * M_PI), 0.0, tolerance);
    }
    // With shift, 20 degrees is nearer to 0 than to 45, so nothing turns and no step remains.
    EXPECT_EQ(UndoSteps(location), c.turned != 0 ? 1 : 0);
  }
}

TEST(ViewDrag, JuliaSeedDragSetsTheBoundSeedFromThePointUnderTheMouse) {
  FakeHost host;
  host.seedView = &host.seedWidget;
  const engine::FractalLocation& points = host.doc.Location();
  engine::FractalLocation& seed = host.seedDoc.Location();
  // Copies, since the drag overwrites the seed and Cancel is checked against these values.
  const engine::FixedNumber x0 = seed.juliaX, y0 = seed.juliaY;
  const auto under = [&](QPoint p) {
    engine::FixedNumber x, y;
    points.PixelToComplex(p.x(), p.y(), x, y);  // the grid is the picture's size
    return std::pair(x, y);
  };

  // The press sets the seed at once; each tick follows the mouse, all in
  // one step.
  host.cursor = {30, 20};
  auto drag = ViewDrag::Make(ViewDrag::kJuliaSeed, host);
  drag->Press({30, 20}, Qt::AltModifier);
  EXPECT_TRUE(seed.juliaX.IsNearlyEqual(under({30, 20}).first));
  EXPECT_TRUE(seed.juliaY.IsNearlyEqual(under({30, 20}).second));
  host.cursor = {60, 50};
  drag->Move({60, 50}, Qt::AltModifier);
  // The seed is checked after the tick, with the cursor already at the new point.
  drag->Tick();
  EXPECT_TRUE(seed.juliaX.IsNearlyEqual(under({60, 50}).first));
  EXPECT_EQ(UndoSteps(seed), 1);
  EXPECT_EQ(host.seedDoc.UndoLabel(), "Julia Seed");
  EXPECT_EQ(UndoSteps(points), 0) << "the point document is untouched";

  // Esc puts the seed back and keeps the step.
  drag->Cancel();
  EXPECT_TRUE(seed.juliaX.IsNearlyEqual(x0) && seed.juliaY.IsNearlyEqual(y0));
  // Differs from the move, scale and rotate drags, whose Cancel withdraws the step.
  EXPECT_EQ(UndoSteps(seed), 1);

  // A click leaves the seed under it; a drag that ends back there
  // withdraws its own step.
  host.cursor = {30, 20};
  drag = ViewDrag::Make(ViewDrag::kJuliaSeed, host);
  drag->Press({30, 20}, Qt::AltModifier);
  drag->Release();
  // One step from the cancelled drag and one from this click, which keeps its step although the
  // mouse never moved.
  ASSERT_EQ(UndoSteps(seed), 2);
  const auto start = std::pair(seed.juliaX, seed.juliaY);
  drag = ViewDrag::Make(ViewDrag::kJuliaSeed, host);
  drag->Press({30, 20}, Qt::AltModifier);
  // The press opens a step even though it sets the seed to the value it already has.
  ASSERT_EQ(UndoSteps(seed), 3);
  host.cursor = {70, 10};
  drag->Tick();
  host.cursor = {30, 20};
  drag->Tick();
  drag->Release();
  EXPECT_TRUE(seed.juliaX.IsNearlyEqual(start.first) && seed.juliaY.IsNearlyEqual(start.second));
  // Only the third step is gone; the two earlier ones stay.
  EXPECT_EQ(UndoSteps(seed), 2);
}

TEST(ViewDrag, CalculationPathCollectsTheOrbitOfThePointUnderTheMouse) {
  FakeHost host;
  const engine::FractalLocation& location = host.doc.Location();
  int column = 0, row = 0;
  location.ComplexToPixelFloat(-0.1, 0.1, column, row);
  ASSERT_TRUE(column >= 0 && column < kWidth && row >= 0 && row < kHeight);
  const QPoint inside(column, row);
  auto drag = ViewDrag::Make(ViewDrag::kCalcPath, host);
  drag->Press(inside, Qt::ControlModifier | Qt::ShiftModifier);
  // A reference into the drag, so the later Move shows through it. It is valid only while this
  // drag lives.
  const auto& path = static_cast<const CalcPathDrag&>(*drag).Points();
  ASSERT_GE(path.size(), 3u) << "a point in the main cardioid settles";
  EXPECT_EQ(path.front(), inside);
  // The next points are the pixels of the orbit z -> z^2 + c from z = c.
  engine::FixedNumber cx, cy;
  // Converted back from the pixel, because rounding to a pixel moved the point away from (-0.1,
  // 0.1), and the orbit must start from the c the drag uses.
  location.PixelToComplex(inside.x(), inside.y(), cx, cy);
  const std::complex<double> c(cx.ToDouble(), cy.ToDouble());
  std::complex<double> z = c;
  for (size_t i = 1; i < 3; ++i) {
    z = z * z + c;
    location.ComplexToPixelFloat(z.real(), z.imag(), column, row);
    // One pixel of leeway for rounding in the conversion.
    EXPECT_LE((path[i] - QPoint(column, row)).manhattanLength(), 1) << i;
  }
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(host.paneText.rfind("Cycle of length", 0), 0u) << host.paneText;

  // A point far outside (0.78 + 0.84i) escapes within a few steps.
  drag->Move({99, 0}, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), QPoint(99, 0));
  // From c = 0.78 + 0.84i the first step gives about 0.68 + 2.15i, already more than 2 from the
  // origin, so the path stays short.
  EXPECT_LT(path.size(), 10u);
  drag->Release();
  EXPECT_EQ(host.paneText, "For Help, press F1");
  // Showing the path changes nothing in the document, so there is no step to undo.
  EXPECT_FALSE(host.doc.CanUndo());
}

}  // namespace
}  // namespace app

// The view on the offscreen platform, over real documents calculated by a
// real pool: the picture of a new document, zooms against the plane's own
// arithmetic, reuse of the kept cells, drags and their undo steps, keys, the
// wheel, sizing, the plug-in dialogs and the workers' reports.
#include "app/view/CZephonView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PluginDialogHelpers.h"
#include "PluginTestFolder.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestPluginProbe.h"
#include "TestSettingsStore.h"
#include "app/AppEvents.h"
#include "app/CalculatorHandOver.h"
#include "app/Commands.h"
#include "app/MouseActionTable.h"
#include "app/PaletteEditorRoute.h"
#include "app/ToolWindows.h"
#include "app/ViewNotices.h"
#include "app/shell/CChildFrame.h"
#include "app/tools/PaletteEditor.h"
#include "engine/CalcThreadPool.h"
#include "engine/IterDataBase.h"
#include "engine/VariousSettings.h"
#include "framework/EventTrace.h"
#include "framework/VerticalBlank.h"
#include "framework/ui/BitmapDrawing.h"
#include "framework/ui/CommandRouter.h"
#include "framework/ui/CommandTarget.h"
#include "framework/ui/DisplayPalette.h"
#include "framework/ui/VarlowDialog.h"
#include "platform/SharedLibrary.h"

using namespace app::shell;
using namespace app::tools;
using namespace app::view;

namespace app {
namespace {

constexpr const char* kAccuracyMessage =
    "You have reached the accuracy limits of this fractal plug-in.\nFurther zooming will not be "
    "allowed, to avoid degrading the image quality.";

// What the view told the tool windows: the binding, and the notices it
// posted, by name. Also what the Julia-seed window tells the views.
class RecordingToolWindows : public ToolWindows, public NoticeListener {
 public:
  void BindView(ExploredView*) override { calls.push_back("BindView"); }
  void OnNotice(const ViewNotice& notice) override {
    switch (notice.what) {
      case Notice::kLocation:
        calls.push_back("location");
        lastPendingZoom = notice.value;
        if (onAttach) onAttach();
        break;
      case Notice::kPendingZoom:
        calls.push_back("pending zoom");
        lastPendingZoom = notice.value;
        break;
      case Notice::kRotation:
        calls.push_back("rotation");
        lastRotation = notice.value;
        break;
      case Notice::kPause:
        calls.push_back(notice.value != 0 ? "pause 1" : "pause 0");
        break;
      case Notice::kCalculationDone:
        ++completions;
        break;
      case Notice::kColourIndex:
        markedIndex = notice.index;
        break;
      case Notice::kViewClosing:
        releases.push_back(notice.value != 0);
        break;
      default:
        break;
    }
  }
  // The view whose seed the seed window edits, and whether markers show
  // (its window open with "Display Julia seeds" checked).
  void SetSeedView(ExploredView* view) { Notices().SetSeeds({view, Notices().Seeds().shown}); }
  void SetSeedsShown(bool shown) { Notices().SetSeeds({Notices().Seeds().seedView, shown}); }

  NoticeSubscription subscription{this};
  // Called as the view brings the tool windows up to date after a change.
  std::function<void()> onAttach;

  std::vector<std::string> calls;
  std::vector<bool> releases;
  double lastPendingZoom = -1;
  double lastRotation = -1;
  int completions = 0;
  int markedIndex = -1;
};

int UndoSteps(const engine::FractalLocation& location) {
  return location.CurrentStep() - location.UndoBottom();
}

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() : pool_(3) {
    pool_.StartThreads();
    CZephonDoc::SetCalcPool(&pool_);
    SetToolWindows(&tools_);
    savedLeft_ = LeftMouseActions;
    savedRight_ = RightMouseActions;
    LeftMouseActions = {{kScrollFractal, kScaleFractal, kRotateFractal, kShowCalcPath,
                         kSetJuliaSeed, kNoClickAction, kNoClickAction, kNoClickAction, 0, 2}};
    RightMouseActions = {{kScaleFractal, kNoClickAction, kNoClickAction, kNoClickAction,
                          kNoClickAction, kNoClickAction, kNoClickAction, kNoClickAction, 4, 6}};
  }
  ~ViewTest() override {
    view_.reset();
    doc_.reset();
    LeftMouseActions = savedLeft_;
    RightMouseActions = savedRight_;
    SetToolWindows(nullptr);
    SetPaletteEditorCommands(nullptr);
    Notices().SetSeeds({});
    CZephonDoc::SetCalcPool(nullptr);
  }

  // A new document of the default formula (or the one handed over) shown in
  // a width x height view.
  void Open(int width, int height) {
    doc_ = std::make_unique<CZephonDoc>();
    view_ = std::make_unique<CZephonView>(doc_.get());
    view_->SetCalculationDoneHook([this] { ++done_; });
    ASSERT_TRUE(doc_->OnNewDocument());
    view_->resize(width, height);
    view_->show();
    QApplication::processEvents();
  }

  // A new Julia document of the built-in formula in a 40 x 30 view, beside
  // the point picture.
  void NewJuliaDocument(std::unique_ptr<CZephonDoc>& doc, std::unique_ptr<CZephonView>& view) {
    auto calculator = std::make_unique<engine::Calculator>();
    calculator->SelectDefault();
    ASSERT_TRUE(calculator->info->HasJulia());
    calculator->info->mode = 1;
    HandOverCalculator(std::move(calculator));
    doc = std::make_unique<CZephonDoc>();
    view = std::make_unique<CZephonView>(doc.get());
    ASSERT_TRUE(doc->OnNewDocument());
    view->resize(40, 30);
  }

  // A view of width x height showing a fixed virtual screen of gridWidth x
  // gridHeight cells, calculated from scratch.
  void OpenVirtualScreen(int width, int height, int gridWidth, int gridHeight) {
    Open(width, height);
    view_->StopCalculation();
    doc_->Grid()->SetVirtualScreen(true, gridWidth, gridHeight, width, height);
    doc_->SetGridSize(width, height);
    doc_->Grid()->Clear();
    doc_->RestartCalculation(false, 1.0);
  }

  // Waits for the grid to complete, then lets its 0x501 arrive: the worker
  // that finished the grid retires it and posts the message, and a stop
  // returns only once it is retired, so the message is then in the queue.
  bool WaitComplete(int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!doc_->Grid()->IsComplete()) {
      if (clock.elapsed() > timeoutMs) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    doc_->StopCalculation();
    QApplication::processEvents();
    return doc_->Grid()->IsComplete();
  }

  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), QPointF(view_->mapToGlobal(at)), button, buttons,
                      modifiers);
    QApplication::sendEvent(view_.get(), &event);
  }
  void Press(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
  }
  void MoveTo(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
  }
  void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view_.get(), &event);
  }
  void Wheel(QPoint at, int delta, Qt::MouseButtons buttons = Qt::NoButton) {
    QWheelEvent event(QPointF(at), QPointF(view_->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      buttons, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_.get(), &event);
  }

  engine::IterDataBase* Grid() const { return static_cast<engine::IterDataBase*>(doc_->Grid()); }
  double MaxZoom() const {
    const engine::PluginInfo& info = *doc_->GetCalculator().info;
    return info.modeSettings[info.mode & 1].maxZoomCount;
  }

  engine::CalcThreadPool pool_;
  TestSettingsStore settings_;
  RecordingToolWindows tools_;
  ScriptedUserMessages messages_;
  std::unique_ptr<CZephonDoc> doc_;
  std::unique_ptr<CZephonView> view_;
  int done_ = 0;
  MouseActionTable savedLeft_{}, savedRight_{};
};

// The plane point of a grid cell, at 120 words.
struct PlanePoint {
  engine::FixedNumber x, y;
};
PlanePoint CellPoint(const engine::FractalLocation& location, int a, int b) {
  PlanePoint p;
  location.PixelToComplex(a, b, p.x, p.y);
  return p;
}

// |a - b| <= bound, each coordinate.
bool Within(const engine::FixedNumber& a, const engine::FixedNumber& b,
            const engine::FixedNumber& bound) {
  engine::FixedNumber d;
  d.CopyFrom(a).Subtract(b);
  if (d.Sign() < 0) d.Negate();
  engine::FixedNumber m;
  m.CopyFrom(bound);
  if (m.Sign() < 0) m.Negate();
  return !m.IsLess(d);
}

TEST_F(ViewTest, NewDocumentShowsTheCompletePicture) {
  Open(96, 72);
  ASSERT_TRUE(WaitComplete());
  MandBitmap& bitmap = view_->DisplayBitmap();
  ASSERT_EQ(bitmap.width, 96);
  ASSERT_EQ(bitmap.height, 72);
  ASSERT_EQ(bitmap.bytesPerPixel, 1);
  // The grid painted afresh into a bitmap of our own is what the view holds.
  framework::Bitmap fresh;
  ASSERT_TRUE(fresh.Create(96, 72, 1));
  doc_->Grid()->PaintRect({0, 0, Grid()->Width(), Grid()->Height()}, 1, &fresh, nullptr, true);
  int differing = 0, distinct = 0;
  std::vector<bool> seen(256);
  for (int y = 0; y < 72; ++y) {
    for (int x = 0; x < 96; ++x) {
      const uint8_t index = *bitmap.GetPixelAddress(x, y);
      differing += index != *fresh.GetPixelAddress(x, y);
      if (!seen[index]) ++distinct, seen[index] = true;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(distinct, 4) << "the classic set shows several colours";
  // And the window shows those pixels in the palette's colours.
  const QImage shown = view_->grab().toImage();
  const QImage expected = framework::ui::BitmapImage(bitmap);
  for (QPoint p : {QPoint(0, 0), QPoint(48, 36), QPoint(95, 71), QPoint(20, 50)})
    EXPECT_EQ(shown.pixel(p) & 0xffffff, expected.pixel(p) & 0xffffff) << p.x() << "," << p.y();
  EXPECT_GE(tools_.completions, 1);
}

TEST_F(ViewTest, ZoomByTwoMovesThePointUnderTheSourceToTheDestination) {
  Open(120, 90);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  struct Case {
    QPoint source, destination;
    double factor;
  } cases[] = {{{30, 20}, {60, 45}, 2.0}, {{90, 70}, {90, 70}, 2.0}, {{61, 44}, {60, 45}, 3.0}};
  for (const Case& c : cases) {
    const PlanePoint before = CellPoint(location, c.source.x(), c.source.y());
    engine::FixedNumber step;
    step.CopyFrom(location.columnStepX);
    const double zoomCount = location.zoomCount;
    view_->Zoom(c.source.x(), c.source.y(), c.destination.x(), c.destination.y(), c.factor, false);
    // The new cell width is the old one over the factor.
    // (A factor other than 2 is quantised to 24 fraction bits on the way.)
    const double tolerance = std::ldexp(1.0, c.factor == 2.0 ? -40 : -20);
    EXPECT_NEAR(location.columnStepX.ToDouble() * c.factor, step.ToDouble(),
                std::fabs(step.ToDouble()) * tolerance);
    EXPECT_NEAR(location.zoomCount, zoomCount + std::log2(c.factor), 1e-6);
    // The point that was under the source lies under the destination, to
    // within the snap of the frame onto the axes (a cell at most).
    const PlanePoint after = CellPoint(location, c.destination.x(), c.destination.y());
    EXPECT_TRUE(Within(after.x, before.x, location.columnStepX))
        << after.x.ToDouble() << " " << before.x.ToDouble();
    EXPECT_TRUE(Within(after.y, before.y, location.columnStepX))
        << after.y.ToDouble() << " " << before.y.ToDouble();
    ASSERT_TRUE(WaitComplete());
  }
  EXPECT_EQ(UndoSteps(location), 3);
  EXPECT_STREQ(doc_->UndoLabel().c_str(), "Zoom In");
}

TEST_F(ViewTest, ZoomByTwoKeepsTheCellsThatLandOnCellsAndRecomputesTheRest) {
  Open(80, 60);
  ASSERT_TRUE(WaitComplete());
  const int w = Grid()->Width(), h = Grid()->Height();
  std::vector<int> old(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) old[size_t(y * w + x)] = doc_->Grid()->CellValue(x, y);
  const QPoint source(25, 17), destination(40, 30);
  view_->Zoom(source.x(), source.y(), destination.x(), destination.y(), 2.0, false);
  ASSERT_TRUE(WaitComplete());
  int kept = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      EXPECT_TRUE(doc_->Grid()->IsCellComputed(x, y)) << x << "," << y;
      if ((x - destination.x()) % 2 || (y - destination.y()) % 2) continue;
      const int ox = source.x() + (x - destination.x()) / 2;
      const int oy = source.y() + (y - destination.y()) / 2;
      if (ox < 0 || oy < 0 || ox >= w || oy >= h) continue;
      EXPECT_EQ(doc_->Grid()->CellValue(x, y), old[size_t(oy * w + ox)]) << x << "," << y;
      ++kept;
    }
  }
  EXPECT_GT(kept, w * h / 8);
}

TEST_F(ViewTest, DragsLeaveOneStepOrNoneAndEscWithdraws) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  engine::FixedNumber x0, y0;
  location.GetCentre(&x0, &y0);

  // A click without movement under the move action leaves nothing.
  Press({40, 40});
  Release({40, 40});
  EXPECT_FALSE(doc_->CanUndo());

  // A move drag is one "Move" step, however many moves it has.
  Press({40, 40});
  MoveTo({50, 45});
  MoveTo({60, 50});
  Release({60, 50});
  EXPECT_EQ(UndoSteps(location), 1);
  EXPECT_EQ(doc_->UndoLabel(), "Move");
  engine::FixedNumber x1, y1;
  location.GetCentre(&x1, &y1);
  EXPECT_LT(x1.ToDouble(), x0.ToDouble()) << "the picture moved right: the centre went left";
  ASSERT_TRUE(WaitComplete());

  // Esc during a drag moves the picture back and withdraws the step.
  Press({40, 40});
  MoveTo({20, 30});
  ASSERT_EQ(UndoSteps(location), 2);
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kCancelMouseAction));
  EXPECT_EQ(view_->CurrentMouseAction(), CZephonView::kIdle);
  EXPECT_EQ(UndoSteps(location), 1);
  engine::FixedNumber x2, y2;
  location.GetCentre(&x2, &y2);
  EXPECT_NEAR(x2.ToDouble(), x1.ToDouble(), 1e-12);
  EXPECT_NEAR(y2.ToDouble(), y1.ToDouble(), 1e-12);
  Release({20, 30});
  EXPECT_EQ(UndoSteps(location), 1);
  ASSERT_TRUE(WaitComplete());

  // Undo and redo take the picture back and forth.
  doc_->OnEditUndo();
  location.GetCentre(&x2, &y2);
  EXPECT_NEAR(x2.ToDouble(), x0.ToDouble(), 1e-12);
  EXPECT_TRUE(doc_->CanRedo());
  doc_->OnEditRedo();
  location.GetCentre(&x2, &y2);
  EXPECT_NEAR(x2.ToDouble(), x1.ToDouble(), 1e-12);
  ASSERT_TRUE(WaitComplete());

  // A scale drag of 160 pixels upward zooms by 4 at the release, one "Zoom".
  const double zoomCount = location.zoomCount;
  Press({50, 70}, Qt::ShiftModifier);
  MoveTo({50, 70 - 160}, Qt::ShiftModifier);
  EXPECT_NEAR(location.zoomCount, zoomCount, 1e-9) << "only a preview while dragging";
  EXPECT_DOUBLE_EQ(tools_.lastPendingZoom, 2.0);
  Release({50, 70 - 160});
  EXPECT_NEAR(location.zoomCount, zoomCount + 2.0, 1e-6);
  EXPECT_EQ(doc_->UndoLabel(), "Zoom");
  ASSERT_TRUE(WaitComplete());
}

// A wheel notch or a key move while a button holds a drag that moves nothing
// is a change of its own: the drag takes back its own step, not that one.
TEST_F(ViewTest, AChangeDuringAStillDragKeepsItsOwnUndoStep) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  const struct {
    const char* label;
    std::function<void()> change;
  } cases[] = {
      {"Zoom In",
       [this] {
         Wheel({40, 40}, 120, Qt::LeftButton);
       }},
      {"Keyboard Move", [this] { Key(Qt::Key_Left); }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.label);
    engine::FixedNumber x0, y0;
    location.GetCentre(&x0, &y0);
    const double zoom0 = location.zoomCount;
    const int steps = UndoSteps(location);
    Press({40, 40});
    each.change();
    Release({40, 40});
    EXPECT_EQ(UndoSteps(location), steps + 1);
    EXPECT_EQ(doc_->UndoLabel(), each.label);
    engine::FixedNumber x1, y1;
    location.GetCentre(&x1, &y1);
    EXPECT_TRUE(x1.ToDouble() != x0.ToDouble() || location.zoomCount != zoom0);
    ASSERT_TRUE(WaitComplete());

    // Its undo takes the change back, and nothing else is left to undo.
    doc_->OnEditUndo();
    location.GetCentre(&x1, &y1);
    EXPECT_NEAR(x1.ToDouble(), x0.ToDouble(), 1e-12);
    EXPECT_NEAR(y1.ToDouble(), y0.ToDouble(), 1e-12);
    EXPECT_NEAR(location.zoomCount, zoom0, 1e-9);
    EXPECT_EQ(UndoSteps(location), steps);
    ASSERT_TRUE(WaitComplete());
  }
}

TEST_F(ViewTest, ShiftLocksTheAxisOfAMoveDrag) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  engine::FixedNumber y0;
  location.GetCentre(nullptr, &y0);
  Press({40, 40});
  MoveTo({50, 43}, Qt::ShiftModifier);  // mostly horizontal: the horizontal axis
  MoveTo({52, 70}, Qt::ShiftModifier);  // then mostly vertical: still horizontal
  Release({52, 70});
  engine::FixedNumber y1;
  location.GetCentre(nullptr, &y1);
  EXPECT_EQ(y1.ToDouble(), y0.ToDouble());
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, RotateDragTurnsByTheSweptAngleAsOneStep) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  const double rotation = location.rotation;
  // Ctrl: rotate. From the right of the centre (50, 40) to above it: a
  // quarter turn.
  Press({80, 40}, Qt::ControlModifier);
  ASSERT_EQ(view_->CurrentMouseAction(), CZephonView::kRotate);
  MoveTo({50, 10}, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(location.rotation, rotation) << "only a preview while dragging";
  EXPECT_NEAR(tools_.lastRotation, rotation + M_PI / 2, 1e-9);
  Release({50, 10});
  EXPECT_NEAR(std::remainder(location.rotation - rotation - M_PI / 2, 2 * M_PI), 0.0, 1e-3);
  EXPECT_EQ(UndoSteps(location), 1);
  EXPECT_EQ(doc_->UndoLabel(), "Rotate");
  ASSERT_TRUE(WaitComplete());
  // A rotate press without a move leaves nothing.
  Press({80, 40}, Qt::ControlModifier);
  Release({80, 40});
  EXPECT_EQ(UndoSteps(location), 1);
}

bool Same(const engine::FixedNumber& a, const engine::FixedNumber& b) {
  return !a.IsLess(b) && !b.IsLess(a);
}

TEST_F(ViewTest, DragsThatChangeNothingLeaveTheDocumentUnmodified) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  // A turned frame: a rotate drag back to its press point must land on this
  // rotation exactly, not on one rounded through the angle it swept.
  view_->ApplyRotation(0.1);
  ASSERT_TRUE(WaitComplete());
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    std::vector<QPoint> path;  // the press, the moves, and the release at the last
  } cases[] = {
      {"move out and back", Qt::NoModifier, {{40, 40}, {60, 50}, {25, 30}, {40, 40}}},
      {"scale up, down and back", Qt::ShiftModifier, {{50, 60}, {50, 20}, {50, 70}, {50, 60}}},
      {"rotate away and back", Qt::ControlModifier, {{80, 17}, {50, 10}, {20, 60}, {80, 17}}},
  };
  for (const Case& c : cases) {
    doc_->MarkSaved();
    const int steps = UndoSteps(location);
    engine::FixedNumber x0, y0;
    location.GetCentre(&x0, &y0);
    const double zoomCount = location.zoomCount, rotation = location.rotation;
    Press(c.path.front(), c.modifiers);
    for (size_t i = 1; i < c.path.size(); ++i) MoveTo(c.path[i], c.modifiers);
    Release(c.path.back());
    EXPECT_FALSE(doc_->IsModified()) << c.name;
    EXPECT_EQ(UndoSteps(location), steps) << c.name;
    engine::FixedNumber x1, y1;
    location.GetCentre(&x1, &y1);
    EXPECT_TRUE(Same(x1, x0) && Same(y1, y0)) << c.name;
    EXPECT_EQ(location.zoomCount, zoomCount) << c.name;
    EXPECT_EQ(location.rotation, rotation) << c.name;
    ASSERT_TRUE(WaitComplete()) << c.name;
  }
}

TEST_F(ViewTest, ScaleAndRotateDragsChangeTheLocationWithTheCalculationStopped) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    QPoint press, to;
  } cases[] = {
      {"scale", Qt::ShiftModifier, {50, 60}, {50, 20}},
      {"rotate", Qt::ControlModifier, {80, 40}, {50, 10}},
  };
  for (const Case& c : cases) {
    const double zoomCount = location.zoomCount, rotation = location.rotation;
    Press(c.press, c.modifiers);
    MoveTo(c.to, c.modifiers);
    // The calculation starts again while the drag goes on: here for a new
    // limit from the iteration window.
    ViewMessage limit(kUwmSetIterationLimit, Grid()->EffectiveLimit() * 2);
    QApplication::sendEvent(view_.get(), &limit);
    ASSERT_TRUE(doc_->IsCalculating()) << c.name;
    // The tool windows hear of the new location right after it changed.
    bool calculating = true;
    tools_.onAttach = [&] { calculating = doc_->IsCalculating(); };
    Release(c.to);
    tools_.onAttach = nullptr;
    EXPECT_FALSE(calculating) << c.name;
    EXPECT_TRUE(location.zoomCount != zoomCount || location.rotation != rotation) << c.name;
    ASSERT_TRUE(WaitComplete()) << c.name;
  }
}

TEST_F(ViewTest, EscMovesAVirtualScreenBackByTheCellsTheDragMoved) {
  // 1.6 cells a pixel across: each one-pixel step moves one cell, while
  // three pixels at once come to four.
  OpenVirtualScreen(100, 80, 160, 120);
  ASSERT_TRUE(WaitComplete());
  ASSERT_EQ(Grid()->Width(), 160);
  engine::FractalLocation& location = doc_->Location();
  engine::FixedNumber x0, y0;
  location.GetCentre(&x0, &y0);
  const int w = Grid()->Width(), h = Grid()->Height();
  std::vector<int> before(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) before[size_t(y * w + x)] = doc_->Grid()->CellValue(x, y);

  Press({40, 40});
  for (int x : {41, 42, 43}) MoveTo({x, 40});
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kCancelMouseAction));
  engine::FixedNumber x1, y1;
  location.GetCentre(&x1, &y1);
  EXPECT_TRUE(Same(x1, x0)) << x1.ToDouble() << " " << x0.ToDouble();
  EXPECT_TRUE(Same(y1, y0));
  EXPECT_EQ(UndoSteps(location), 0);
  EXPECT_FALSE(doc_->IsModified());
  Release({43, 40});
  // The cells kept through the drag, and those calculated again, are those
  // of the picture before it.
  ASSERT_TRUE(WaitComplete());
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      differing += doc_->Grid()->CellValue(x, y) != before[size_t(y * w + x)];
  EXPECT_EQ(differing, 0);
}

TEST_F(ViewTest, AnotherButtonCancelsADragAndLosingTheFocusEndsIt) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  engine::FixedNumber x0, y0;
  location.GetCentre(&x0, &y0);

  // The right button in the middle of a move drag: as Esc.
  Press({40, 40});
  MoveTo({60, 50});
  Send(QEvent::MouseButtonPress, {60, 50}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(view_->CurrentMouseAction(), CZephonView::kIdle);
  engine::FixedNumber x1, y1;
  location.GetCentre(&x1, &y1);
  EXPECT_TRUE(Same(x1, x0) && Same(y1, y0));
  EXPECT_FALSE(doc_->CanUndo());
  Send(QEvent::MouseButtonRelease, {60, 50}, Qt::RightButton, Qt::LeftButton);
  Release({60, 50});
  EXPECT_FALSE(doc_->CanUndo()) << "the releases start nothing";
  ASSERT_TRUE(WaitComplete());

  // The focus lost in the middle of a drag: as the release, the move kept.
  Press({40, 40});
  MoveTo({60, 50});
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(view_.get(), &out);
  EXPECT_EQ(view_->CurrentMouseAction(), CZephonView::kIdle);
  EXPECT_EQ(UndoSteps(location), 1);
  EXPECT_EQ(doc_->UndoLabel(), "Move");
  location.GetCentre(&x1, &y1);
  EXPECT_LT(x1.ToDouble(), x0.ToDouble());
  Release({60, 50});
  EXPECT_EQ(UndoSteps(location), 1);
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, ShiftSnapsARotateDragToEighthTurns) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  // From the right of the centre (50, 40) to 70 degrees round: 90 with Shift.
  Press({80, 40}, Qt::ControlModifier);
  MoveTo({60, 12}, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NEAR(tools_.lastRotation, M_PI / 2, 1e-12);
  MoveTo({61, 12}, Qt::ControlModifier);
  EXPECT_NEAR(tools_.lastRotation, std::atan2(28.0, 11.0), 1e-12) << "free again without Shift";
  MoveTo({60, 12}, Qt::ControlModifier | Qt::ShiftModifier);
  Release({60, 12});
  EXPECT_NEAR(std::remainder(location.rotation - M_PI / 2, 2 * M_PI), 0.0, 1e-9);
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, KeyboardMovesMergeIntoOneStep) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  const double step = location.approximations[engine::FractalLocation::kColumnStepX];
  engine::FixedNumber x0;
  location.GetCentre(&x0, nullptr);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(UndoSteps(location), 1);
  EXPECT_EQ(doc_->UndoLabel(), "Keyboard Move");
  engine::FixedNumber x1;
  location.GetCentre(&x1, nullptr);
  // Right moves the picture left by 8 pixels a press: the centre goes right.
  EXPECT_NEAR((x1.ToDouble() - x0.ToDouble()) / step, 24.0, 1e-6);
  // A key that does not move leaves no step.
  Key(Qt::Key_A);
  EXPECT_EQ(UndoSteps(location), 1);
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, WheelStepsGatherUntilANotch) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  const double zoomCount = location.zoomCount;
  Wheel({32, 24}, 60);
  EXPECT_NEAR(location.zoomCount, zoomCount, 1e-9);
  Wheel({32, 24}, 60);
  EXPECT_NEAR(location.zoomCount, zoomCount + 1, 1e-6);
  Wheel({32, 24}, -120);
  EXPECT_NEAR(location.zoomCount, zoomCount, 1e-6);
  Wheel({32, 24}, 250);
  EXPECT_NEAR(location.zoomCount, zoomCount + 2, 1e-6);
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, DoubleClickZoomsAboutTheClickedPixel) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  const double zoomCount = location.zoomCount;
  const PlanePoint before = CellPoint(location, 10, 12);
  Press({10, 12});
  Release({10, 12});
  Send(QEvent::MouseButtonDblClick, {10, 12}, Qt::LeftButton, Qt::LeftButton);
  Release({10, 12});
  EXPECT_NEAR(location.zoomCount, zoomCount + 1, 1e-6);
  EXPECT_EQ(UndoSteps(location), 1) << "the click's own step was withdrawn";
  const PlanePoint after = CellPoint(location, 10, 12);
  EXPECT_TRUE(Within(after.x, before.x, location.columnStepX));
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, SizingLoopResizesOnceAtTheEnd) {
  Open(80, 60);
  ASSERT_TRUE(WaitComplete());
  QEvent enter(kUwmEnterSizeMove);
  QApplication::sendEvent(view_.get(), &enter);
  for (int w : {90, 100, 120}) {
    view_->resize(w, 60);
    QApplication::processEvents();
  }
  EXPECT_EQ(view_->DisplayBitmap().width, 80) << "the grid waits for the end";
  EXPECT_TRUE(view_->ResizePending());
  // Meanwhile the old picture stands stretched in the middle, black beside it.
  const QImage shown = view_->grab().toImage();
  EXPECT_EQ(shown.pixel(0, 30) & 0xffffff, 0u);
  QEvent exit(kUwmExitSizeMove);
  QApplication::sendEvent(view_.get(), &exit);
  EXPECT_EQ(view_->DisplayBitmap().width, 120);
  EXPECT_FALSE(view_->ResizePending());
  EXPECT_EQ(Grid()->Width(), 120);
  ASSERT_TRUE(WaitComplete());
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

TEST_F(ViewTest, SizingBackToTheSameSizeRepaintsWithoutTheStretch) {
  // The overlays and the unstretched picture come back once the size is
  // settled, even when the grid keeps its size.
  Open(80, 60);
  ASSERT_TRUE(WaitComplete());
  PaintCounter counter;
  view_->installEventFilter(&counter);
  QEvent enter(kUwmEnterSizeMove);
  QApplication::sendEvent(view_.get(), &enter);
  for (int w : {100, 80}) {
    view_->resize(w, 60);
    QApplication::processEvents();
  }
  ASSERT_TRUE(view_->ResizePending());
  const int before = counter.paints;
  QEvent exit(kUwmExitSizeMove);
  QApplication::sendEvent(view_.get(), &exit);
  QApplication::processEvents();
  EXPECT_FALSE(view_->ResizePending());
  EXPECT_GT(counter.paints, before);
  view_->removeEventFilter(&counter);
}

// A fixed virtual screen keeps its cells through a resize and is shown whole,
// in proportion, centred between black bars; the mouse finds the picture's
// pixels where they are shown.
TEST_F(ViewTest, AFixedVirtualScreenIsShownWholeInProportion) {
  OpenVirtualScreen(80, 60, 160, 120);
  ASSERT_TRUE(WaitComplete());
  ASSERT_EQ(Grid()->Width(), 160);
  view_->resize(100, 70);
  QApplication::processEvents();
  EXPECT_EQ(Grid()->Width(), 160) << "the virtual screen keeps its size";
  const MandBitmap& bitmap = view_->DisplayBitmap();
  ASSERT_EQ(bitmap.width, 93) << "70 rows of a 4:3 grid";
  ASSERT_EQ(bitmap.height, 70);
  const QRect shown = view_->PictureRect();
  EXPECT_EQ(shown, QRect(3, 0, 93, 70));
  // The kept cells are painted again at the new size, not left black.
  ASSERT_TRUE(WaitComplete());
  std::vector<bool> seen(256);
  int distinct = 0;
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 93; ++x) {
      const uint8_t index = *view_->DisplayBitmap().GetPixelAddress(x, y);
      if (!seen[index]) ++distinct, seen[index] = true;
    }
  }
  EXPECT_GT(distinct, 4);
  const QImage window = view_->grab().toImage();
  const QImage picture = framework::ui::BitmapImage(view_->DisplayBitmap());
  for (QPoint p : {QPoint(0, 35), QPoint(2, 0), QPoint(96, 69), QPoint(99, 10)})
    EXPECT_EQ(window.pixel(p) & 0xffffff, 0u) << p.x() << "," << p.y() << " is a black bar";
  for (QPoint p : {QPoint(0, 0), QPoint(46, 35), QPoint(92, 69)}) {
    EXPECT_EQ(window.pixel(p + shown.topLeft()) & 0xffffff, picture.pixel(p) & 0xffffff)
        << p.x() << "," << p.y();
  }

  // A double-click zooms about the grid cell under the pointer.
  const QPoint pixel(20, 10);
  const int cellX = pixel.x() * 160 / 93, cellY = pixel.y() * 120 / 70;
  engine::FractalLocation& location = doc_->Location();
  const PlanePoint before = CellPoint(location, cellX, cellY);
  Send(QEvent::MouseButtonDblClick, pixel + shown.topLeft(), Qt::LeftButton, Qt::LeftButton);
  Release(pixel + shown.topLeft());
  const PlanePoint after = CellPoint(location, cellX, cellY);
  EXPECT_TRUE(Within(after.x, before.x, location.columnStepX));
  EXPECT_TRUE(Within(after.y, before.y, location.rowStepY));
  ASSERT_TRUE(WaitComplete());
}

// The palette editor's own commands, while its window exists.
class EditorCommands : public framework::ui::CommandTarget {
 public:
  EditorCommands() {
    OnCommand(+Cmd::kEditUndo, [this] { ++undone; });
    OnCommand(kEditorOnly, [this] { ++own; });
  }
  static constexpr int kEditorOnly = 33001;
  int undone = 0, own = 0;
};

TEST_F(ViewTest, CommandsNobodyHandlesGoToThePaletteEditor) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  EditorCommands editor;
  EXPECT_FALSE(view_->HasHandler(EditorCommands::kEditorOnly));
  SetPaletteEditorCommands(&editor);
  EXPECT_TRUE(view_->HasHandler(EditorCommands::kEditorOnly));
  EXPECT_TRUE(view_->HandleCommand(EditorCommands::kEditorOnly));
  EXPECT_EQ(editor.own, 1);
  // The document's Undo stays the document's.
  view_->HandleCommand(+Cmd::kZoomIn);
  EXPECT_TRUE(view_->HandleCommand(+Cmd::kEditUndo));
  EXPECT_EQ(editor.undone, 0);
  EXPECT_FALSE(doc_->CanUndo());
  SetPaletteEditorCommands(nullptr);
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, AntialiasedSwitchesToATrueColourPictureOfAFinerGrid) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  framework::ui::CommandState state;
  ASSERT_TRUE(view_->HandleUpdate(+Cmd::kAntialiased, state));
  EXPECT_TRUE(state.enabled);
  EXPECT_EQ(state.checked, 0);
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kAntialiased));
  EXPECT_EQ(view_->DisplayBitmap().bytesPerPixel, 4);
  EXPECT_EQ(view_->DisplayBitmap().width, 64);
  EXPECT_EQ(Grid()->Width(), 64 * 3);
  ASSERT_TRUE(WaitComplete());
  ASSERT_TRUE(view_->HandleUpdate(+Cmd::kAntialiased, state));
  EXPECT_EQ(state.checked, 1);
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kAntialiased));
  EXPECT_EQ(view_->DisplayBitmap().bytesPerPixel, 1);
  EXPECT_EQ(Grid()->Width(), 64);
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, AntialiasingATrueColourPictureStartsTheClockAgain) {
  // Its picture already has 4 bytes a pixel: only the grid becomes finer,
  // and every cell is calculated anew.
  Open(64, 48);
  doc_->SetTrueColour(true);
  view_->SetGridSize(64, 48);
  ASSERT_EQ(view_->DisplayBitmap().bytesPerPixel, 4);
  ASSERT_TRUE(WaitComplete());
  doc_->StopCalculation();
  doc_->GetHomeWork().SetElapsedPaused(100.0);
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kAntialiased));
  ASSERT_EQ(Grid()->Width(), 64 * 3);
  EXPECT_LT(doc_->GetHomeWork().GetElapsed(), 5.0);
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, AnOpenedDocumentSizesItsWindowToThePicture) {
  Open(72, 54);
  ASSERT_TRUE(WaitComplete());
  TempFolder folder("view");
  const std::string path = folder.Path() + "/picture.kv";
  ASSERT_TRUE(doc_->OnSaveDocument(path));
  view_.reset();
  doc_.reset();

  // As the template opens a file: the view in its frame, then the read.
  doc_ = std::make_unique<CZephonDoc>();
  auto* frame = new CChildFrame;
  auto* view = new CZephonView(doc_.get());
  frame->SetView(view);
  frame->resize(300, 200);
  ASSERT_TRUE(doc_->OnOpenDocument(path));
  EXPECT_FALSE(Grid()->VirtualScreen()) << "the window takes the picture's size";
  view->OnInitialUpdate();
  frame->show();
  QApplication::processEvents();
  EXPECT_EQ(view->size(), QSize(72, 54));
  EXPECT_EQ(view->DisplayBitmap().width, 72);
  EXPECT_EQ(Grid()->Width(), 72);
  ASSERT_TRUE(WaitComplete());
  view->StopCalculation();
  delete frame;
}

TEST_F(ViewTest, StaleUndoNeverLeavesTheRing) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  framework::ui::CommandRouter router([this] {
    return std::vector<framework::ui::CommandTarget*>{view_.get(), doc_.get()};
  });
  engine::FractalLocation& location = doc_->Location();
  EXPECT_FALSE(router.Update(+Cmd::kEditUndo).enabled);
  EXPECT_FALSE(router.Execute(+Cmd::kEditUndo));
  // Even a handler reached directly does nothing without a step.
  doc_->OnEditUndo();
  EXPECT_EQ(location.CurrentStep(), location.UndoBottom());
  EXPECT_TRUE(router.Update(+Cmd::kZoomIn).enabled);
  EXPECT_TRUE(router.Execute(+Cmd::kZoomIn));
  EXPECT_TRUE(router.Execute(+Cmd::kEditUndo));
  EXPECT_FALSE(router.Execute(+Cmd::kEditUndo));
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, CalculationPathStartsAtThePressedPixel) {
  Open(120, 90);
  ASSERT_TRUE(WaitComplete());
  // Ctrl+Shift: the path. A point well inside the main cardioid settles.
  engine::FractalLocation& location = doc_->Location();
  int column = 0, row = 0;
  location.ComplexToPixelFloat(-0.1, 0.1, column, row);
  const QPoint inside(column * 120 / Grid()->Width(), row * 90 / Grid()->Height());
  Press(inside, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(view_->CurrentMouseAction(), CZephonView::kCalcPath);
  ASSERT_FALSE(view_->PathPoints().empty());
  EXPECT_EQ(view_->PathPoints().front(), inside);
  EXPECT_GE(view_->PathPoints().size(), 2u);
  // A point far outside escapes within a few steps.
  MoveTo({0, 0}, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_FALSE(view_->PathPoints().empty());
  EXPECT_EQ(view_->PathPoints().front(), QPoint(0, 0));
  EXPECT_LT(view_->PathPoints().size(), 10u);
  Release({0, 0});
  EXPECT_FALSE(doc_->CanUndo());
}

TEST_F(ViewTest, ActivationBindsTheToolWindowsAndPauseFollows) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  tools_.calls.clear();
  view_->OnActivateView();
  EXPECT_NE(std::find(tools_.calls.begin(), tools_.calls.end(), "BindView"), tools_.calls.end());
  tools_.calls.clear();
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kPause));
  EXPECT_TRUE(doc_->IsPaused());
  framework::ui::CommandState state;
  ASSERT_TRUE(view_->HandleUpdate(+Cmd::kPause, state));
  EXPECT_EQ(state.checked, 1);
  EXPECT_EQ(tools_.calls, std::vector<std::string>{"pause 1"});
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kPause));
  EXPECT_FALSE(doc_->IsPaused());
}

// A dialog of the program's dialog kit, with nothing in it.
class PlainDialog : public framework::ui::VarlowDialog {
 public:
  PlainDialog() : VarlowDialog(100) {}
  const char* GetPositionName() const override { return nullptr; }

 protected:
  QSize GetTemplateSize() const override { return {100, 50}; }
  void CreateContent(QDialog*) override {}
};

TEST_F(ViewTest, ClosingViewsReleasesToolWindowsAndTheLastClosesThemAll) {
  Open(64, 48);
  PlainDialog dialog;
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());
  auto otherDoc = std::make_unique<CZephonDoc>();
  auto otherView = std::make_unique<CZephonView>(otherDoc.get());
  ASSERT_TRUE(otherDoc->OnNewDocument());
  const int views = CZephonView::ViewCount();
  otherView.reset();
  EXPECT_EQ(CZephonView::ViewCount(), views - 1);
  EXPECT_NE(dialog.GetWindow(), nullptr) << "another view still stands";
  otherDoc.reset();
  view_.reset();
  EXPECT_EQ(tools_.releases, (std::vector<bool>{false, true}));
  EXPECT_EQ(dialog.GetWindow(), nullptr);
}

TEST_F(ViewTest, JuliaSeedDragMakesOneStepAndEscRestoresTheSeed) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  // A Julia document beside it, bound to the Julia-seed window.
  std::unique_ptr<CZephonDoc> juliaDoc;
  std::unique_ptr<CZephonView> juliaView;
  ASSERT_NO_FATAL_FAILURE(NewJuliaDocument(juliaDoc, juliaView));
  tools_.SetSeedView(juliaView.get());
  engine::FractalLocation& seed = juliaDoc->Location();
  const double x0 = seed.juliaX.ToDouble(), y0 = seed.juliaY.ToDouble();

  Press({30, 20}, Qt::AltModifier);  // entry 4: the Julia seed
  ASSERT_EQ(view_->CurrentMouseAction(), CZephonView::kJuliaSeed);
  PlanePoint under =
      CellPoint(doc_->Location(), 30 * Grid()->Width() / 100, 20 * Grid()->Height() / 80);
  EXPECT_NEAR(seed.juliaX.ToDouble(), under.x.ToDouble(), 1e-12);
  EXPECT_NEAR(seed.juliaY.ToDouble(), under.y.ToDouble(), 1e-12);
  MoveTo({60, 50}, Qt::AltModifier);
  view_->OnJuliaTimer();
  under = CellPoint(doc_->Location(), 60 * Grid()->Width() / 100, 50 * Grid()->Height() / 80);
  EXPECT_NEAR(seed.juliaX.ToDouble(), under.x.ToDouble(), 1e-12);
  EXPECT_EQ(UndoSteps(seed), 1);
  EXPECT_EQ(juliaDoc->UndoLabel(), "Julia Seed");
  EXPECT_FALSE(doc_->CanUndo()) << "the point document's own location is untouched";

  ASSERT_TRUE(view_->HandleCommand(+Cmd::kCancelMouseAction));
  EXPECT_NEAR(seed.juliaX.ToDouble(), x0, 1e-12);
  EXPECT_NEAR(seed.juliaY.ToDouble(), y0, 1e-12);
  EXPECT_EQ(UndoSteps(seed), 1);
  Release({60, 50});
  tools_.SetSeedView(nullptr);
  juliaView.reset();
  juliaDoc.reset();
}

TEST_F(ViewTest, JuliaSeedDragsBackToTheSeedTheyStartedFromChangeNothing) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  std::unique_ptr<CZephonDoc> juliaDoc;
  std::unique_ptr<CZephonView> juliaView;
  ASSERT_NO_FATAL_FAILURE(NewJuliaDocument(juliaDoc, juliaView));
  tools_.SetSeedView(juliaView.get());
  engine::FractalLocation& seed = juliaDoc->Location();

  // A first drag leaves the seed under (30, 20), and the document is saved.
  Press({30, 20}, Qt::AltModifier);
  Release({30, 20});
  ASSERT_EQ(UndoSteps(seed), 1);
  juliaDoc->MarkSaved();
  const engine::FixedNumber x0 = seed.juliaX, y0 = seed.juliaY;

  // Away and back: the ticks make one step, withdrawn at the release.
  Press({30, 20}, Qt::AltModifier);
  MoveTo({60, 50}, Qt::AltModifier);
  view_->OnJuliaTimer();
  ASSERT_FALSE(Same(seed.juliaX, x0));
  MoveTo({70, 10}, Qt::AltModifier);
  view_->OnJuliaTimer();
  EXPECT_EQ(UndoSteps(seed), 2);
  MoveTo({30, 20}, Qt::AltModifier);
  view_->OnJuliaTimer();
  Release({30, 20});
  EXPECT_TRUE(Same(seed.juliaX, x0) && Same(seed.juliaY, y0));
  EXPECT_EQ(UndoSteps(seed), 1);
  EXPECT_FALSE(juliaDoc->IsModified());

  // Esc restores the seed but keeps the step, and the modified flag follows
  // the undo positions.
  Press({30, 20}, Qt::AltModifier);
  MoveTo({60, 50}, Qt::AltModifier);
  view_->OnJuliaTimer();
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kCancelMouseAction));
  EXPECT_TRUE(Same(seed.juliaX, x0) && Same(seed.juliaY, y0));
  EXPECT_EQ(UndoSteps(seed), 2);
  EXPECT_TRUE(juliaDoc->IsModified());
  Release({30, 20});

  // A drag that does move the seed leaves the document modified.
  Press({30, 20}, Qt::AltModifier);
  MoveTo({60, 50}, Qt::AltModifier);
  view_->OnJuliaTimer();
  Release({60, 50});
  EXPECT_TRUE(juliaDoc->IsModified());
  EXPECT_EQ(UndoSteps(seed), 3);
  tools_.SetSeedView(nullptr);
  juliaView.reset();
  juliaDoc.reset();
}

TEST_F(ViewTest, PrintingAnAntialiasedPictureFillsTheGridsWholeArea) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kAntialiased));
  ASSERT_TRUE(WaitComplete());
  // The page maps the grid's pixels; the picture is a third of them each way.
  PrintSource& source = *view_;
  const int gw = source.GridWidth(), gh = source.GridHeight();
  ASSERT_EQ(QSize(gw, gh), QSize(64 * 3, 48 * 3));
  QImage page(gw, gh, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    source.Draw(painter);
  }
  const QImage picture = framework::ui::BitmapImage(view_->DisplayBitmap());
  int differing = 0;
  for (int y = 0; y < gh; ++y) {
    for (int x = 0; x < gw; ++x)
      differing += (page.pixel(x, y) & 0xffffff) != (picture.pixel(x / 3, y / 3) & 0xffffff);
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(ViewTest, EachChangeNamesItsUndoStepAndKeepsTheTimeItMay) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  // What is left of 100 seconds of calculation after the change; -1 for a
  // change that starts the clock again.
  struct Case {
    const char* name;
    std::function<void(CZephonView&)> change;
    const char* undoLabel;  // null: the undo ring is not looked at
    double keptSeconds;
  } cases[] = {
      {"zoom in by 2", [](CZephonView& v) { v.Zoom(32, 24, 32, 24, 2.0, false); }, "Zoom In", 25},
      {"zoom in by 3", [](CZephonView& v) { v.Zoom(32, 24, 32, 24, 3.0, false); }, "Zoom In", -1},
      {"zoom out by 2", [](CZephonView& v) { v.Zoom(32, 24, 32, 24, 0.5, false); }, "Zoom Out", -1},
      {"zoom count", [](CZephonView& v) { v.ChangeZoomCount(1.5, true); }, "Change Num Zooms", -1},
      {"zoom count unpreviewed", [](CZephonView& v) { v.ChangeZoomCount(-1.0, false); },
       "Change Num Zooms", -1},
      {"rotation", [](CZephonView& v) { v.ApplyRotation(0.5); }, "Rotate", -1},
      {"reset", [](CZephonView& v) { v.OnResetZoom(); }, "Reset", -1},
      {"same size", [](CZephonView& v) { v.SetGridSize(64, 48); }, nullptr, 100},
  };
  for (const Case& c : cases) {
    doc_->StopCalculation();
    doc_->GetHomeWork().SetElapsedPaused(100.0);
    c.change(*view_);
    const double elapsed = doc_->GetHomeWork().GetElapsed();
    if (c.keptSeconds < 0) {
      EXPECT_LT(elapsed, 5.0) << c.name;
    } else {
      EXPECT_GE(elapsed, c.keptSeconds) << c.name;
      EXPECT_LT(elapsed, c.keptSeconds + 5.0) << c.name;
    }
    if (c.undoLabel) {
      EXPECT_EQ(doc_->UndoLabel(), c.undoLabel) << c.name;
    }
    ASSERT_TRUE(WaitComplete()) << c.name;
  }
}

TEST_F(ViewTest, ChangesBringTheToolWindowsUpToDateInOrder) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  const std::vector<std::string> refresh = {"location", "rotation"};
  std::vector<std::string> reset = {"rotation"};
  reset.insert(reset.end(), refresh.begin(), refresh.end());
  struct Case {
    const char* name;
    std::function<void(CZephonView&)> change;
    std::vector<std::string> calls;
  } cases[] = {
      {"zoom", [](CZephonView& v) { v.Zoom(32, 24, 32, 24, 2.0, false); }, refresh},
      {"the document's message",
       [](CZephonView& v) {
         QEvent message(kUwmRefreshToolWindows);
         QApplication::sendEvent(&v, &message);
       },
       refresh},
      {"reset", [](CZephonView& v) { v.OnResetZoom(); }, reset},
  };
  for (const Case& c : cases) {
    tools_.calls.clear();
    c.change(*view_);
    EXPECT_EQ(tools_.calls, c.calls) << c.name;
    ASSERT_TRUE(WaitComplete()) << c.name;
  }
}

// The user-interface side's trace while a zoom runs: each begun scope's label.
std::vector<std::string>& TracedScopes() {
  static std::vector<std::string> scopes;
  return scopes;
}

// How many pixels of the window differ from the preview it shows; -1 when it
// shows none.
int PixelsOverThePreview(CZephonView& view) {
  const framework::Bitmap* preview = view.PreviewImage();
  if (!preview) return -1;
  const QImage shown = view.grab().toImage();
  const QImage expected = framework::ui::BitmapImage(const_cast<framework::Bitmap&>(*preview));
  int differing = 0;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x)
      differing += (shown.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff);
  }
  return differing;
}

// The time of a display refreshing 50 times a second, moved by the waits
// alone, and what the window showed at each frame of an animation.
struct PacedFrames {
  static framework::FrameTime Now() { return now; }
  static void SleepUntil(framework::FrameTime when) {
    sleeps.push_back(when);
    now = std::max(now, when);
  }
  static bool LookAtFrame() {
    overlaid.push_back(PixelsOverThePreview(*view));
    return false;  // no blank to wait for: the refresh rate paces
  }
  static inline framework::FrameTime now{};
  static inline std::vector<framework::FrameTime> sleeps;
  static inline std::vector<int> overlaid;
  static inline CZephonView* view = nullptr;
};

// A zoom's animation shows one frame per refresh of the screen, and neither
// it nor a drag's preview shows the overlays at the places the picture has
// left: grid lines and outlines wait for the picture to settle.
TEST_F(ViewTest, PreviewsFollowTheRefreshAndHideTheOverlaysTheyMove) {
  Open(120, 90);
  ASSERT_TRUE(WaitComplete());
  ASSERT_TRUE(doc_->HandleCommand(+Cmd::kCoordinateGrid));
  ASSERT_TRUE(doc_->ShowsCoordinateGrid());
  QApplication::processEvents();
  const QImage plain = framework::ui::BitmapImage(view_->DisplayBitmap());
  const QImage withGrid = view_->grab().toImage();
  ASSERT_NE(withGrid.convertToFormat(plain.format()), plain) << "the grid shows when settled";

  using std::chrono::milliseconds;
  PacedFrames::view = view_.get();
  PacedFrames::now = framework::FrameTime(milliseconds(7));
  PacedFrames::sleeps.clear();
  PacedFrames::overlaid.clear();
  framework::SetFrameClock({&PacedFrames::Now, &PacedFrames::SleepUntil});
  framework::SetRefreshRateQuery([] { return 50.0; });
  framework::SetVerticalBlankWaiter(&PacedFrames::LookAtFrame);
  Send(QEvent::MouseButtonDblClick, {60, 45}, Qt::LeftButton, Qt::LeftButton);
  Release({60, 45});
  framework::SetVerticalBlankWaiter(nullptr);
  framework::SetRefreshRateQuery(nullptr);
  framework::SetFrameClock({});

  // 20 frames; no wait after the next to last.
  const int frames = ZoomFrameCount(engine::ProgramSettings().zoomSpeed, false);
  ASSERT_EQ(int(PacedFrames::sleeps.size()), frames - 2);
  for (size_t i = 0; i < PacedFrames::sleeps.size(); ++i) {
    EXPECT_EQ(PacedFrames::sleeps[i], framework::FrameTime(milliseconds(20 * (i + 1)))) << i;
  }
  for (size_t i = 0; i < PacedFrames::overlaid.size(); ++i)
    EXPECT_EQ(PacedFrames::overlaid[i], 0) << "frame " << i + 1;
  // Settled, the lines stand on the new picture.
  EXPECT_EQ(view_->PreviewImage(), nullptr);
  ASSERT_TRUE(WaitComplete());
  const QImage zoomed = framework::ui::BitmapImage(view_->DisplayBitmap());
  EXPECT_NE(view_->grab().toImage().convertToFormat(zoomed.format()), zoomed);

  // A scale drag's preview and a rotate drag's.
  for (Qt::KeyboardModifiers modifiers : {Qt::ShiftModifier, Qt::ControlModifier}) {
    Press({60, 45}, modifiers);
    MoveTo({70, 20}, modifiers);
    EXPECT_EQ(PixelsOverThePreview(*view_), 0) << modifiers;
    Release({70, 20});
    ASSERT_TRUE(WaitComplete());
  }
}

// The bounding box of the red inner lines of the outlines a view draws.
QRect RedOutline(CZephonView& view) {
  const QImage shown = view.grab().toImage();
  QRect box;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x)
      if ((shown.pixel(x, y) & 0xffffff) == 0xff0000) box |= QRect(x, y, 1, 1);
  }
  return box;
}

// The outline another window draws of a document has the shape that
// document's window shows, also after that window was resized, and also
// for a fixed virtual screen.
TEST_F(ViewTest, AnOutlineHasTheShapeTheOutlinedWindowShows) {
  Open(120, 60);
  ASSERT_TRUE(WaitComplete());
  view_->Zoom(60, 30, 60, 30, 4.0, false);
  ASSERT_TRUE(WaitComplete());
  auto viewer = std::make_unique<CZephonDoc>();
  auto viewerView = std::make_unique<CZephonView>(viewer.get());
  ASSERT_TRUE(viewer->OnNewDocument());
  viewerView->resize(200, 150);
  viewerView->show();
  ASSERT_TRUE(viewer->HandleCommand(+Cmd::kShowLocation));
  QApplication::processEvents();

  // Width over height of the red box, less the lines drawn outside the region.
  const auto aspect = [&] {
    const QRect box = RedOutline(*viewerView);
    return box.isEmpty() ? 0.0 : double(box.width() - 5) / (box.height() - 5);
  };
  EXPECT_NEAR(aspect(), 2.0, 0.25);
  view_->resize(60, 120);
  QApplication::processEvents();
  EXPECT_NEAR(aspect(), 0.5, 0.1) << "the outline follows the resized window";

  // A virtual screen of 4:3 keeps its region whatever the window: the window
  // shows that region, in proportion.
  view_->StopCalculation();
  doc_->Grid()->SetVirtualScreen(true, 160, 120, 60, 120);
  doc_->SetGridSize(60, 120);
  doc_->Grid()->Clear();
  view_->resize(160, 40);
  QApplication::processEvents();
  ASSERT_TRUE(WaitComplete());
  const QRect shown = view_->PictureRect();
  EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.05);
  viewerView->repaint();
  EXPECT_NEAR(aspect(), 4.0 / 3.0, 0.2);
  viewerView.reset();
  viewer.reset();
}

TEST_F(ViewTest, AZoomTracesItsAnimationAsOneScope) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  TracedScopes().clear();
  framework::SetEtwEventSink([](const framework::EtwEvent& event) {
    if (event.provider == &framework::EtwMainProvider && event.id == framework::kEtwBegin)
      TracedScopes().push_back(event.text ? event.text : "");
  });
  framework::EtwEnableCallback(framework::kEtwControlEnable, 5, framework::kEtwNormalFrequency, 0,
                               &framework::EtwMainProvider);
  view_->Zoom(32, 24, 32, 24, 2.0, false);
  framework::EtwEnableCallback(framework::kEtwControlDisable, 0, 0, 0, &framework::EtwMainProvider);
  framework::SetEtwEventSink(nullptr);
  EXPECT_EQ(std::count(TracedScopes().begin(), TracedScopes().end(), "Zoom bitmap"), 1);
  ASSERT_TRUE(WaitComplete());
}

TEST_F(ViewTest, ClosingAJuliaViewTakesItsSeedMarkerOffThePicture) {
  Open(100, 80);
  ASSERT_TRUE(WaitComplete());
  std::unique_ptr<CZephonDoc> juliaDoc;
  std::unique_ptr<CZephonView> juliaView;
  ASSERT_NO_FATAL_FAILURE(NewJuliaDocument(juliaDoc, juliaView));
  // The seed in the middle of the point picture, its marker shown there.
  const PlanePoint middle = CellPoint(doc_->Location(), Grid()->Width() / 2, Grid()->Height() / 2);
  ASSERT_TRUE(juliaDoc->SetJuliaSeed(middle.x, middle.y));
  tools_.SetSeedsShown(true);
  QApplication::processEvents();
  PaintCounter counter;
  view_->installEventFilter(&counter);
  juliaView.reset();
  QApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  view_->removeEventFilter(&counter);
  tools_.SetSeedsShown(false);
  juliaDoc.reset();
}

// ---------------------------------------------------------------------------
// The plug-in's dialogs

class PluginViewTest : public ViewTest {
 protected:
  // A document of the named test plug-in's formula.
  void OpenWith(const char* plugin, int index, const char* label) {
    auto calculator = std::make_unique<engine::Calculator>();
    ASSERT_TRUE(calculator->info->Bind(plugin, index, label));
    HandOverCalculator(std::move(calculator));
    Open(40, 30);
  }
  testplugin::Probe& Probe() {
    const auto probe = platform::SharedLibrary(folder_.Folder() + "Full.so")
                           .Bind<testplugin::ProbeFn>("FullProbe");
    return *probe();
  }
  engine::plugintest::PluginTestFolder folder_;
};

TEST_F(PluginViewTest, SetupAndAboutFollowWhatThePluginOffers) {
  struct Case {
    const char* plugin;
    int index;
    const char* label;
    bool about, setup;
  } cases[] = {{"Full", 0, "Cubed", true, true},
               {"Full", 1, "Squared", true, false},  // exported, but says no
               {"Minimal", 0, nullptr, false, false}};
  for (const Case& c : cases) {
    OpenWith(c.plugin, c.index, c.label);
    framework::ui::CommandState about, setup;
    ASSERT_TRUE(view_->HandleUpdate(+Cmd::kPluginAbout, about));
    ASSERT_TRUE(view_->HandleUpdate(+Cmd::kPluginSetup, setup));
    EXPECT_EQ(about.enabled, c.about) << c.plugin << " " << c.index;
    EXPECT_EQ(setup.enabled, c.setup) << c.plugin << " " << c.index;
    view_.reset();
    doc_.reset();
  }
}

TEST_F(PluginViewTest, EachSetupChangeRestartsFromScratch) {
  OpenWith("Full", 0, "Cubed");
  ASSERT_TRUE(WaitComplete());
  EXPECT_EQ(doc_->Grid()->CellValue(3, 3), 5);
  const int shown = Probe().customShown;
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kPluginSetup));
  EXPECT_EQ(Probe().customShown, shown + 1);
  EXPECT_EQ(Probe().lastParent, static_cast<QWidget*>(view_.get()));
  ASSERT_TRUE(WaitComplete());
  // Every cell was calculated again with the block's new answer.
  for (int y = 0; y < Grid()->Height(); ++y)
    for (int x = 0; x < Grid()->Width(); ++x) ASSERT_EQ(doc_->Grid()->CellValue(x, y), 7);
  const int aboutShown = Probe().aboutShown;
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kPluginAbout));
  EXPECT_EQ(Probe().aboutShown, aboutShown + 1);
}

void ClickButton(QDialog* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == text) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button " << text.toStdString();
}

// The quadratic maps' settings are saved with the document, and Randomize
// gives constants that cannot be had again: a setup that changed them leaves
// the document modified, whatever the undo position, until it is saved; one
// that changed nothing does not.
TEST_F(PluginViewTest, SetupThatChangedTheSettingsLeavesThemUnsaved) {
  folder_.Link(QUADRIX_PLUGIN, folder_.Folder() + "Quadrix.so");
  OpenWith("Quadrix", 0, nullptr);
  ASSERT_TRUE(WaitComplete());
  doc_->MarkSaved();
  const auto setup = [this] { ASSERT_TRUE(view_->HandleCommand(+Cmd::kPluginSetup)); };
  EXPECT_TRUE(WhileModal(setup, [](QDialog* dialog) { ClickButton(dialog, "Cancel"); }));
  EXPECT_FALSE(doc_->IsModified());
  const std::vector<std::uint8_t> before = doc_->GetCalculator().info->SettingsBytes();
  EXPECT_TRUE(WhileModal(setup, [](QDialog* dialog) {
    ClickButton(dialog, "&Randomize");
    ClickButton(dialog, "OK");
  }));
  ASSERT_NE(doc_->GetCalculator().info->SettingsBytes(), before);
  EXPECT_TRUE(doc_->IsModified());
  ASSERT_TRUE(WaitComplete());
  view_->Zoom(20, 15, 20, 15, 2.0, false);
  doc_->OnEditUndo();
  EXPECT_TRUE(doc_->IsModified()) << "back at the saved step, the settings are still unsaved";
  view_->StopCalculation();
}

// The limit, Edges, antialiasing, the comment and the colour mapping are
// saved with the document and are not on the undo path: each leaves it
// modified until it is saved, a click that moves nothing included.
TEST_F(ViewTest, ChangesOffTheUndoPathLeaveTheDocumentModified) {
  Open(40, 30);
  ASSERT_TRUE(WaitComplete());
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"iteration limit",
       [this] {
         ViewMessage limit(kUwmSetIterationLimit, Grid()->RequestedMaximum() + 100);
         QApplication::sendEvent(view_.get(), &limit);
       }},
      {"Edges", [this] { ASSERT_TRUE(doc_->HandleCommand(+Cmd::kEdges)); }},
      {"antialiasing", [this] { ASSERT_TRUE(view_->HandleCommand(+Cmd::kAntialiased)); }},
      {"comment",
       [this] {
         EXPECT_TRUE(WhileModal([this] { doc_->EditComment(); },
                                [](QDialog* dialog) {
                                  auto* edit = dialog->findChild<QPlainTextEdit*>();
                                  ASSERT_NE(edit, nullptr);
                                  edit->setPlainText("Seen at noon.");
                                  ClickButton(dialog, "&OK");
                                }));
       }},
      {"colour mapping",
       [this] {
         engine::ColourMapParams mapping;
         doc_->Grid()->GetColourMapping(&mapping);
         mapping.offset = (mapping.offset + 5) % 228;
         doc_->OnColoursChanged(mapping);
       }},
  };
  // Edges toggled back is the saved state again, whichever state was saved;
  // another change meanwhile still counts.
  for (int saved = 0; saved < 2; ++saved) {
    doc_->MarkSaved();
    for (bool modified : {true, false}) {
      ASSERT_TRUE(doc_->HandleCommand(+Cmd::kEdges));
      ASSERT_TRUE(WaitComplete());
      EXPECT_EQ(doc_->IsModified(), modified) << saved;
    }
    ASSERT_TRUE(doc_->HandleCommand(+Cmd::kEdges));
  }
  doc_->MarkSaved();
  ASSERT_TRUE(doc_->HandleCommand(+Cmd::kEdges));
  ViewMessage higher(kUwmSetIterationLimit, Grid()->RequestedMaximum() + 100);
  QApplication::sendEvent(view_.get(), &higher);
  ASSERT_TRUE(doc_->HandleCommand(+Cmd::kEdges));
  EXPECT_TRUE(doc_->IsModified());
  ASSERT_TRUE(WaitComplete());
  for (const auto& c : changes) {
    doc_->MarkSaved();
    c.change();
    EXPECT_TRUE(doc_->IsModified()) << c.name;
    ASSERT_TRUE(WaitComplete()) << c.name;
    EXPECT_TRUE(doc_->IsModified()) << c.name;
    // A click that moves nothing takes its own undo step back, not the
    // change: closing still asks.
    const std::int32_t step = doc_->Location().CurrentStep();
    Press({20, 15});
    Release({20, 15});
    ASSERT_EQ(doc_->Location().CurrentStep(), step) << c.name;
    EXPECT_TRUE(doc_->IsModified()) << c.name << " after a click";
  }
  // The same limit again changes nothing.
  doc_->MarkSaved();
  ViewMessage same(kUwmSetIterationLimit, Grid()->RequestedMaximum());
  QApplication::sendEvent(view_.get(), &same);
  EXPECT_FALSE(doc_->IsModified());
}

TEST_F(PluginViewTest, CalculationPathAsksForThePointOfItsOwnPress) {
  // The formula's every point escapes at once: one request per path.
  OpenWith("Full", 0, "Cubed");
  ASSERT_TRUE(WaitComplete());
  const Qt::KeyboardModifiers path = Qt::ControlModifier | Qt::ShiftModifier;
  Press({5, 5}, path);
  Release({5, 5});
  Press({30, 20}, path);
  ASSERT_EQ(view_->CurrentMouseAction(), CZephonView::kCalcPath);
  const engine::CalcFloatRecord request = Probe().lastFloat;
  const PlanePoint p =
      CellPoint(doc_->Location(), 30 * Grid()->Width() / 40, 20 * Grid()->Height() / 30);
  const double cell = std::fabs(doc_->Location().columnStepX.ToDouble());
  EXPECT_NEAR(request.x, p.x.ToDouble(), cell * 1e-6);
  EXPECT_NEAR(request.y, p.y.ToDouble(), cell * 1e-6);
  EXPECT_EQ(request.seedX, request.x) << "a point document starts from its own point";
  EXPECT_EQ(request.seedY, request.y);
  EXPECT_EQ(request.maxIterations, 1);
  EXPECT_EQ(view_->PathPoints(), std::vector<QPoint>{QPoint(30, 20)});
  Release({30, 20});
}

TEST_F(PluginViewTest, AccuracyLimitsClipRefuseAndSpeak) {
  // A formula whose maximum zoom count (300) is quick to reach.
  OpenWith("Full", 0, "Cubed");
  ASSERT_TRUE(WaitComplete());
  engine::FractalLocation& location = doc_->Location();
  const double max = MaxZoom();
  // Half a doubling below the maximum: clipped to it, then the message.
  doc_->ChangeZoomCount(max - 0.5 - location.zoomCount, true, true);
  ASSERT_NEAR(location.zoomCount, max - 0.5, 1e-6);
  messages_.shown.clear();
  const int steps = UndoSteps(location);
  view_->Zoom(20, 15, 20, 15, 2.0, false);
  EXPECT_NEAR(location.zoomCount, max, 1e-6);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{kAccuracyMessage});
  EXPECT_EQ(UndoSteps(location), steps + 1);
  // At the maximum: the message again, nothing else.
  view_->Zoom(20, 15, 20, 15, 2.0, false);
  EXPECT_NEAR(location.zoomCount, max, 1e-6);
  EXPECT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(UndoSteps(location), steps + 1);
  ASSERT_TRUE(WaitComplete());

  // The floor at -12 says nothing.
  doc_->ChangeZoomCount(-11.5 - location.zoomCount, true, true);
  ASSERT_NEAR(location.zoomCount, -11.5, 1e-6);
  messages_.shown.clear();
  view_->Zoom(20, 15, 20, 15, 0.5, false);
  EXPECT_NEAR(location.zoomCount, -12.0, 1e-6);
  const int atFloor = UndoSteps(location);
  view_->Zoom(20, 15, 20, 15, 0.5, false);
  EXPECT_NEAR(location.zoomCount, -12.0, 1e-6);
  EXPECT_EQ(UndoSteps(location), atFloor);
  EXPECT_TRUE(messages_.shown.empty());
  ASSERT_TRUE(WaitComplete());
}

TEST_F(PluginViewTest, IterationLimitMessageClampsAndIgnoresTheSameLimit) {
  // A formula whose every point is quick at any limit.
  OpenWith("Full", 0, "Cubed");
  ASSERT_TRUE(WaitComplete());
  const int limit = Grid()->RequestedMaximum();
  ViewMessage same(kUwmSetIterationLimit, limit);
  QApplication::sendEvent(view_.get(), &same);
  EXPECT_EQ(Grid()->RequestedMaximum(), limit);
  EXPECT_TRUE(doc_->Grid()->IsComplete()) << "nothing restarted";
  ViewMessage huge(kUwmSetIterationLimit, 600000000);
  QApplication::sendEvent(view_.get(), &huge);
  EXPECT_EQ(Grid()->RequestedMaximum(), 500000000);
  view_->StopCalculation();
}

// ---------------------------------------------------------------------------
// The sink against the workers

// Where a widget was painted; before the workers' report is taken, another
// part of the window asks for a repaint too.
class PaintedArea : public QObject {
 public:
  explicit PaintedArea(QWidget* widget) : widget_(widget) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    if (event->type() >= QEvent::User && !alsoUpdate.isEmpty()) {
      widget_->update(alsoUpdate);
      alsoUpdate = QRect();
    }
    return false;
  }
  QRegion painted;
  QRect alsoUpdate;

 private:
  QWidget* widget_;
};

TEST_F(ViewTest, BlocksReportedInAnyOrderAreAllRepainted) {
  Open(64, 48);
  ASSERT_TRUE(WaitComplete());
  PaintedArea area(view_.get());
  view_->installEventFilter(&area);
  // Overlapping blocks of several heights, not in reading order: what
  // several workers report between two repaints.
  const QRect blocks[] = {{27, 13, 6, 7}, {41, 25, 10, 8}, {38, 28, 5, 4}, {25, 9, 2, 15}};
  area.alsoUpdate = QRect(27, 18, 8, 5);
  for (const QRect& r : blocks)
    view_->Sink()->invalidate({r.left(), r.top(), r.right() + 1, r.bottom() + 1}, false);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  view_->removeEventFilter(&area);
  for (const QRect& r : blocks) {
    int missing = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) missing += !area.painted.contains(QPoint(x, y));
    EXPECT_EQ(missing, 0) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  }
}

TEST_F(ViewTest, ConcurrentWorkersInvalidateWhileTheViewPaintsStopsAndRestarts) {
  // Small enough that Qt draws the picture on this thread alone: its own
  // helper threads synchronise in ways a race detector cannot follow.
  Open(64, 48);
  for (int round = 0; round < 12; ++round) {
    QApplication::processEvents();
    view_->grab();  // a paint that reads the pixels while blocks are painted
    switch (round % 3) {
      case 0:
        // Out by 2 reads the picture while the workers paint it.
        view_->Zoom(20 + round, 20, 32, 24, round % 2 ? 0.5 : 2.0, false);
        break;
      case 1:
        view_->StopCalculation();
        doc_->RestartCalculation(true, 1.0);
        break;
      default:
        Key(Qt::Key_Left);
        break;
    }
  }
  // Reports from threads of their own arrive whole while the view paints.
  engine::ViewSink* sink = view_->Sink();
  std::atomic<bool> go{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([sink, t, &go] {
      for (int i = 0; go && i < 2000; ++i)
        sink->invalidate({t * 10, i % 100, t * 10 + 5, i % 100 + 3}, false);
    });
  }
  for (int i = 0; i < 50; ++i) {
    QApplication::processEvents();
    view_->grab();
  }
  go = false;
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(WaitComplete());
}

// A palette edit recolours the picture from the cells it holds, 8-bit and
// true colour alike: the grid stays complete and no calculation runs.
class ViewPaletteTest : public ViewTest, public PaletteHost {};

TEST_F(ViewPaletteTest, DraggingACurveRecoloursEightBitAndTrueColourPicturesWithoutRecalculating) {
  framework::ui::LogicalPalette shared(256);
  framework::ui::SharedPalette = &shared;
  Palette palette;
  palette.SetHost(this);
  PaletteEditor editor(palette);
  for (bool trueColour : {false, true}) {
    SCOPED_TRACE(trueColour ? "true colour" : "8-bit");
    palette.LoadPreset(1);
    palette.UpdatePalette(0);
    Open(64, 48);
    // The last view to close took the tool windows with it.
    editor.Open();
    ASSERT_TRUE(editor.GetWindow());
    if (trueColour) {
      view_->StopCalculation();
      doc_->SetTrueColour(true);
      view_->SetBitmapDepth();
      doc_->Grid()->Clear();
      doc_->RestartCalculation(false, 1.0);
    }
    ASSERT_TRUE(WaitComplete());
    ASSERT_EQ(view_->DisplayBitmap().bytesPerPixel, trueColour ? 4 : 1);
    const int completions = done_;
    // Every red point selected and dragged to the bottom: no colour keeps
    // any red, while green and blue stay.
    CurveEditWindow* red = editor.CurveWindow(0);
    red->ContextCommand(CurveEditWindow::kSelectAll);
    const QPoint from(red->Plot().PositionToPixel(red->Curve()->x[1]),
                      red->Plot().ValueToPixel(red->Curve()->y[1]));
    QTest::mousePress(red, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(red, from + QPoint(0, red->Plot().height));
    EXPECT_TRUE(doc_->Grid()->IsComplete());
    QTest::mouseRelease(red, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, red->Plot().height));
    EXPECT_TRUE(doc_->Grid()->IsComplete());
    QApplication::processEvents();
    EXPECT_EQ(done_, completions);  // no calculation ran to completion again
    EXPECT_TRUE(doc_->Grid()->IsComplete());

    const QImage shown = view_->grab().toImage();
    int outside = 0;
    for (int y = 0; y < 48; y += 3) {
      for (int x = 0; x < 64; x += 3) {
        const int index = doc_->Grid()->PaletteIndexAt(x, y);
        if (index < kFirstCurveEntry || index >= kFirstCurveEntry + kCurvePositions) continue;
        ++outside;
        const framework::PaletteEntry& e = PaletteEntries[index];
        ASSERT_EQ(e.red, 0);
        ASSERT_EQ(shown.pixel(x, y), qRgb(0, e.green, e.blue)) << x << "," << y;
      }
    }
    EXPECT_GT(outside, 50);
    view_.reset();
    doc_.reset();
  }
  editor.DestroyWindow();
  palette.SetHost(nullptr);
  framework::ui::SharedPalette = nullptr;
}

}  // namespace
}  // namespace app

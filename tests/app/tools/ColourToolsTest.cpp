// The colour tools as a user works them, offscreen: the palette editor's
// curves dragged with the mouse, its keys, menus, undo and cycling; the
// colour-setting and colour-mapping dialogs; the palette an edit builds,
// checked against the Python palette oracle; and the colours read by a
// painting worker while the editor rewrites them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "PaletteTestSupport.h"
#include "TestSettingsStore.h"
#include "app/tools/ColourMapping.h"
#include "app/tools/IterMovieFrames.h"
#include "app/tools/PaletteEditor.h"
#include "app/tools/SetColour.h"
#include "engine/IterDataHolder.h"
#include "engine/IterDataImp.h"
#include "framework/Bitmap.h"

using namespace app::tools;

namespace app {
namespace {

using framework::ui::IDOK;

// Tries a label first, then a line edit. Any other widget, and a null pointer, gives an empty
// string, so a check for "" doesn't by itself show that the control exists.
std::string Text(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
  return {};
}

// Member order matters: the settings store and the shared palette scope are built before the
// palette and the editor and destroyed after them, and palette_ must come before editor_, which is
// constructed from it.
class PaletteEditorTest : public ::testing::Test {
 protected:
  // The palette is computed before the editor opens, so PaletteEntries already matches the curves
  // when a test takes its first reading. The window must be active because the tests depend on
  // keyboard focus, and one of them on losing activation.
  void SetUp() override {
    palette_.UpdatePalette(0);
    editor_.Open();
    window_ = editor_.GetWindow();
    ASSERT_TRUE(window_);
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  }
  // Also runs after the test in which Escape has already closed the window.
  void TearDown() override { editor_.DestroyWindow(); }

  // The pixel of point i of the curve shown in window w.
  QPoint PointPixel(int w, int i) {
    // Goes through the curve the window is showing, not palette_.curves[w], so it stays right when
    // the window is switched to the odd stripes' curves.
    CurveEditWindow* window = editor_.CurveWindow(w);
    const CurveEdit& curve = *window->Curve();
    return {window->Plot().PositionToPixel(curve.x[i]), window->Plot().ValueToPixel(curve.y[i])};
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window_, Qt::Key(key), modifiers);
  }
  // The whole menu text: with nothing to undo it is "&Undo\tCtrl+Z", otherwise the step's name
  // stands before the tab. Comparing it therefore tells both whether a step was recorded and which
  // one.
  std::string UndoText() { return editor_.CommandStateOf(PaletteEditor::kUndo).text; }

  TestSettingsStore store_;
  SharedPaletteScope shared_;
  Palette palette_;
  PaletteEditor editor_{palette_};
  // Fetched once in SetUp and not refreshed, so a test that closes the editor has to ask
  // editor_.GetWindow() whether it is still there.
  QDialog* window_ = nullptr;
};

// Follows one drag through its three stages: the press shows the point's index and colour, the
// move rewrites the shared palette, and the release stores the point and records a single undo
// step.
TEST_F(PaletteEditorTest, DraggingAPointRecoloursLiveAndUndoRestores) {
  CurveEditWindow* red = editor_.CurveWindow(0);
  const std::vector<int> before = CurveColours();
  const QPoint start = PointPixel(0, 1);  // Fast Changes' red 31:255
  QTest::mousePress(red, Qt::LeftButton, Qt::NoModifier, start);
  // The point sits at curve position 31 but the label reads 41: it shows the palette index, which
  // counts from kFirstCurveEntry, not the position on the curve.
  EXPECT_EQ(Text(editor_.GetItem(PaletteEditor::kIndexText)), "41");
  char colour[40];
  // Red is written as 255 because the point itself is at 255; green and blue have no point to rely
  // on here, so their curves are evaluated at the same position.
  std::snprintf(colour, sizeof colour, "(255,%d,%d)", palette_.curves[1].Evaluate(31),
                palette_.curves[2].Evaluate(31));
  EXPECT_EQ(Text(editor_.GetItem(PaletteEditor::kColourText)), colour);
  // A tenth of the width to the right and half the height down, so that both coordinates of the
  // point change.
  const QPoint end = start + QPoint(red->Plot().width / 10, red->Plot().height / 2);
  QTest::mouseMove(red, end);
  // The palette follows the drag before the button comes up.
  const int movedX = palette_.curves[0].EffectiveX(1);
  EXPECT_GT(movedX, 31);
  EXPECT_EQ(PaletteEntries[kFirstCurveEntry + movedX].red, palette_.curves[0].EffectiveY(1));
  EXPECT_NE(CurveColours(), before);
  QTest::mouseRelease(red, Qt::LeftButton, Qt::NoModifier, end);
  EXPECT_EQ(palette_.curves[0].x[1], movedX);
  EXPECT_EQ(UndoText(), "&Undo Edit\tCtrl+Z");
  // The index is shown only for the length of the drag; releasing the button empties the label.
  EXPECT_EQ(Text(editor_.GetItem(PaletteEditor::kIndexText)), "");

  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(palette_.curves[0].x[1], 31);
  EXPECT_EQ(CurveColours(), before);
  Key(Qt::Key_A, Qt::ControlModifier);  // Redo's second key
  EXPECT_EQ(palette_.curves[0].x[1], movedX);
}

// Press and release on the same pixel still select the point, but a selection alone is not an
// undoable edit.
TEST_F(PaletteEditorTest, AClickThatDoesNotMoveRecordsNothing) {
  CurveEditWindow* green = editor_.CurveWindow(1);
  const QPoint at = PointPixel(1, 2);
  QTest::mouseClick(green, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(UndoText(), "&Undo\tCtrl+Z");
  EXPECT_EQ(green->Curve()->selected[2], 1);
  // Ctrl on empty plot adds a point, as one step.
  const QPoint empty(green->Plot().left + green->Plot().width - 3, green->Plot().top + 1);
  const int count = green->Curve()->count;
  QTest::mouseClick(green, Qt::LeftButton, Qt::ControlModifier, empty);
  EXPECT_EQ(green->Curve()->count, count + 1);
  EXPECT_EQ(UndoText(), "&Undo Add Point\tCtrl+Z");
}

// A rubber band selects the points on its borders whichever way it is
// dragged, and its dotted outline lies one pixel outside it on every side.
TEST_F(PaletteEditorTest, ARubberBandTakesItsBordersInEveryDirection) {
  CurveEditWindow* green = editor_.CurveWindow(1);
  const CurveEdit& curve = *green->Curve();
  // Fast Changes' green point 6, well apart from the others.
  ASSERT_GE(curve.count, 8);
  const QPoint p = PointPixel(1, 6);
  // Measures distance as the larger of the two axis offsets, so a point 3 across and 9 down is 9
  // away. A position outside the widget is refused as well, since a mouse event there would be no
  // fair test.
  const auto farFromPoints = [&](QPoint at, int distance) {
    for (int i = 0; i < curve.count; ++i) {
      const QPoint d = PointPixel(1, i) - at;
      if (std::max(std::abs(d.x()), std::abs(d.y())) <= distance) return false;
    }
    return green->rect().contains(at);
  };
  // From where the band starts to where it is dragged, relative to the point,
  // which lies on one border each time.
  const struct {
    const char* border;
    // Offsets from the point to the press and to the release. In the first row the band covers x
    // from 0 to 24 and y from -16 to 7 around the point, which puts the point exactly on the left
    // border and inside the band vertically.
    QPoint start, end;
  } cases[] = {
      {"left, dragged left and up", {24, 7}, {0, -16}},
      {"left, dragged left and down", {24, -16}, {0, 7}},
      {"right, dragged left and up", {0, 7}, {-26, -16}},
      {"right, dragged right and down", {-26, -16}, {0, 7}},
      {"top, dragged up", {19, 7}, {-21, 0}},
      {"bottom, dragged down", {19, -21}, {-21, 0}},
      {"bottom, dragged up", {-21, 0}, {19, -21}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.border);
    const QPoint start = p + c.start, end = p + c.end;
    // The press must miss every point by more than 4 pixels, or it could take hold of a point
    // instead of starting a band.
    ASSERT_TRUE(farFromPoints(start, 4)) << start.x() << "," << start.y();
    ASSERT_TRUE(green->rect().contains(end));
    QTest::mousePress(green, Qt::LeftButton, Qt::NoModifier, start);
    // From the second row on, the point is still selected from the row before, so this also checks
    // that a press on empty plot clears the old selection.
    EXPECT_EQ(curve.selected[6], 0);
    QTest::mouseMove(green, end);
    QTest::mouseRelease(green, Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_EQ(curve.selected[6], 1);
  }

  // A band in an empty part of the plot, dragged up and left: the white
  // outline spans one pixel beyond both corners.
  QPoint start, end;
  // Scans for a free 20 by 12 rectangle. A null end means none has been found yet; it stops the
  // outer loop, because the break leaves only the inner one.
  const CurvePlot& plot = green->Plot();
  for (int y = plot.top + 2; y + 12 < plot.top + plot.height && end.isNull(); ++y) {
    for (int x = plot.left + 2; x + 20 < plot.left + plot.width; ++x) {
      const QPoint corner(x, y), other(x + 20, y + 12);
      // The middle must be more than 14 pixels from every point: half the width is 10, and the
      // search for the outline below looks 4 pixels further out. This keeps the points' own marks
      // out of the scanned area.
      if (!farFromPoints(corner, 8) || !farFromPoints(other, 8) ||
          !farFromPoints((corner + other) / 2, 14))
        continue;
      // The release is at the upper left corner and the press at the lower right, so the band is
      // dragged up and left.
      end = corner;
      start = other;
      break;
    }
  }
  ASSERT_FALSE(end.isNull());
  QTest::mousePress(green, Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(green, end);
  // Grabbed before the button is released, while the band is still being dragged.
  const QImage shown = green->grab().toImage();
  QRect outline;
  // The outline is dotted, so single white pixels are united into their bounding rectangle. The
  // mask drops the alpha byte, and the margin of 4 would show an outline drawn too far out.
  for (int y = end.y() - 4; y <= start.y() + 4; ++y) {
    for (int x = end.x() - 4; x <= start.x() + 4; ++x)
      if ((shown.pixel(x, y) & 0xffffff) == 0xffffff) outline |= QRect(x, y, 1, 1);
  }
  QTest::mouseRelease(green, Qt::LeftButton, Qt::NoModifier, end);
  // A QRect made from two corners includes both. The 20 by 12 offset between the corners, widened
  // by one pixel each way, therefore gives a rectangle of 23 by 15 pixels.
  EXPECT_EQ(outline, QRect(end - QPoint(1, 1), start + QPoint(1, 1)));
}

TEST_F(PaletteEditorTest, EscapeCancelsADragFirstAndClosesSecond) {
  CurveEditWindow* blue = editor_.CurveWindow(2);
  const QPoint start = PointPixel(2, 3);
  const int x = blue->Curve()->x[3];
  QTest::mousePress(blue, Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(blue, start + QPoint(0, 8));
  // The key goes to the editor window while the curve window has the mouse press, so the editor
  // has to notice the drag and cancel it before it treats Escape as close.
  Key(Qt::Key_Escape);
  ASSERT_TRUE(editor_.GetWindow());
  EXPECT_EQ(blue->Curve()->x[3], x);
  EXPECT_EQ(blue->Curve()->dragIndex, -1);
  // The button still comes up after the cancel; this late release must neither store the point nor
  // record a step.
  QTest::mouseRelease(blue, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 8));
  EXPECT_EQ(UndoText(), "&Undo\tCtrl+Z");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(editor_.GetWindow());
}

// Covers three states in turn: no stripes, where the even curves are ticked but the choice is
// disabled; stripes on, with the odd curves chosen; and cycling, which disables the commands that
// would change the palette.
TEST_F(PaletteEditorTest, MenuRulesFollowStripesCyclingAndTheClipboard) {
  const auto state = [&](int id) { return editor_.CommandStateOf(id); };
  EXPECT_FALSE(state(PaletteEditor::kEditEven).enabled);
  EXPECT_FALSE(state(PaletteEditor::kEditOdd).enabled);
  EXPECT_EQ(state(PaletteEditor::kEditEven).checked, 1);
  EXPECT_EQ(state(PaletteEditor::kPresets[0]).text, "Fast Changes\tCtrl+1");
  // The presets are numbered from 0 but their keys run from 1, so index 9 falls on Ctrl+0.
  EXPECT_EQ(state(PaletteEditor::kPresets[9]).text, "Negative\tCtrl+0");
  EXPECT_FALSE(state(PaletteEditor::kCut).enabled);

  Key(Qt::Key_3, Qt::ControlModifier);  // Rainbow Stripes
  EXPECT_TRUE(palette_.stripes);
  EXPECT_EQ(UndoText(), "&Undo Rainbow Stripes\tCtrl+Z");
  editor_.RunCommand(PaletteEditor::kEditOdd);
  EXPECT_EQ(state(PaletteEditor::kEditOdd).checked, 1);
  EXPECT_EQ(state(PaletteEditor::kEditEven).checked, 0);
  // Choosing the odd stripes changes which curve the window points at: window 0 moves from
  // curves[0] to curves[3], with nothing copied.
  EXPECT_EQ(editor_.CurveWindow(0)->Curve(), &palette_.curves[3]);

  // While colours cycle, everything that would disturb them waits.
  QTest::mouseClick(editor_.GetItem(PaletteEditor::kCycleColours), Qt::LeftButton);
  EXPECT_TRUE(palette_.cycling);
  EXPECT_TRUE(editor_.CycleTimerRunning());
  for (int id : {PaletteEditor::kOpen, PaletteEditor::kUndo, PaletteEditor::kPresets[1],
                 PaletteEditor::kShowStripes, PaletteEditor::kInterior})
    EXPECT_FALSE(state(id).enabled) << id;
  EXPECT_FALSE(editor_.CurveWindow(0)->isEnabled());
  // A disabled command must be refused through its key as well as in the menu. The stripes flag
  // set by the earlier preset serves as the witness.
  Key(Qt::Key_2, Qt::ControlModifier);
  EXPECT_TRUE(palette_.stripes);  // not run

  // Another window becoming active stops cycling.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(palette_.cycling);
  EXPECT_FALSE(editor_.CycleTimerRunning());
  // Cycling was stopped by the change of window, not by a click, so the check box has to be
  // brought into line separately.
  EXPECT_FALSE(static_cast<QCheckBox*>(editor_.GetItem(PaletteEditor::kCycleColours))->isChecked());
}

TEST_F(PaletteEditorTest, ScrollingIsOneStepAndTheSpeedEditClamps) {
  auto* slider = static_cast<QSlider*>(editor_.GetItem(PaletteEditor::kScrollSlider));
  const std::vector<int> before = CurveColours();
  // Four changes of value stand for one pull of the slider. They must merge into one step, which
  // is why a single Undo below returns to 114 and leaves nothing more to undo.
  for (int position : {115, 120, 130, 150}) slider->setValue(position);
  EXPECT_EQ(palette_.scrollPosition, 150);
  // The curves moved 36 positions: the colours are the old ones rotated.
  const std::vector<int> after = CurveColours();
  // The slider went from 114 to 150, so the colour at position p is now at p + 36, wrapping at the
  // end: position 0 goes to 36, and the last 36 positions come round to the start. Each position
  // has three values, and the first of them is compared.
  for (int p = 0; p < kCurvePositions; ++p)
    ASSERT_EQ(after[size_t(3 * ((p + 36) % kCurvePositions))], before[size_t(3 * p)]) << p;
  EXPECT_EQ(UndoText(), "&Undo Scroll\tCtrl+Z");
  editor_.Undo();
  EXPECT_EQ(palette_.scrollPosition, 114);
  EXPECT_EQ(slider->value(), 114);
  EXPECT_EQ(CurveColours(), before);
  EXPECT_FALSE(editor_.UndoRing().CanUndo());

  auto* speed = static_cast<QLineEdit*>(editor_.GetItem(PaletteEditor::kSpeedEdit));
  const struct {
    const char* typed;
    // The rows run in order on the same edit, which holds 150 when "abc" is typed. 500 and 0 are
    // pulled to the limits 150 and 1, and " 42x" counts by its leading number.
    int speed;
  } cases[] = {{"500", 150}, {"abc", 150}, {"0", 1}, {" 42x", 42}};
  for (const auto& c : cases) {
    speed->setFocus();
    speed->setText(c.typed);
    // Moving the focus to another control is what makes the editor read the typed text; setText
    // alone does not finish the entry.
    editor_.GetItem(PaletteEditor::kCycleBackwards)->setFocus();
    EXPECT_EQ(palette_.cycleSpeed, c.speed) << c.typed;
    EXPECT_EQ(speed->text().toInt(), c.speed) << c.typed;
  }
}

TEST_F(PaletteEditorTest, TheIndexUnderAViewPixelShowsItsPaletteColour) {
  editor_.ShowColourIndex(kInteriorEntry, true);
  const framework::PaletteEntry& interior = PaletteEntries[kInteriorEntry];
  char expected[40];
  std::snprintf(expected, sizeof expected, "(%d,%d,%d)", interior.red, interior.green,
                interior.blue);
  EXPECT_EQ(Text(editor_.GetItem(PaletteEditor::kIndexText)), "238");
  EXPECT_EQ(Text(editor_.GetItem(PaletteEditor::kColourText)), expected);
  // The mark, like the label, is a palette index and not a curve position.
  EXPECT_EQ(editor_.Mark(), 238);
  editor_.ClearColourIndex();
  EXPECT_EQ(editor_.Mark(), PaletteEditor::kNoMark);
}

TEST_F(PaletteEditorTest, ACancelledInteriorColourRestoresItAndLeavesUndoAlone) {
  // Puts a real step in the undo list first, so that the comparison at the end would notice a step
  // added or removed by the dialog.
  Key(Qt::Key_2, Qt::ControlModifier);
  const std::string undoBefore = UndoText();
  const framework::PaletteEntry saved = PaletteEntries[kInteriorEntry];
  bool ran = false;
  // The command blocks in a modal dialog, so the callback is queued beforehand and runs inside the
  // dialog's own event loop. It must close the dialog, or RunCommand would not return.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Set Interior Colour");
    // Takes the first slider among the dialog's children as the red one, so this depends on the
    // order in which the dialog creates them.
    auto* redSlider = dialog->findChildren<QSlider*>().value(0);
    ASSERT_TRUE(redSlider);
    redSlider->setValue(redSlider->minimum());  // the top: 255
    EXPECT_EQ(PaletteEntries[kInteriorEntry].red, 255);
    EXPECT_EQ(PaletteEntries[kInteriorEntry].red, 255);
    ran = true;
    dialog->reject();
  });
  editor_.RunCommand(PaletteEditor::kInterior);
  // A failed ASSERT in the callback leaves only the callback, so the flag confirms that it reached
  // its checks.
  EXPECT_TRUE(ran);
  EXPECT_EQ(std::memcmp(&PaletteEntries[kInteriorEntry], &saved, sizeof saved), 0);
  EXPECT_EQ(UndoText(), undoBefore);
}

// The editor's palette after a run of edits equals the curves of its saved
// palette file, evaluated by the Python oracle.
TEST_F(PaletteEditorTest, EditedPaletteEqualsTheOracleOfItsCurves) {
  // The steps are picked to combine: a preset, a dragged point, a scroll, stripes, and a point
  // added to an odd curve, so the saved file has to carry all of them.
  Key(Qt::Key_7, Qt::ControlModifier);  // Subdued
  CurveEditWindow* green = editor_.CurveWindow(1);
  const QPoint start = PointPixel(1, 3);
  QTest::mousePress(green, Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(green, start + QPoint(-40, 7));
  QTest::mouseRelease(green, Qt::LeftButton, Qt::NoModifier, start + QPoint(-40, 7));
  static_cast<QSlider*>(editor_.GetItem(PaletteEditor::kScrollSlider))->setValue(200);
  editor_.RunCommand(PaletteEditor::kShowStripes);
  editor_.RunCommand(PaletteEditor::kEditOdd);
  CurveEditWindow* red = editor_.CurveWindow(0);
  QTest::mouseClick(red, Qt::LeftButton, Qt::ControlModifier,
                    QPoint(red->Plot().left + red->Plot().width / 3, red->Plot().top + 4));

  const std::string folder = QDir::tempPath().toStdString();
  const std::string kvp = folder + "/oracle.kvp", entries = folder + "/oracle-entries.txt";
  ASSERT_TRUE(palette_.WritePaletteFile(kvp));
  {
    // The inner block closes the stream before the script runs; otherwise the end of the file
    // might still be in the buffer.
    std::ofstream out(entries);
    for (int p = 0; p < kCurvePositions; ++p) {
      const framework::PaletteEntry& e = PaletteEntries[kFirstCurveEntry + p];
      // One "red,green,blue" group for each position, separated by spaces. The casts make the
      // stream write numbers, where a byte type would come out as a character.
      out << int(e.red) << ',' << int(e.green) << ',' << int(e.blue) << ' ';
    }
  }
  // An exit status of zero means that the script accepts the entries. The single quotes keep a
  // temporary path with spaces in one argument.
  EXPECT_EQ(
      std::system(("/usr/bin/python3 " PALETTE_ORACLE " entries '" + kvp + "' '" + entries + "'").c_str()),
      0);
}

TEST(SetColourDialog, SlidersSetTheEntryLiveAndCancelRestoresItsFourBytes) {
  TestSettingsStore store;
  PaletteEntries[kEdgeFillEntry] = {10, 20, 30, 5};
  int rebuilds = 0;
  SetColour dialog(nullptr, kEdgeFillEntry, "Set Edge Fill Colour", [&] { ++rebuilds; });
  QTimer::singleShot(0, [&] {
    auto* red = static_cast<QSlider*>(dialog.GetItem(SetColour::kRedSlider));
    // The slider runs upside down, with 255 at its top: a red of 10 stands at 245, and position 0
    // means 255.
    EXPECT_EQ(red->value(), 255 - 10);
    red->setValue(0);
    EXPECT_EQ(PaletteEntries[kEdgeFillEntry].red, 255);
    EXPECT_EQ(Text(dialog.GetItem(SetColour::kRedText)), "255");
    static_cast<QSlider*>(dialog.GetItem(SetColour::kBlueSlider))->setValue(255);
    EXPECT_EQ(PaletteEntries[kEdgeFillEntry].blue, 0);
    dialog.OnCancel();
  });
  EXPECT_NE(dialog.DoModal(), IDOK);
  const framework::PaletteEntry e = PaletteEntries[kEdgeFillEntry];
  // Compares the flags byte too: the 5 has to survive although the dialog has no slider for it.
  EXPECT_EQ(std::vector<int>({e.red, e.green, e.blue, e.flags}), std::vector<int>({10, 20, 30, 5}));
  // One rebuild for the red slider, one for the blue, and one when Cancel puts the entry back.
  // Opening the dialog must not cause any.
  EXPECT_EQ(rebuilds, 3);
}

// The narrow dialog is widened until a title bar shows its title whole; the
// swatch and the buttons take the room.
TEST(SetColourDialog, IsWideEnoughForItsTitle) {
  TestSettingsStore store;
  for (const char* title : {"Set Interior Colour", "Set Edge Fill Colour"}) {
    SCOPED_TRACE(title);
    SetColour dialog(nullptr, kInteriorEntry, title, [] {});
    QTimer::singleShot(0, [&] {
      QDialog* window = dialog.GetWindow();
      QFont bold = window->font();
      bold.setBold(true);
      EXPECT_EQ(window->windowTitle(), title);
      // Room for the title in bold plus four title bar heights for what else the bar holds.
      EXPECT_GE(window->width(), QFontMetrics(bold).horizontalAdvance(title) +
                                     4 * window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
      EXPECT_GE(window->minimumWidth(), framework::ui::TitleBarWidthFor(*window));
      const QWidget* ok = dialog.GetItem(framework::ui::IDOK);
      const QWidget* swatch = dialog.GetItem(SetColour::kSwatch);
      EXPECT_LE(ok->geometry().right(), window->width());
      EXPECT_GT(window->width() - ok->geometry().right(), 0);
      // The gap to the right of OK must be less than half its distance from the left edge. With OK
      // at x = 60 the gap may be at most 29, which fails if the window grows and the button keeps
      // its old place.
      EXPECT_LT(window->width() - ok->geometry().right(), ok->x() / 2)
          << "the buttons follow the wider window";
      EXPECT_EQ(swatch->width(), ok->width());
      dialog.OnCancel();
    });
    dialog.DoModal();
  }
}

// The expected positions fit a cubic scale, speed = 0.1 + 29.9 * t^3 with t = position / 1000. For
// speed 1.0, t is the cube root of 0.9 / 29.9, about 0.311, hence 311. Low speeds so get more of
// the slider's travel.
TEST(ColourMappingDialog, SpeedSliderScale) {
  const struct {
    double speed;
    int position;
  } cases[] = {{1.0, 311}, {0.1, 0}, {30.0, 1000}, {29.0, 989}};
  for (const auto& c : cases) EXPECT_EQ(SpeedToSlider(c.speed), c.position) << c.speed;
  EXPECT_DOUBLE_EQ(SliderToSpeed(0), 0.1);
  EXPECT_NEAR(SliderToSpeed(1000), 30.0, 1e-12);
}

TEST(ColourMappingDialog, EditsClampAndResetShowsTheDefaults) {
  TestSettingsStore store;
  ColourMapping mapping;
  mapping.Open();
  ASSERT_TRUE(mapping.GetWindow());
  // Types as a user would: focus, text, then focus elsewhere, since leaving the edit is what
  // applies the value. This works only while the window is active, so the wait for activation has
  // to come before the first use.
  const auto type = [&](int id, const char* text) {
    auto* edit = static_cast<QLineEdit*>(mapping.GetItem(id));
    edit->setFocus();
    edit->setText(text);
    mapping.GetItem(ColourMapping::kInterpolate)->setFocus();
  };
  const auto slider = [&](int id) { return static_cast<QSlider*>(mapping.GetItem(id))->value(); };
  mapping.GetWindow()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(mapping.GetWindow()));
  type(ColourMapping::kOffsetEdit, "45");
  EXPECT_EQ(mapping.Values().offset, 45);
  type(ColourMapping::kOffsetEdit, "450");
  EXPECT_EQ(mapping.Values().offset, 227);
  EXPECT_EQ(slider(ColourMapping::kOffsetSlider), 227);
  type(ColourMapping::kOffsetEdit, "abc");
  // Text that is no number reads as 0; it does not keep the 227 from the step before.
  EXPECT_EQ(Text(mapping.GetItem(ColourMapping::kOffsetEdit)), "0");
  type(ColourMapping::kAccelerationEdit, "2.5");
  // The acceleration slider counts in hundredths, so 2.5 stands at 250, while the edit is
  // rewritten with three decimals.
  EXPECT_EQ(slider(ColourMapping::kAccelerationSlider), 250);
  EXPECT_EQ(Text(mapping.GetItem(ColourMapping::kAccelerationEdit)), "2.500");
  // Number parsers may accept "nan", and comparisons with NaN are false, so a plain range check
  // could let it through. It has to end at the lower limit of 0.1.
  type(ColourMapping::kSpeedEdit, "nan");
  EXPECT_EQ(Text(mapping.GetItem(ColourMapping::kSpeedEdit)), "0.100");
  static_cast<QSlider*>(mapping.GetItem(ColourMapping::kSpeedSlider))->setValue(1000);
  EXPECT_EQ(Text(mapping.GetItem(ColourMapping::kSpeedEdit)), "30.000");
  QTest::mouseClick(mapping.GetItem(ColourMapping::kInterpolate), Qt::LeftButton);
  EXPECT_TRUE(mapping.Values().interpolate);

  QTest::mouseClick(mapping.GetItem(ColourMapping::kReset), Qt::LeftButton);
  EXPECT_EQ(Text(mapping.GetItem(ColourMapping::kOffsetEdit)), "0");
  EXPECT_EQ(Text(mapping.GetItem(ColourMapping::kSpeedEdit)), "1.000");
  EXPECT_EQ(Text(mapping.GetItem(ColourMapping::kAccelerationEdit)), "1.000");
  EXPECT_FALSE(static_cast<QCheckBox*>(mapping.GetItem(ColourMapping::kInterpolate))->isChecked());
  // The default speed 1.0 is position 311 on the slider's scale, so Reset must move the sliders as
  // well as the texts.
  EXPECT_EQ(slider(ColourMapping::kSpeedSlider), 311);
}

// Every label, check box and button of the colour windows is as wide as its
// text needs, and lies inside its window.
int CheckNoTextClipped(QDialog* window) {
  // Returned so that callers can demand a least number of controls; without it the check would
  // pass on a window where the loop found nothing.
  int checked = 0;
  for (QWidget* control : window->findChildren<QWidget*>()) {
    const auto* label = qobject_cast<QLabel*>(control);
    const auto* button = qobject_cast<QAbstractButton*>(control);
    // findChildren also returns nested widgets. Only direct children are measured, because
    // geometry() is relative to the parent and could not be compared with the window's rectangle
    // otherwise.
    if ((!label && !button) || control->parentWidget() != window) continue;
    const std::string text = (label ? label->text() : button->text()).toStdString();
    if (text.empty()) continue;
    ++checked;
    // A push button's hint includes the style's least button width.
    const int needs =
        qobject_cast<const QPushButton*>(control)
            ? control->fontMetrics().horizontalAdvance(QString::fromStdString(text).remove('&')) + 6
            : control->sizeHint().width();
    // A push button needs its text without the ampersand, which only marks the access key and
    // takes no room, plus 6 pixels. Other controls must reach their full size hint.
    EXPECT_GE(control->width(), needs) << text;
    EXPECT_TRUE(window->rect().contains(control->geometry())) << text;
  }
  return checked;
}

TEST(ColourWindows, NoTextIsClipped) {
  TestSettingsStore store;
  SharedPaletteScope shared;
  Palette palette;
  PaletteEditor editor(palette);
  ColourMapping mapping;
  editor.Open();
  mapping.Open();
  ASSERT_TRUE(editor.GetWindow() && mapping.GetWindow());
  EXPECT_GE(CheckNoTextClipped(editor.GetWindow()), 7);
  EXPECT_GE(CheckNoTextClipped(mapping.GetWindow()), 7);
  SetColour setColour(nullptr, kInteriorEntry, "Set Interior Colour", [] {});
  // The colour dialog is modal, unlike the two windows above, so it is measured from a callback
  // that runs inside DoModal and then ends it.
  QTimer::singleShot(0, [&] {
    EXPECT_GE(CheckNoTextClipped(setColour.GetWindow()), 6);
    setColour.OnCancel();
  });
  EXPECT_NE(setColour.DoModal(), IDOK);
}

// A worker paints a true-colour picture from the program's colours again and
// again while the editor rebuilds, cycles and recolours them; every paint
// must take a whole table. Run under ThreadSanitizer.
TEST(ColourTable, ConcurrentPaintersReadWholeTablesWhileTheEditorRewritesThem) {
  TestSettingsStore store;
  SharedPaletteScope shared;
  Palette palette;
  engine::IterDataHolder holder;
  holder.Create(400);
  holder.Current()->Resize(32, 8);
  auto* grid = holder.ShortGrid();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) grid->SetCell(x, y, y * 32 + x);
  // ~400 is -401, the complement of the iteration limit. The final check expects this cell in the
  // interior colour, unlike the other cells, which hold counts from 1 to 255.
  grid->SetCell(0, 0, ~400);
  grid->MarkComplete();
  framework::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(32, 8, 4));
  bitmap.SetPaletteMode(true);

  std::atomic<bool> editing{true};
  // Captures the grid, the bitmap and the flag by reference, so the thread must be joined before
  // any of them goes out of scope.
  std::thread worker([&] {
    while (editing.load()) grid->PaintRect({0, 0, 32, 8}, 1, &bitmap, nullptr, true);
  });
  // No fatal assertion belongs between here and the join: an early return would destroy a thread
  // that is still joinable, which ends the program.
  for (int round = 0; round < 200; ++round) {
    palette.LoadPreset(1 + round % 10);
    palette.UpdatePalette(0);
    // Steps through -3 to 3, so the colours are shifted both ways and, when the remainder is 3,
    // not at all.
    palette.UpdatePalette(round % 7 - 3);
    palette.StartCycling();
    PaletteUndo undo;
    undo.Push(palette, "Set Interior", false);
    // Pushing and undoing at once puts the palette back through the undo path, one more way in
    // which this thread rewrites the colours being read.
    undo.Undo(palette);
  }
  editing = false;
  // The join must come before the paint below, which writes to the same bitmap as the worker.
  worker.join();
  // Once the edits stop, a paint shows exactly the colours they left.
  grid->PaintRect({0, 0, 32, 8}, 1, &bitmap, nullptr, true);
  const framework::PaletteEntry& inside = PaletteEntries[kInteriorEntry];
  // Pixel (0, 0) is the cell set to ~400. The bitmap keeps its bytes in the order blue, green,
  // red, so the entry's colours are listed in reverse for the comparison.
  const uint8_t* pixel = bitmap.GetPixelAddress(0, 0);
  EXPECT_EQ(std::vector<int>({pixel[0], pixel[1], pixel[2]}),
            std::vector<int>({inside.blue, inside.green, inside.red}));
}

}  // namespace
}  // namespace app

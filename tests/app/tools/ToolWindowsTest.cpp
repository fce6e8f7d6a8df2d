// The tool windows on the offscreen platform over real documents calculated
// by a real pool: each window opened by its view's command and bound to the
// view, typing and keys in the window reaching the document (limit, centre,
// zoom, rotation, seed, size), the view's changes reaching the windows, and
// the modeless windows outliving their view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/CalculatorHandOver.h"
#include "app/Commands.h"
#include "app/ViewNotices.h"
#include "app/tools/IterDialog.h"
#include "app/tools/JuliaSeed.h"
#include "app/tools/ProgramTools.h"
#include "app/tools/SetLocationDialog.h"
#include "app/tools/SetWindowSize.h"
#include "app/tools/StatusDialog.h"
#include "app/tools/ToolCommands.h"
#include "app/view/CZephonView.h"
#include "engine/CalcThreadPool.h"
#include "engine/Calculator.h"
#include "engine/FixedNumber.h"
#include "engine/IterDataBase.h"
#include "engine/PluginInfo.h"
#include "framework/ui/ElidedLabel.h"
#include "framework/ui/MeterDisplay.h"
#include "framework/ui/VarlowDialog.h"

using namespace app::tools;
using namespace app::view;

namespace app {
namespace {

std::string Text(const framework::ui::VarlowDialog& dialog, int id) {
  QWidget* control = dialog.GetItem(id);
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
  return {};
}

class ToolWindowsTest : public ::testing::Test {
 protected:
  ToolWindowsTest() : pool_(3) {
    pool_.StartThreads();
    CZephonDoc::SetCalcPool(&pool_);
    tools_ = std::make_unique<ProgramTools>();
    SetToolWindows(tools_.get());
    // The views carry the tool windows' commands, as the program's do.
    SetViewCommandInstaller(&AddToolCommands);
  }
  ~ToolWindowsTest() override {
    views_.clear();
    docs_.clear();
    SetViewCommandInstaller(nullptr);
    SetToolWindows(nullptr);
    tools_.reset();
    CZephonDoc::SetCalcPool(nullptr);
  }

  // A new document (of the calculator handed over, if any) in a view of
  // that size, shown and active.
  CZephonView* Open(int width, int height) {
    docs_.push_back(std::make_unique<CZephonDoc>());
    views_.push_back(std::make_unique<CZephonView>(docs_.back().get()));
    EXPECT_TRUE(docs_.back()->OnNewDocument());
    CZephonView* view = views_.back().get();
    view->resize(width, height);
    view->show();
    QApplication::processEvents();
    view->OnActivateView();
    return view;
  }
  CZephonDoc& Doc(CZephonView* view) { return *view->GetDocument(); }

  bool WaitComplete(CZephonView* view, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!Doc(view).Grid()->IsComplete()) {
      if (clock.elapsed() > timeoutMs) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    Doc(view).StopCalculation();
    QApplication::processEvents();
    return true;
  }

  // Types into the window's control and moves the focus on, as a user does.
  void Type(framework::ui::VarlowDialog& dialog, int id, const QString& text) {
    QDialog* window = dialog.GetWindow();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetItem(id));
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    QApplication::processEvents();
  }

  void MoveMouse(CZephonView* view, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
  }

  engine::IterDataBase* Grid(CZephonView* view) {
    return static_cast<engine::IterDataBase*>(Doc(view).Grid());
  }

  engine::CalcThreadPool pool_;
  TestSettingsStore settings_;
  std::unique_ptr<ProgramTools> tools_;
  std::vector<std::unique_ptr<CZephonDoc>> docs_;
  std::vector<std::unique_ptr<CZephonView>> views_;
};

TEST_F(ToolWindowsTest, IterationControlSetsTheLimitAndFollowsTheView) {
  CZephonView* view = Open(64, 48);
  ASSERT_TRUE(view->HandleCommand(+Cmd::kIterationControl));
  IterDialog& dialog = tools_->Iterations();
  ASSERT_NE(dialog.GetWindow(), nullptr);
  EXPECT_EQ(Text(dialog, IterDialog::kLimitEditId), std::to_string(Grid(view)->RequestedMaximum()));

  // A limit beyond the range widens it; the slider shows where it falls.
  IterDialog::rangeIndex = 0;
  dialog.Attach(view, Grid(view)->RequestedMaximum(), &view->DisplayBitmap(), &Doc(view).Grids());
  auto* range = qobject_cast<QComboBox*>(dialog.GetItem(IterDialog::kRangeId));
  auto* slider = qobject_cast<QSlider*>(dialog.GetItem(IterDialog::kSliderId));
  Type(dialog, IterDialog::kLimitEditId, "1000001");
  EXPECT_EQ(Grid(view)->RequestedMaximum(), 1000001);
  EXPECT_EQ(range->currentIndex(), 6);
  EXPECT_EQ(Grid(view)->IterationRangeIndex(), 6);
  EXPECT_EQ(slider->value(), 209);

  // Text without digits changes nothing; a number beyond int reaches the
  // view saturated and the view keeps it to its largest limit.
  Type(dialog, IterDialog::kLimitEditId, "lots");
  EXPECT_EQ(Grid(view)->RequestedMaximum(), 1000001);
  Type(dialog, IterDialog::kLimitEditId, "99999999999999999999");
  EXPECT_EQ(Grid(view)->RequestedMaximum(), 500000000);
  EXPECT_EQ(range->currentIndex(), 7);
  EXPECT_EQ(slider->value(), 500);

  // The slider's keys move it; the limit follows the cubic map.
  QApplication::setActiveWindow(dialog.GetWindow());
  range->setFocus();
  QTest::keyClick(range, Qt::Key_Home);  // the first range, picked with a key
  Type(dialog, IterDialog::kLimitEditId, "10");
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_End);
  EXPECT_EQ(Grid(view)->RequestedMaximum(), 2000);
  EXPECT_EQ(Text(dialog, IterDialog::kLimitEditId), "2000");

  // Lock and reset reach the grid.
  auto* lock = qobject_cast<QCheckBox*>(dialog.GetItem(IterDialog::kLockId));
  QTest::mouseClick(lock, Qt::LeftButton);
  EXPECT_TRUE(Grid(view)->LockIterationCount());
  QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetItem(IterDialog::kResetId)),
                    Qt::LeftButton);
  EXPECT_EQ(Grid(view)->RequestedMaximum(), Grid(view)->DefaultIterations());
  EXPECT_EQ(Text(dialog, IterDialog::kLimitEditId),
            std::to_string(Grid(view)->DefaultIterations()));

  // A change the view makes shows in the window.
  view->SetIterationLimit(777);
  view->RefreshToolWindows();
  EXPECT_EQ(Text(dialog, IterDialog::kLimitEditId), "777");
}

TEST_F(ToolWindowsTest, StatusWindowShowsTheDocumentAndThePointUnderTheMouse) {
  CZephonView* view = Open(80, 60);
  ASSERT_TRUE(WaitComplete(view));
  ASSERT_TRUE(view->HandleCommand(+Cmd::kStatusWindow));
  StatusDialog& status = tools_->Status();
  ASSERT_NE(status.GetWindow(), nullptr);
  EXPECT_EQ(Text(status, StatusDialog::kFormulaId), Doc(view).GetCalculator().info->displayName);
  EXPECT_EQ(Text(status, StatusDialog::kSizeId), "80 x 60");
  EXPECT_EQ(Text(status, StatusDialog::kPercentId), "100%");
  EXPECT_EQ(Text(status, StatusDialog::kZoomsId), StatusZoomText(Doc(view).Location().zoomCount));
  EXPECT_EQ(Text(status, StatusDialog::kProcessorsId),
            std::to_string(engine::gCalcThreadCount.load()));
  // Its meter has the colours of every meter of the program: green on the
  // stock dark grey (64, 64, 64).
  const auto* meter =
      static_cast<framework::ui::MeterDisplayWidget*>(status.GetItem(StatusDialog::kMeterId));
  ASSERT_NE(meter->Record(), nullptr);
  EXPECT_EQ(meter->Record()->filledBrush.color(), QColor(0, 255, 0));
  EXPECT_EQ(meter->Record()->emptyBrush.color(), QColor(64, 64, 64));

  // A move without a button held reaches the view and the window.
  MoveMouse(view, QPoint(40, 30));
  engine::FixedNumber x, y;
  Doc(view).Location().PixelToComplex(40, 30, x, y);
  const std::string real = x.Format(Doc(view).Location().precisionBits + 3, true);
  EXPECT_EQ(Text(status, StatusDialog::kRealSignId) + Text(status, StatusDialog::kRealId), real);
  EXPECT_EQ(Text(status, StatusDialog::kCountId),
            StatusCountText(Doc(view).Grid()->CellValue(40, 30)));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view, &leave);
  EXPECT_EQ(Text(status, StatusDialog::kCountId), "");
  EXPECT_EQ(Text(status, StatusDialog::kRealId), "");

  // The taller form shows the grid's own statistics and keeps its height.
  QDialog* window = status.GetWindow();
  const int shortHeight = status.MoreInfo() ? 0 : window->height();
  QTest::mouseClick(qobject_cast<QPushButton*>(status.GetItem(StatusDialog::kInfoButtonId)),
                    Qt::LeftButton);
  ASSERT_TRUE(status.MoreInfo());
  EXPECT_EQ(Text(status, StatusDialog::kInfoButtonId), "Less &Info");
  if (shortHeight) {
    EXPECT_GT(window->height(), shortHeight);
  }
  EXPECT_EQ(window->minimumHeight(), window->maximumHeight());
  double total = 0;
  int calculated = 0, guessed = 0;
  Doc(view).Grid()->Statistics(&total, &calculated, &guessed);
  EXPECT_EQ(Text(status, StatusDialog::kCalculatedId),
            StatusStatisticsTexts(total, calculated, guessed, 1).calculated);

  // A zoom of the view reaches the window.
  view->ChangeZoomCount(2, false);
  EXPECT_EQ(Text(status, StatusDialog::kZoomsId), StatusZoomText(Doc(view).Location().zoomCount));
  QTest::mouseClick(qobject_cast<QPushButton*>(status.GetItem(StatusDialog::kInfoButtonId)),
                    Qt::LeftButton);
  EXPECT_FALSE(status.MoreInfo());
}

TEST_F(ToolWindowsTest, LocationWindowTakesZoomRotationAndCentre) {
  CZephonView* view = Open(64, 48);
  ASSERT_TRUE(view->HandleCommand(+Cmd::kSetLocation));
  SetLocationDialog& dialog = tools_->Location();
  ASSERT_NE(dialog.GetWindow(), nullptr);
  engine::FractalLocation& location = Doc(view).Location();
  EXPECT_EQ(Text(dialog, SetLocationDialog::kZoomsId), LocationZoomText(location.zoomCount));
  EXPECT_EQ(Text(dialog, SetLocationDialog::kMagnificationId),
            MagnificationText(location.zoomCount));

  const double before = location.zoomCount;
  Type(dialog, SetLocationDialog::kZoomsId, QString::number(before + 0.0004, 'f', 6));
  EXPECT_EQ(location.zoomCount, before);  // within half a thousandth: nothing
  Type(dialog, SetLocationDialog::kZoomsId, "3.5");
  EXPECT_NEAR(location.zoomCount, 3.5, 1e-6);
  EXPECT_EQ(Text(dialog, SetLocationDialog::kZoomsId), "3.500");
  const double typed = location.zoomCount;
  Type(dialog, SetLocationDialog::kZoomsId, "-inf");
  EXPECT_EQ(location.zoomCount, typed);

  Type(dialog, SetLocationDialog::kRotationId, "-90");
  EXPECT_NEAR(std::remainder(location.rotation + std::numbers::pi / 2, 2 * std::numbers::pi), 0,
              1e-6);
  EXPECT_EQ(Text(dialog, SetLocationDialog::kRotationId), "270.0");
  // The angle shown, or one within 0.1 degree of it, or a turn away from
  // it, changes nothing: no undo step, no new picture.
  const double rotation = location.rotation;
  const int steps = location.CurrentStep();
  for (const char* same : {"270.0", "270.05", "-90", "630"}) {
    Type(dialog, SetLocationDialog::kRotationId, same);
    EXPECT_EQ(location.rotation, rotation) << same;
    EXPECT_EQ(location.CurrentStep(), steps) << same;
  }

  // The magnification shows whole on its line at every depth, the longest
  // text of words and the deepest zooms alike.
  auto* magnification = dynamic_cast<framework::ui::ElidedLabel*>(
      dialog.GetItem(SetLocationDialog::kMagnificationId));
  ASSERT_NE(magnification, nullptr);
  for (const char* zooms : {"39.8", "60", "160", "1000"}) {
    SCOPED_TRACE(zooms);
    Type(dialog, SetLocationDialog::kZoomsId, zooms);
    ASSERT_NEAR(location.zoomCount, std::stod(zooms), 1e-6);
    EXPECT_EQ(magnification->text().toStdString(), MagnificationText(location.zoomCount));
    EXPECT_EQ(magnification->ShownText(), magnification->text());
    EXPECT_LE(magnification->fontMetrics().horizontalAdvance(magnification->text()),
              magnification->contentsRect().width());
  }
  EXPECT_LE(magnification->geometry().right(), dialog.GetWindow()->width());

  Type(dialog, SetLocationDialog::kRealId, "-0.75");
  engine::FixedNumber x, y, expected;
  location.GetCentre(&x, &y);
  expected.Parse("-0.75");
  EXPECT_EQ(x.Format(64, false), expected.Format(64, false));
  EXPECT_EQ(Text(dialog, SetLocationDialog::kRealId).substr(0, 5), "-0.75");
}

TEST_F(ToolWindowsTest, JuliaSeedWindowSetsTheSeedOnlyWhenTyped) {
  auto calculator = std::make_unique<engine::Calculator>();
  calculator->SelectDefault();
  ASSERT_TRUE(calculator->info->HasJulia());
  calculator->info->mode = 1;
  HandOverCalculator(std::move(calculator));
  CZephonView* view = Open(40, 30);
  ASSERT_TRUE(view->HandleCommand(+Cmd::kSetJuliaSeed));
  JuliaSeed& seed = tools_->Seed();
  ASSERT_NE(seed.GetWindow(), nullptr);
  EXPECT_TRUE(seed.displaySeeds);
  engine::FractalLocation& location = Doc(view).Location();
  EXPECT_EQ(Text(seed, JuliaSeed::kSeedXId),
            location.juliaX.Format(location.precisionBits + 36, true));

  // Passing through an edit sets nothing and pushes no undo step.
  const int steps = location.CurrentStep();
  auto* edit = qobject_cast<QLineEdit*>(seed.GetItem(JuliaSeed::kSeedXId));
  QApplication::setActiveWindow(seed.GetWindow());
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(location.CurrentStep(), steps);

  Type(seed, JuliaSeed::kSeedXId, "0.25");
  engine::FixedNumber expected;
  expected.Parse("0.25");
  EXPECT_EQ(location.juliaX.Format(64, false), expected.Format(64, false));
  Type(seed, JuliaSeed::kSeedYId, "not a number");
  EXPECT_EQ(Text(seed, JuliaSeed::kSeedYId), "not a number");  // stays for mending

  auto* box = qobject_cast<QCheckBox*>(seed.GetItem(JuliaSeed::kDisplaySeedsId));
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(seed.displaySeeds);
  EXPECT_FALSE(Notices().Seeds().shown) << "the views mark no seed";
}

TEST_F(ToolWindowsTest, FractalSizePresetAndTypedSizesSizeTheView) {
  CZephonView* view = Open(64, 48);
  // The dialog runs modally from the command; it is driven from inside its
  // loop through its window.
  QTimer::singleShot(0, [] {
    QDialog* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() == "&320 x 240") QTest::mouseClick(button, Qt::LeftButton);
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() == "OK") QTest::mouseClick(button, Qt::LeftButton);
    }
  });
  ASSERT_TRUE(view->HandleCommand(+Cmd::kFractalSize));
  EXPECT_EQ(view->size(), QSize(320, 240));

  // Typed text that does not parse becomes 1; numbers beyond the screen
  // become the screen's size.
  QTimer::singleShot(0, [] {
    QDialog* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    QList<QLineEdit*> edits = window->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    edits[0]->setFocus();
    edits[0]->selectAll();
    QTest::keyClicks(edits[0], "150");
    QTest::keyClick(edits[0], Qt::Key_Tab);
    edits[1]->setFocus();
    edits[1]->selectAll();
    QTest::keyClicks(edits[1], "wide");
    QTest::keyClick(edits[1], Qt::Key_Tab);
    EXPECT_EQ(edits[1]->text(), "1");
    edits[1]->setFocus();
    edits[1]->selectAll();
    QTest::keyClicks(edits[1], "100");
    QTest::keyClick(edits[1], Qt::Key_Enter);
  });
  ASSERT_TRUE(view->HandleCommand(+Cmd::kFractalSize));
  EXPECT_EQ(view->size(), QSize(150, 100));
}

// Activating a view binds the windows that follow the active view; a point
// picture leaves the Julia-seed window where it was.
TEST_F(ToolWindowsTest, ActivationBindsTheWindowsButLeavesTheSeedToJuliaSets) {
  CZephonView* view = Open(40, 30);
  view->OnActivateView();
  EXPECT_EQ(tools_->Iterations().BoundView(), view);
  EXPECT_EQ(tools_->Status().BoundView(), view);
  EXPECT_EQ(tools_->Location().BoundView(), view);
  EXPECT_EQ(tools_->Seed().BoundView(), nullptr);
}

TEST_F(ToolWindowsTest, ModelessWindowsOutliveTheirView) {
  CZephonView* first = Open(48, 36);
  CZephonView* second = Open(48, 36);
  ASSERT_TRUE(second->HandleCommand(+Cmd::kStatusWindow));
  ASSERT_TRUE(second->HandleCommand(+Cmd::kSetLocation));
  ASSERT_TRUE(second->HandleCommand(+Cmd::kIterationControl));
  views_.pop_back();
  docs_.pop_back();
  QApplication::processEvents();
  // Still open, bound to nothing, and quiet on their timers.
  StatusDialog& status = tools_->Status();
  ASSERT_NE(status.GetWindow(), nullptr);
  EXPECT_EQ(status.BoundView(), nullptr);
  status.OnTimer();
  EXPECT_NE(tools_->Location().GetWindow(), nullptr);
  EXPECT_EQ(tools_->Location().BoundView(), nullptr);
  EXPECT_EQ(tools_->Iterations().BoundView(), nullptr);
  // The view left binds them again when it is activated.
  first->OnActivateView();
  EXPECT_EQ(status.BoundView(), first);
  EXPECT_EQ(tools_->Location().BoundView(), first);
  status.OnTimer();
  // The last view takes every open window with it.
  views_.clear();
  docs_.clear();
  EXPECT_EQ(status.GetWindow(), nullptr);
  EXPECT_EQ(tools_->Location().GetWindow(), nullptr);
}

}  // namespace
}  // namespace app

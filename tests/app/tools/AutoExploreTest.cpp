// The automatic explorer in the running program on the offscreen platform:
// opened from the Tools menu with the mouse, worked with clicks and typing,
// stepping on the real view's completed pictures and saving numbered finds
// into a temporary folder; bound to one view at a time and let go when that
// view goes; its settings read back in range.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScriptedFileDialogs.h"
#include "ShellTestFixture.h"
#include "app/tools/AutoExplore.h"
#include "app/tools/ProgramToolWindows.h"
#include "engine/FixedNumber.h"
#include "engine/FractalLocation.h"
#include "engine/IterDataBase.h"
#include "engine/VariousSettings.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/ChildFrame.h"
#include "framework/ui/UpDownArrows.h"

using namespace app::tools;

namespace app {
namespace {

using framework::ui::MessageAnswer;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class AutoExploreTest : public ExplorerTest {
 protected:
  void SetUp() override {
    advanced_ = engine::ProgramSettings().advanced;
    realViews_ = true;
  }
  void TearDown() override {
    ExplorerTest::TearDown();
    engine::ProgramSettings().advanced = advanced_;
  }

  // The program with one small document whose first picture is finished.
  void StartWithAPicture() {
    StartExplorer();
    frame_->resize(700, 560);
    frame_->show();
    Activate(frame_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_));
    frame_->GetMdiArea()->activeSubWindow()->resize(180, 150);
    ASSERT_TRUE(WaitForPicture());
  }
  bool WaitForPicture(int ms = 30000) {
    return SpinUntil([this] { return Active() && Active()->Grid()->IsComplete(); }, ms);
  }
  void Activate(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
  }
  AutoExplore& Explorer() { return frame_->ToolWindowSet().Explorer(); }
  CZephonView* ActiveView() { return dynamic_cast<CZephonView*>(frame_->GetActiveView()); }
  double ZoomCount() { return Active()->Location().zoomCount; }

  // Alt+T opens the Tools menu; the item is clicked as the user clicks it.
  void ChooseAutoExplorer() {
    Activate(frame_);
    QTest::keyClick(frame_, Qt::Key_T, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
      if (action->text() == "&Auto Explorer...") item = action;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }

  template <class T>
  T* Control(int id) {
    return qobject_cast<T*>(Explorer().GetItem(id));
  }
  void Click(int id) {
    auto* button = Control<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void Type(int id, const QString& text) {
    Activate(Explorer().GetWindow());
    auto* edit = Control<QLineEdit>(id);
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  std::string Text(int id) {
    QWidget* control = Explorer().GetItem(id);
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
    return {};
  }

  bool advanced_ = false;
  TempFolder finds_{"finds"};
};

TEST_F(AutoExploreTest, ZoomsOnEachFinishedPictureAndSavesNumberedFinds) {
  engine::ProgramSettings().advanced = true;
  ASSERT_NO_FATAL_FAILURE(StartWithAPicture());
  ChooseAutoExplorer();
  AutoExplore& explorer = Explorer();
  ASSERT_NE(explorer.GetWindow(), nullptr);
  EXPECT_TRUE(explorer.GetWindow()->isVisible());
  EXPECT_EQ(explorer.GetWindow()->windowTitle().toStdString(), "Auto Explorer - Untitled1");
  EXPECT_EQ(Text(framework::ui::IDOK), "Close");
  EXPECT_EQ(Text(AutoExplore::kStartStop), "&Start");
  EXPECT_EQ(Text(AutoExplore::kZoomAmountText), "1");
  EXPECT_EQ(Text(AutoExplore::kSavePointEdit), "30");
  // The folder of the default name was made.
  EXPECT_TRUE(std::filesystem::is_directory(
      std::filesystem::path(Text(AutoExplore::kNameEdit)).parent_path()));

  // The saving controls follow the box.
  EXPECT_FALSE(explorer.GetItem(AutoExplore::kNameEdit)->isEnabled());
  Click(AutoExplore::kAutosave);
  EXPECT_TRUE(explorer.state.autosave);
  for (int id :
       {AutoExplore::kSavePointLabel, AutoExplore::kSavePointEdit, AutoExplore::kSavePointSpin,
        AutoExplore::kNameLabel, AutoExplore::kNameEdit, AutoExplore::kBrowse})
    EXPECT_TRUE(explorer.GetItem(id)->isEnabled()) << id;

  // Typed below its range the save point reads 3; the arrows make the zoom
  // increment 2 and stop at 6.
  Type(AutoExplore::kSavePointEdit, "2");
  EXPECT_EQ(Text(AutoExplore::kSavePointEdit), "3");
  auto* arrows = Control<framework::ui::UpDownArrows>(AutoExplore::kZoomAmountSpin);
  ASSERT_NE(arrows, nullptr);
  QTest::mouseClick(arrows->UpButton(), Qt::LeftButton);
  EXPECT_EQ(Text(AutoExplore::kZoomAmountText), "2");
  // A file already there under the second number stays.
  std::ofstream(finds_ / "find0008.kv") << "mine";
  Type(AutoExplore::kNameEdit, QString::fromStdString(finds_ / "find0007.kv"));
  EXPECT_EQ(explorer.state.baseName, finds_ / "find0007.kv");

  // Start steps at once; each finished picture steps again: 2, 4, saved
  // (the window's shape gives a start a little above 0).
  const double start = ZoomCount();
  ASSERT_LT(start, 1);
  Click(AutoExplore::kStartStop);
  EXPECT_EQ(Text(AutoExplore::kStartStop), "&Stop");
  EXPECT_DOUBLE_EQ(ZoomCount(), start + 2);
  ASSERT_TRUE(SpinUntil([&] { return ZoomCount() > start + 3; }, 30000));
  EXPECT_DOUBLE_EQ(ZoomCount(), start + 4);
  ASSERT_TRUE(SpinUntil([&] { return std::filesystem::exists(finds_ / "find0007.kv"); }, 30000));
  EXPECT_NEAR(ZoomCount(), 0, 1e-6);
  EXPECT_EQ(Text(AutoExplore::kNameEdit), finds_ / "find0008.kv");

  // The next find passes over the file that was there.
  ASSERT_TRUE(SpinUntil([&] { return std::filesystem::exists(finds_ / "find0009.kv"); }, 60000));
  EXPECT_EQ(ReadAll(finds_ / "find0008.kv"), "mine");
  EXPECT_EQ(Text(AutoExplore::kNameEdit), finds_ / "find0010.kv");
  EXPECT_EQ(explorer.state.findNumber, 10);

  // Stop: finished pictures step no more.
  Click(AutoExplore::kStartStop);
  EXPECT_EQ(Text(AutoExplore::kStartStop), "&Start");
  ActiveView()->OnResetZoom();
  const double reset = ZoomCount();
  ASSERT_TRUE(WaitForPicture());
  QTest::qWait(3 * AutoExplore::kTimerMs);
  EXPECT_EQ(ZoomCount(), reset);

  // A find is a document of the depth it was saved at.
  CZephonDoc find;
  ASSERT_TRUE(find.OnOpenDocument(finds_ / "find0007.kv"));
  EXPECT_DOUBLE_EQ(find.Location().zoomCount, start + 4);

  // Close ends the window; the settings are kept for the next run.
  Click(framework::ui::IDOK);
  EXPECT_EQ(explorer.GetWindow(), nullptr);
}

// A find is a copy: the document keeps its own file, and that file is not
// taken for one of ours because a find was written elsewhere. A photo
// opened and explored is still asked a new name for, and stays as it was.
TEST_F(AutoExploreTest, AFindLeavesTheOpenedFileAndItsUnsavedStateAlone) {
  engine::ProgramSettings().advanced = true;
  ASSERT_NO_FATAL_FAILURE(StartWithAPicture());
  const std::string photo = finds_ / "photo.bmp";
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(QString::fromStdString(photo), "BMP"));
  const std::string photoBytes = ReadAll(photo);
  ASSERT_NE(App().OpenDocumentFile(photo), nullptr);
  frame_->GetMdiArea()->activeSubWindow()->resize(180, 150);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_EQ(Active()->Source(), DocumentSource::kPicture);

  ChooseAutoExplorer();
  Click(AutoExplore::kAutosave);
  Type(AutoExplore::kSavePointEdit, "3");
  QTest::mouseClick(Control<framework::ui::UpDownArrows>(AutoExplore::kZoomAmountSpin)->UpButton(),
                    Qt::LeftButton);
  Type(AutoExplore::kNameEdit, QString::fromStdString(finds_ / "find0001.kv"));
  Click(AutoExplore::kStartStop);
  ASSERT_TRUE(SpinUntil([&] { return std::filesystem::exists(finds_ / "find0001.kv"); }, 60000));
  Click(AutoExplore::kStartStop);
  Click(framework::ui::IDOK);

  CZephonDoc* doc = Active();
  EXPECT_EQ(doc->Source(), DocumentSource::kPicture);
  EXPECT_TRUE(doc->IsModified()) << "what is shown is not what the photo holds";
  framework::ui::ScriptedFileDialogs dialogs;  // no answer: Cancel
  framework::ui::SetDefaultFileDialogs(&dialogs);
  App().Actions()->Execute(+Cmd::kFileSave);
  framework::ui::SetDefaultFileDialogs(nullptr);
  EXPECT_EQ(dialogs.requests.size(), 1u) << "Save asks for a name";
  EXPECT_TRUE(ReadAll(photo) == photoBytes) << "the photo was written over";
}

TEST_F(AutoExploreTest, RunsModallyOutsideAdvancedModeAndStopsWhereNothingIsInteresting) {
  engine::ProgramSettings().advanced = false;
  ASSERT_NO_FATAL_FAILURE(StartWithAPicture());
  // Deep inside the set every cell is the same.
  CZephonDoc* doc = Active();
  engine::FixedNumber x, y;
  x.FromDouble(-0.1);
  y.FromDouble(0.0);
  doc->StopCalculation();
  doc->ChangeZoomCount(6, true, true);
  // Clears the picture and calculates it afresh.
  doc->SetCentre(x, y, true);
  ASSERT_TRUE(WaitForPicture());
  const double deep = ZoomCount();

  bool sawModal = false;
  std::string exitText;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    sawModal = modal && modal == Explorer().GetWindow();
    exitText = Text(framework::ui::IDOK);
    Click(AutoExplore::kStartStop);
    Click(framework::ui::IDOK);
  });
  ChooseAutoExplorer();
  EXPECT_TRUE(sawModal);
  EXPECT_EQ(exitText, "Exit");
  EXPECT_EQ(Explorer().GetWindow(), nullptr);
  EXPECT_FALSE(Explorer().state.running);
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{"Couldn't find an interesting place to auto-explore"});
  EXPECT_EQ(ZoomCount(), deep);
}

TEST_F(AutoExploreTest, FollowsTheViewItWasOpenedForAndLetsGoWhenItCloses) {
  engine::ProgramSettings().advanced = true;
  ASSERT_NO_FATAL_FAILURE(StartWithAPicture());
  CZephonView* first = ActiveView();
  ChooseAutoExplorer();
  AutoExplore& explorer = Explorer();
  ASSERT_EQ(explorer.BoundView(), first);
  Click(AutoExplore::kStartStop);
  ASSERT_TRUE(explorer.state.running);
  // The iteration movie would change under the explorer.
  App().Actions()->UpdateAll();
  EXPECT_FALSE(App().Actions()->Action(+Cmd::kMakeIterationMovie)->isEnabled());

  // Another view's command takes the explorer over and stops its run.
  App().FileNew();
  frame_->GetMdiArea()->activeSubWindow()->resize(180, 150);
  CZephonView* second = ActiveView();
  ASSERT_NE(second, first);
  ASSERT_TRUE(WaitForPicture());
  ChooseAutoExplorer();
  EXPECT_EQ(explorer.BoundView(), second);
  EXPECT_FALSE(explorer.state.running);
  EXPECT_EQ(Text(AutoExplore::kStartStop), "&Start");
  EXPECT_EQ(explorer.GetWindow()->windowTitle().toStdString(), "Auto Explorer - Untitled2");

  // Its view closes while it runs: the window goes, the binding with it,
  // and the pictures of the view left take no step.
  Click(AutoExplore::kStartStop);
  ASSERT_TRUE(explorer.state.running);
  messages_.Answer(MessageAnswer::kNo);  // the changed picture is not saved
  frame_->GetActiveFrame()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Save changes to Untitled2?"});
  ASSERT_EQ(ActiveView(), first);
  EXPECT_EQ(explorer.BoundView(), nullptr);
  EXPECT_EQ(explorer.GetWindow(), nullptr);
  EXPECT_FALSE(explorer.state.running);
  const double before = ZoomCount();
  Activate(frame_);
  QTest::keyClick(frame_, Qt::Key_Equal);  // Zoom In
  ASSERT_TRUE(WaitForPicture());
  QTest::qWait(3 * AutoExplore::kTimerMs);
  EXPECT_DOUBLE_EQ(ZoomCount(), before + 1);

  // The view left binds it again with its command.
  ChooseAutoExplorer();
  EXPECT_EQ(explorer.BoundView(), first);
  Click(framework::ui::IDOK);
}

// The explorer is made when first opened, not with the tool windows at
// start-up: until then it neither reads its settings nor makes the folder of
// its default finds, which is what shows here.
TEST_F(AutoExploreTest, TheFoldersOfFindsAreMadeOnlyWhenTheExplorerOpens) {
  engine::ProgramSettings().advanced = true;  // a window of its own, not a modal one
  TempFolder home("home");
  struct Home {
    QByteArray old = qgetenv("HOME");
    ~Home() { qputenv("HOME", old); }
  } restore;
  qputenv("HOME", QByteArray::fromStdString(home.Path()));
  const std::filesystem::path finds = home / "Documents/Kel Vane";
  ASSERT_NO_FATAL_FAILURE(StartWithAPicture());
  EXPECT_FALSE(std::filesystem::exists(finds));
  ChooseAutoExplorer();
  EXPECT_TRUE(std::filesystem::is_directory(finds));
  Click(framework::ui::IDOK);
}

TEST(AutoExploreSettings, ReadBackInRangeAndWrittenAtTheEnd) {
  TestSettingsStore store;
  {
    const auto key = framework::CreateSettingsKey("AutoExploreSettings");
    framework::WriteSettingInt(key.get(), "ZoomAmount", 9);
    framework::WriteSettingInt(key.get(), "SavePoint", 2);
    framework::WriteSettingText(key.get(), "FindNumber", "12");
    framework::WriteSettingText(key.get(), "BaseName", "/somewhere/find0041.kv");
  }
  {
    AutoExplore explorer;
    EXPECT_EQ(explorer.state.zoomAmount, 6);
    EXPECT_EQ(explorer.state.savePoint, 3);
    EXPECT_EQ(explorer.state.findNumber, 0);  // not a number of the right type
    EXPECT_EQ(explorer.state.baseName, "/somewhere/find0041.kv");
    EXPECT_FALSE(explorer.state.autosave);
    explorer.state.findNumber = 99999;
    explorer.state.autosave = true;
  }
  AutoExplore again;
  EXPECT_EQ(again.state.findNumber, 99999);
  EXPECT_EQ(again.state.zoomAmount, 6);
  EXPECT_FALSE(again.state.autosave);
}

}  // namespace
}  // namespace app

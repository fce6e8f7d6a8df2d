// The poster job on the offscreen platform: the meter over the main window,
// Stop pressed as a user presses it, and what is left on the disk.
#include "app/tools/Posters.h"
#include "app/tools/ToolCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>

#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/tools/PosterDialog.h"
#include "app/view/CZephonView.h"
#include "engine/CalcThreadPool.h"
#include "framework/ui/VarlowDialog.h"

using namespace app::tools;
using namespace app::view;

namespace app {
namespace {

class PosterJobs : public ::testing::Test {
 protected:
  PosterJobs() {
    mainWindow.resize(400, 300);
    mainWindow.show();
    doc.SetGridSize(40, 30);
  }

  // Presses the meter's Stop at the first chance the poster gives events;
  // notes whether the main window was disabled and the meter modal then.
  void StopAtOnce() {
    QTimer::singleShot(0, [this] {
      QWidget* meter = QApplication::activeModalWidget();
      ASSERT_NE(meter, nullptr);
      sawModalMeter = true;
      sawMainWindowDisabled = !mainWindow.isEnabled();
      for (auto* button : meter->findChildren<QPushButton*>()) {
        if (button->text() == "&Stop") QTest::mouseClick(button, Qt::LeftButton);
      }
    });
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TestSettingsStore store;
  TempFolder folder{"poster-jobs"};
  QWidget mainWindow;
  CZephonDoc doc;
  ScriptedUserMessages messages;
  bool sawModalMeter = false;
  bool sawMainWindowDisabled = false;
  // Large enough that no poster finishes before the first events run.
  const PosterSettings large{3000, 2000, true, false};
};

TEST_F(PosterJobs, StoppedOverAnExistingFileLeaveItAsItWas) {
  const std::string path = folder / "poster.bmp";
  WriteFileText(path, "an earlier poster");
  StopAtOnce();
  WritePoster(doc, &mainWindow, large, path);
  EXPECT_TRUE(sawModalMeter);
  EXPECT_TRUE(sawMainWindowDisabled);
  EXPECT_TRUE(mainWindow.isEnabled());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(ReadFileText(path), "an earlier poster");
  EXPECT_EQ(Files(), std::vector<std::string>{"poster.bmp"});
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PosterJobs, StoppedInANewFileLeaveWhatWasWritten) {
  const std::string path = folder / "new.bmp";
  StopAtOnce();
  WritePoster(doc, &mainWindow, large, path);
  EXPECT_TRUE(mainWindow.isEnabled());
  ASSERT_EQ(Files(), std::vector<std::string>{"new.bmp"});
  // The headers, no pixels yet.
  EXPECT_EQ(std::filesystem::file_size(path), 54u);
}

TEST_F(PosterJobs, FinishedOnesReplaceTheFile) {
  const std::string path = folder / "poster.bmp";
  WriteFileText(path, "an earlier poster");
  WritePoster(doc, &mainWindow, {120, 90, false, true}, path);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Files(), std::vector<std::string>{"poster.bmp"});
  const std::string bytes = ReadFileText(path);
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(PosterJobs, ThatCannotOpenTheirFileSaySo) {
  WritePoster(doc, &mainWindow, {120, 90, false, true}, folder / "missing/poster.bmp");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Error opening poster file.");
  EXPECT_TRUE(Files().empty());
}

// "Make P&oster" on a view whose picture the pool calculated: the poster of
// the grid's size is the picture the view shows, as Pillow and ffmpeg read it.
TEST(MakePoster, OfTheViewsSizeWritesItsPicture) {
  TestSettingsStore store;
  ScriptedUserMessages messages;
  TempFolder folder{"make-poster"};
  engine::CalcThreadPool pool(3);
  pool.StartThreads();
  CZephonDoc::SetCalcPool(&pool);
  // The view carries the tool windows' commands, as the program's do.
  SetViewCommandInstaller(&AddToolCommands);
  {
    CZephonDoc doc;
    CZephonView view(&doc);
    ASSERT_TRUE(doc.OnNewDocument());
    view.resize(96, 72);
    view.show();
    QElapsedTimer clock;
    clock.start();
    while (!doc.Grid()->IsComplete() && clock.elapsed() < 60000) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    doc.StopCalculation();
    QApplication::processEvents();
    ASSERT_TRUE(doc.Grid()->IsComplete());

    const std::string path = folder / "view.bmp";
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      sawDialog = dialog->windowTitle().startsWith("Render Poster");
      QApplication::setActiveWindow(dialog);
      const auto edit = [&](int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); };
      const auto type = [&](int id, const std::string& text) {
        edit(id)->setFocus();
        edit(id)->selectAll();
        QTest::keyClicks(edit(id), QString::fromStdString(text));
        QTest::keyClick(edit(id), Qt::Key_Tab);
      };
      type(PosterDialog::kFileName, path);
      type(PosterDialog::kWidth, "96");
      auto* antialias = dialog->findChild<QCheckBox*>(QString::number(PosterDialog::kAntialiasing));
      if (antialias->isChecked()) QTest::mouseClick(antialias, Qt::LeftButton, {}, QPoint(4, 4));
      QTest::keyClick(dialog, Qt::Key_Return);
    });
    ASSERT_TRUE(view.HandleCommand(+Cmd::kMakePoster));
    EXPECT_TRUE(sawDialog);
    for (const auto& shown : messages.shown) ADD_FAILURE() << shown.text;

    // The view's picture as RGB rows, top first, through its colour table.
    framework::AbstractBitmap& picture = view.DisplayBitmap();
    ASSERT_EQ(picture.bytesPerPixel, 1);
    const framework::ColourTableEntry* table = picture.GetColourTable();
    std::string rgb;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const framework::ColourTableEntry& c = table[*picture.GetPixelAddress(x, y)];
        rgb += {char(c.red), char(c.green), char(c.blue)};
      }
    }
    const std::string raw = folder / "view.rgb";
    WriteFileText(raw, rgb);
    const std::string command =
        std::string("/usr/bin/python3 ") + POSTER_ORACLE + " " + path + " " + raw + " 96 72";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  SetViewCommandInstaller(nullptr);
  CZephonDoc::SetCalcPool(nullptr);
}

}  // namespace
}  // namespace app

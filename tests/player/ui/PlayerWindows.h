// The fixture of the player's window tests: the main window made on the
// offscreen platform with a private settings store and folder, scripted
// message boxes and file dialogs, pages to open recorded, a clock the test
// steps, and keys typed into the windows as they get them.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "MovieExpectation.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "framework/SettingsKeys.h"
#include "framework/VerticalBlank.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/VarlowDialog.h"
#include "framework/ui/WidgetDialogProcessor.h"
#include "player/PlayerSettings.h"
#include "player/ui/CReelviewDlg.h"
#include "player/ui/PlayerResources.h"
#include "player/ui/TransportButton.h"

namespace player::ui {

// Where the desktop would be asked to open a page.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }
};

namespace {

namespace fs = std::filesystem;

inline std::string Fixture(const std::string& name) {
  return std::string(MOVIE_FIXTURES) + "/" + name + ".kvz";
}

inline framework::FrameTime StandingTime() {
  return framework::FrameTime();
}

class PlayerWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hand-over copy goes to a private folder of this test's own.
    const std::string runtime = temp_.Path() + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    savedRuntime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Frames are paced by no display: a wait for the vertical blank returns.
    framework::SetFrameClock({StandingTime, [](framework::FrameTime) {}});
    framework::ui::SetDialogPlaceProgram(kPlayerProgramKey);
    framework::ui::SetDefaultFileDialogs(&dialogs_);
    QDesktopServices::setUrlHandler("file", &urls_, "Open");
    QDesktopServices::setUrlHandler("https", &urls_, "Open");
    dialog_ = std::make_unique<CReelviewDlg>();
    dialog_->clock = [this] {
      now_ += step_;
      // The loop asks once before its first pass and once each pass.
      if (++clockCalls_ > passes_) {
        // Nothing moves from here on: the loop ends after this pass.
        dialog_->Model().PlayDirection = Direction::kStopped;
        dialog_->Model().ColorCycling = false;
        dialog_->Model().SpinOn = false;
      }
      return now_;
    };
    dialog_->closed = [this] { ++closed_; };
    ASSERT_TRUE(dialog_->Start(""));
    Main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
  }
  void TearDown() override {
    dialog_.reset();
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    framework::ui::SetDefaultFileDialogs(nullptr);
    framework::SetFrameClock({});
    setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
  }

  QDialog* Main() const { return dialog_->GetWindow(); }
  QDialog* Display() const { return dialog_->PlayerWindow().GetWindow(); }
  QWidget* Item(int id) const { return dialog_->GetItem(id); }
  std::string Text(int id) const { return framework::ui::GetWindowText(Item(id)); }
  bool Enabled(int id) const { return Item(id)->isEnabled(); }
  PlaybackModel& Model() { return dialog_->Model(); }

  // Opens the movie as the command line does; the play it starts runs for
  // the given passes of dt seconds each.
  void Open(const std::string& path, int passes = 0, double dt = 0.01) {
    Allow(passes, dt);
    dialog_->OpenMovie(path);
    QCoreApplication::processEvents();  // the posted start of play
    Main()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Main()));
  }
  // The next play runs for that many passes.
  void Allow(int passes, double dt) {
    clockCalls_ = 0;
    passes_ = passes + 1;
    step_ = dt;
  }
  // Types the key into the window, which dispatches it by its shortcuts.
  void Key(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key(key), modifiers);
  }
  void Click(int id) { QTest::mouseClick(Item(id), Qt::LeftButton); }
  QAction* Action(int id) const { return dialog_->Actions()->Action(id); }
  // The menu item as a menu shows it, its update rule applied.
  QAction* Shown(int id) {
    dialog_->Actions()->UpdateAction(id);
    return Action(id);
  }

  TempFolder temp_{"player"};
  TestSettingsStore store_;
  ScriptedUserMessages messages_;
  framework::ui::ScriptedFileDialogs dialogs_;
  UrlRecorder urls_;
  std::unique_ptr<CReelviewDlg> dialog_;
  std::string savedRuntime_;
  double now_ = 0;
  double step_ = 0.01;
  int clockCalls_ = 0;
  int passes_ = 0;
  int closed_ = 0;
};

}  // namespace
}  // namespace player::ui

/*
 * Checks the tips file reader, the tip dialog and the splash window with real files, clicks and
 * keys. The reader tests write a temporary file and collect its tips in order. The dialog tests
 * open a dialog on such a file and read back the text shown and the settings stored, which carry
 * the place from one dialog to the next. The splash tests lay the splash over a window that counts
 * its input, and count the calls of the closing callback. Splash state outlives a single test, so
 * it must be reset before the splash can be shown again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/tools/SplashWindow.h"
#include "app/tools/TipOfTheDay.h"
#include "framework/SettingsKeys.h"

using namespace app::tools;

namespace app {
namespace {

// The tips read one after another from the file's start.
std::vector<std::string> Tips(const std::string& path, int count, int64_t from = 0) {
  TipsFile file;
  EXPECT_TRUE(file.Open(path));
  // The place is an offset into the file, not the number of a tip.
  EXPECT_TRUE(file.Seek(from));
  std::vector<std::string> tips;
  for (int k = 0; k < count; ++k) {
    std::string tip;
    // Success is expected even where the tip is empty, so a file without tips is not an error to
    // the reader.
    EXPECT_TRUE(file.NextTip(&tip));
    tips.push_back(tip);
  }
  return tips;
}

TEST(TipsFile, TipsAreTheLinesThatAreNotCommentsGoingRoundAtTheEnd) {
  TempFolder folder;
  const std::string path = folder / "tips.txt";
  // The text mixes both kinds of line end, has none after the last tip, and spells one break as a
  // backslash and an n, which the reader must turn into a real line break.
  WriteFileText(path,
                "; comment\r\n"
                " indented\r\n"
                "\tafter a tab\r\n"
                "\r\n"
                "First tip\r\n"
                "Two phrases,\\njoined by a line break\n"
                "\n"
                "Last tip");
  // Four tips are asked of a file with three, so the fourth is the first again.
  EXPECT_EQ(Tips(path, 4),
            (std::vector<std::string>{"First tip", "Two phrases,\njoined by a line break",
                                      "Last tip", "First tip"}));
  // A remembered place beyond the end starts again at the top.
  EXPECT_EQ(Tips(path, 1, 100000), std::vector<std::string>{"First tip"});

  // Lines longer than 999 characters are read as several.
  WriteFileText(path, std::string(999, 'a') + "bbb\n");
  EXPECT_EQ(Tips(path, 2), (std::vector<std::string>{std::string(999, 'a'), "bbb"}));

  // A file without a tip, and one whose line starts with a NUL byte, give an
  // empty tip instead of searching for ever.
  for (const std::string& text : {std::string("; only\n comments\n\n"), std::string()}) {
    WriteFileText(path, text);
    EXPECT_EQ(Tips(path, 2), (std::vector<std::string>{"", ""}));
  }
  // The length of 17 is given because a string built from the bare literal would end at the
  // leading NUL and be empty.
  WriteFileText(path, std::string("\0NUL first\nA tip\n", 17));
  EXPECT_EQ(Tips(path, 2), (std::vector<std::string>{"", "A tip"}));
}

class TipOfTheDay : public ::testing::Test {
 protected:
  // The comment line comes first, so even a fresh start has to skip a line before it finds "One".
  TipOfTheDay() { WriteFileText(path, "; tips\nOne\nTwo\nThree\n"); }
  // Deferred deletions normally wait for a running event loop, which these tests lack, so they are
  // carried out here while the members still exist.
  ~TipOfTheDay() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // The dialog opened modelessly, as "&Tip of the Day..." opens it.
  void Open(CTipDlg& dialog) {
    dialog.tipsPath = path;
    dialog.modeless = true;
    // A failing ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(dialog.Create());
  }
  std::string Shown(CTipDlg& dialog) { return dialog.GetItemText(CTipDlg::kTipText); }
  void Click(CTipDlg& dialog, int id) {
    QWidget* control = dialog.GetItem(id);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2));
  }
  int TipSetting(const char* name) {
    auto key = framework::OpenProgramSettingsKey("Kel Vane", "Tip");
    // -99 stands both for a key that cannot be opened and for a value that is not there; the full
    // int range keeps any stored number from being refused.
    return key ? framework::ReadSettingInt(key.get(), name, INT_MIN, INT_MAX, -99) : -99;
  }

  TestSettingsStore settings;
  TempFolder folder;
  ScriptedUserMessages messages;
  // Built from folder, so it must stay declared after it.
  std::string path = folder / "Kelvanetips.txt";
};

TEST_F(TipOfTheDay, EachOpeningContinuesWhereTheLastStopped) {
  {
    CTipDlg dialog;
    Open(dialog);
    EXPECT_EQ(dialog.GetWindow()->windowTitle(), "Tip of the Day");
    EXPECT_EQ(Shown(dialog), "One");
    Click(dialog, CTipDlg::kNextTip);
    EXPECT_EQ(Shown(dialog), "Two");
    // Escape has to store the place too: "One" and "Two" were shown, so the next dialog, a new
    // object, must begin with "Three".
    QTest::keyClick(dialog.GetWindow(), Qt::Key_Escape);
    EXPECT_EQ(dialog.GetWindow(), nullptr);
  }
  CTipDlg dialog;
  Open(dialog);
  EXPECT_EQ(Shown(dialog), "Three");
  Click(dialog, CTipDlg::kNextTip);
  EXPECT_EQ(Shown(dialog), "One");
  dialog.DestroyWindow();

  // A file with another time stamp starts at its first tip.
  WriteFileText(path, "New one\nNew two\n");
  // Two writes in quick succession could end up with the same time stamp, so it is moved an hour
  // ahead to make the change certain.
  std::filesystem::last_write_time(path,
                                   std::filesystem::last_write_time(path) + std::chrono::hours(1));
  Open(dialog);
  EXPECT_EQ(Shown(dialog), "New one");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(TipOfTheDay, UncheckingShowTipsAndClosingStopsThemAtStartUp) {
  EXPECT_TRUE(TipsShowAtStartup());
  CTipDlg dialog;
  Open(dialog);
  auto* box = static_cast<QCheckBox*>(dialog.GetItem(CTipDlg::kShowAtStartup));
  EXPECT_TRUE(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  EXPECT_FALSE(box->isChecked());
  Click(dialog, framework::ui::IDOK);  // "&Close"
  EXPECT_EQ(dialog.GetWindow(), nullptr);
  // The stored value is inverted: 1 means that the tips are not shown at start-up.
  EXPECT_EQ(TipSetting("StartUp"), 1);
  EXPECT_FALSE(TipsShowAtStartup());
  // A dialog that was never opened already has the setting, so the constructor reads it.
  EXPECT_FALSE(CTipDlg().showAtStartup);
}

TEST_F(TipOfTheDay, AMissingFileSaysSoAndOffersNoNextTip) {
  std::filesystem::remove(path);
  CTipDlg dialog;
  Open(dialog);
  EXPECT_EQ(Shown(dialog), kNoTipsFileText);
  EXPECT_FALSE(dialog.GetItem(CTipDlg::kNextTip)->isEnabled());
  dialog.DestroyWindow();
  EXPECT_EQ(TipSetting("FilePos"), -99);  // nothing written
  // The missing file is reported in the tip's own place and not in a message box.
  EXPECT_TRUE(messages.shown.empty());
}

// A main window that counts what reaches it.
class CountingWindow : public QMainWindow {
 public:
  CountingWindow() { resize(800, 600); }
  int keys = 0, clicks = 0;

 protected:
  // Neither handler counts releases, so a full key click or mouse click adds exactly 1.
  void keyPressEvent(QKeyEvent*) override { ++keys; }
  void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

class Splash : public ::testing::Test {
 protected:
  Splash() {
    // The splash is shown once a run, so without this every test after the first would be refused.
    CSplashWnd::ResetForTests();
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
  }
  ~Splash() override {
    // A test that stopped early may leave the splash open, with a callback that points to this
    // fixture; it has to close before the members go.
    if (CSplashWnd::Instance()) CSplashWnd::Instance()->CloseSplash();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  bool Show() {
    return CSplashWnd::ShowSplashScreen(&window, [this] { ++closings; });
  }
  // The closing's work runs from the event loop.
  void Settle() {
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions alone, so they are sent separately.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  CountingWindow window;
  int closings = 0;
};

TEST_F(Splash, ShowsItsPictureOverTheWindowForFourSeconds) {
  ASSERT_TRUE(Show());
  CSplashWnd* splash = CSplashWnd::Instance();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->size(), QSize(520, 317));
  EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(splash->geometry().center(), window.frameGeometry().center());
  EXPECT_TRUE(splash->CloseTimer().isActive());
  EXPECT_TRUE(splash->CloseTimer().isSingleShot());
  EXPECT_EQ(splash->CloseTimer().interval(), 4000);
  EXPECT_FALSE(Show());   // one at a time
  // Calling it directly spares the test the four seconds.
  splash->CloseSplash();  // what the timer does
  EXPECT_EQ(CSplashWnd::Instance(), nullptr);
  // The callback does not run inside CloseSplash; it is still 0 here and becomes 1 only after
  // Settle.
  EXPECT_EQ(closings, 0);
  Settle();
  EXPECT_EQ(closings, 1);
  EXPECT_FALSE(Show());  // once a run
}

TEST_F(Splash, TheKeyOrClickThatClosesItDoesNothingElse) {
  struct Case {
    const char* what;
    std::function<void()> input;
  };
  // The inputs go to the window handle, as those of the platform do, and Qt then picks the widget
  // that receives them.
  const Case cases[] = {
      {"a key", [&] { QTest::keyClick(window.windowHandle(), Qt::Key_A); }},
      // A modifier is a key of its own: Ctrl closes the splash, and a key
      // pressed with it afterwards arrives as usual.
      {"a modifier", [&] { QTest::keyPress(window.windowHandle(), Qt::Key_Control); }},
      {"a click",
       [&] {
         QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, {40, 40});
       }},
      {"a right click",
       [&] {
         QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, {40, 40});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSplashWnd::ResetForTests();
    closings = 0;
    ASSERT_TRUE(Show());
    c.input();
    // The splash is gone as soon as the input is handled, before the event loop runs again.
    EXPECT_EQ(CSplashWnd::Instance(), nullptr);
    Settle();
    EXPECT_EQ(closings, 1);
    // The window's counters are not reset between cases, so 0 also confirms the earlier ones.
    EXPECT_EQ(window.keys + window.clicks, 0);
  }
  // Without the splash the same input arrives.
  QTest::keyClick(window.windowHandle(), Qt::Key_A);
  // This shows that the zeros above came from the splash taking the input and not from input that
  // never reaches the window.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, {40, 40});
  EXPECT_EQ(window.keys, 1);
  EXPECT_EQ(window.clicks, 1);
}

}  // namespace
}  // namespace app

// The Preferences sheet on the offscreen platform, worked with real clicks
// and keys: every change reaches the program-wide settings at once, the
// "&Reset" buttons, and the sheet's one window.
#include "app/tools/Preferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "TestSettingsStore.h"
#include "engine/VariousSettings.h"
#include "framework/ui/UpDownArrows.h"
#include "framework/ui/VarlowDialog.h"

using namespace app::tools;

namespace app {
namespace {

// A level is the power of two of the block's side: level 3 gives 1 << 3 = 8, hence "8x8".
TEST(PreferencesLabels, ShowTheBlockSizeAndTheFrameRate) {
  const std::pair<int, const char*> blocks[] = {{0, "1x1"}, {1, "2x2"}, {2, "4x4"}, {3, "8x8"}};
  for (const auto& [level, text] : blocks) EXPECT_EQ(BlockSizeText(level), text);
  EXPECT_EQ(FrameRateText(20), "20 fps");
}

// Opens the sheet for each test and works its controls with real events. The sheet writes straight
// into program-wide settings and mouse tables, so the fixture keeps copies and puts them back, or
// one test's clicks would change the next one's start.
class PreferencesSheet : public ::testing::Test {
 protected:
  PreferencesSheet() {
    savedSettings_ = engine::ProgramSettings();
    savedLeft_ = LeftMouseActions;
    savedRight_ = RightMouseActions;
  }
  ~PreferencesSheet() override {
    // The window goes first, so nothing it does while closing can touch the restored values.
    sheet.DestroyWindow();
    engine::ProgramSettings() = savedSettings_;
    LeftMouseActions = savedLeft_;
    RightMouseActions = savedRight_;
  }
  void Open() {
    sheet.Open();
    QDialog* window = sheet.GetWindow();
    ASSERT_NE(window, nullptr);
    // Key presses and focus depend on the active window, so it is set before a test sends any. A
    // failed ASSERT leaves just this function, not the test that called it.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  // Brings the page with that caption to the front, as a click on its tab.
  void ShowPage(const char* caption) {
    auto* tabs = sheet.GetWindow()->findChild<QTabWidget*>();
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->tabText(i) == caption) {
        // The tab's rectangle is in the tab bar's coordinates, so the click goes to the bar and
        // not to the tab widget. A caption that matches no tab leaves the page as it is.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
      }
    }
  }
  void Click(QWidget* control) {
    ASSERT_NE(control, nullptr);
    // Aims near the left edge, where a check box or radio button has its indicator; the middle of
    // a wide one may be empty space that does not react.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
  }
  template <class T>
  T* Misc(int id) {
    // The cast is unchecked, so T must be the real class of the control with that id.
    return static_cast<T*>(sheet.Miscellaneous().GetItem(id));
  }

  TestSettingsStore store;
  Preferences sheet{nullptr};

 private:
  engine::VariousSettings savedSettings_;
  MouseActionTable savedLeft_{}, savedRight_{};
};

TEST_F(PreferencesSheet, PagesComeInOrderAndOneWindowServesEveryOpening) {
  Open();
  auto* tabs = sheet.GetWindow()->findChild<QTabWidget*>();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "Miscellaneous");
  EXPECT_EQ(tabs->tabText(1), "Left Button");
  EXPECT_EQ(tabs->tabText(2), "Right Button");
  EXPECT_EQ(sheet.GetWindow()->windowTitle(), "Preferences");
  QDialog* first = sheet.GetWindow();
  // Opening while the window is up must bring back the same one; the count below rules out a
  // second top-level entry.
  sheet.Open();
  EXPECT_EQ(sheet.GetWindow(), first);
  EXPECT_EQ(QApplication::topLevelWidgets().count(first), 1);
}

// Has static storage so that the callback below can reach it without capturing anything.
std::vector<std::string> helpTopics;

// Each page's Help button, and F1 on the page in front, show that page's help.
TEST_F(PreferencesSheet, HelpShowsThePageInFront) {
  framework::ui::DialogHelpCallback = [](const char* topic) { helpTopics.push_back(topic); };
  Open();
  const struct {
    const char* caption;
    const char* topic;
  } pages[] = {{"Left Button", "html/PreferenceswindowLeftButton.htm"},
               {"Right Button", "html/PreferenceswindowRightButton.htm"},
               {"Miscellaneous", "html/PreferenceswindowMiscellaneous.htm"}};
  // The first tab comes last in the list, so it too is reached by a click after another page was
  // in front.
  for (const auto& page : pages) {
    ShowPage(page.caption);
    helpTopics.clear();
    // F1 goes to the control with the focus, as a real key press would, and to the window if there
    // is none.
    QTest::keyClick(
        sheet.GetWindow()->focusWidget() ? sheet.GetWindow()->focusWidget() : sheet.GetWindow(),
        Qt::Key_F1);
    QPushButton* button = nullptr;
    for (QPushButton* candidate : sheet.GetWindow()->findChildren<QPushButton*>())
      if (candidate->text() == "&Help" && candidate->isVisible()) button = candidate;
    ASSERT_NE(button, nullptr) << page.caption;
    Click(button);
    // Two equal entries are expected, one from F1 and one from the button.
    EXPECT_EQ(helpTopics, (std::vector<std::string>{page.topic, page.topic})) << page.caption;
  }
  // The callback is global and would otherwise stay in place for later tests.
  framework::ui::DialogHelpCallback = nullptr;
}

TEST_F(PreferencesSheet, ChangesTakeEffectAtOnceAndStayWhenEscapeCloses) {
  engine::VariousSettings& settings = engine::ProgramSettings();
  // Starts from the defaults. Being a reference to the program-wide object, settings shows each
  // change without being read again.
  settings = {};
  settings.maxDragCalcSize = 3;
  settings.maxDragFrameRate = 25;  // beyond what the arrows reach
  Open();
  EXPECT_EQ(Misc<QLabel>(Misc2Dialog::kBlockSizeLabel)->text(), "8x8");
  EXPECT_EQ(Misc<QLabel>(Misc2Dialog::kFrameRateLabel)->text(), "20 fps");
  EXPECT_EQ(settings.maxDragFrameRate, 25);  // shown as 20, not written back

  auto* rate = Misc<framework::ui::UpDownArrows>(Misc2Dialog::kFrameRateArrows);
  // The arrows count from the 20 they show, not from the stored 25, so one step down stores 19.
  Click(rate->DownButton());
  EXPECT_EQ(settings.maxDragFrameRate, 19);
  EXPECT_EQ(Misc<QLabel>(Misc2Dialog::kFrameRateLabel)->text(), "19 fps");
  auto* block = Misc<framework::ui::UpDownArrows>(Misc2Dialog::kBlockSizeArrows);
  Click(block->UpButton());  // already at the top
  EXPECT_EQ(settings.maxDragCalcSize, 3);
  Click(block->DownButton());
  EXPECT_EQ(settings.maxDragCalcSize, 2);
  EXPECT_EQ(Misc<QLabel>(Misc2Dialog::kBlockSizeLabel)->text(), "4x4");

  Click(Misc<QCheckBox>(Misc2Dialog::kAdvanced));
  EXPECT_TRUE(settings.advanced);
  Click(Misc<QCheckBox>(Misc2Dialog::kCustomZoom));
  // Custom zoom is on by default, so one click turns it off.
  EXPECT_FALSE(settings.customZoom);
  Click(Misc<QRadioButton>(Misc2Dialog::kPaletteNever));
  EXPECT_EQ(settings.paletteLoading, 2);
  Click(Misc<QRadioButton>(Misc2Dialog::kZoomToCentre));
  EXPECT_EQ(settings.zoomDest, 1);
  auto* speed = Misc<QComboBox>(Misc2Dialog::kZoomSpeed);
  EXPECT_EQ(speed->currentText(), "Medium");
  speed->setFocus();
  // Down moves the list one entry past "Medium" without opening it, and the setting follows at
  // once.
  QTest::keyClick(speed, Qt::Key_Down);
  EXPECT_EQ(settings.zoomSpeed, 3);

  QTest::keyClick(sheet.GetWindow(), Qt::Key_Escape);
  // Escape closes the window but cancels nothing: the values below are those set by the clicks.
  EXPECT_EQ(sheet.GetWindow(), nullptr);
  EXPECT_TRUE(settings.advanced);
  EXPECT_EQ(settings.zoomSpeed, 3);
  EXPECT_EQ(settings.paletteLoading, 2);

  // Opened again, the page shows the values as they are.
  Open();
  EXPECT_TRUE(Misc<QCheckBox>(Misc2Dialog::kAdvanced)->isChecked());
  EXPECT_TRUE(Misc<QRadioButton>(Misc2Dialog::kPaletteNever)->isChecked());
  // "&Reset" gives every default, the calculation's block size too.
  settings.maxCalcSize = 1;
  Click(Misc<QWidget>(Misc2Dialog::kReset));
  EXPECT_EQ(settings.maxCalcSize, 3);
  EXPECT_FALSE(settings.advanced);
  // Reset has to refresh the controls as well as the settings, so both are checked from here on.
  EXPECT_EQ(settings.maxDragFrameRate, 15);
  EXPECT_FALSE(Misc<QCheckBox>(Misc2Dialog::kAdvanced)->isChecked());
  EXPECT_TRUE(Misc<QRadioButton>(Misc2Dialog::kPaletteAlways)->isChecked());
  EXPECT_EQ(Misc<QLabel>(Misc2Dialog::kFrameRateLabel)->text(), "15 fps");
}

TEST_F(PreferencesSheet, MousePagesEditTheirOwnTableAndResetToItsDefaults) {
  // Both tables start alike, so a change that lands in the wrong one shows up. In the Alt-click
  // list 5 is "Nothing".
  for (int k = 0; k < 10; ++k) LeftMouseActions.actions[k] = RightMouseActions.actions[k] = 5;
  // 8 differs from the defaults 4 and 6 expected after the reset, so the reset has something to
  // change.
  LeftMouseActions.actions[kDoubleClickEntry] = RightMouseActions.actions[kDoubleClickEntry] = 8;
  LeftMouseActions.actions[kShiftDoubleClickEntry] = 8;
  RightMouseActions.actions[kShiftDoubleClickEntry] = 8;
  Open();
  ShowPage("Left Button");
  // "&Alt-click:" is entry 4 of the table.
  auto* altClick = static_cast<QComboBox*>(sheet.LeftButton().GetItem(1090));
  ASSERT_NE(altClick, nullptr);
  EXPECT_EQ(altClick->currentText(), "Nothing");
  altClick->setFocus();
  // One entry up turns 5 into 4 in the left table, and the right one must keep its 5.
  QTest::keyClick(altClick, Qt::Key_Up);
  EXPECT_EQ(LeftMouseActions.actions[4], 4);
  EXPECT_EQ(RightMouseActions.actions[4], 5);

  ShowPage("Right Button");
  auto* doubleClick = static_cast<QComboBox*>(sheet.RightButton().GetItem(1099));
  // Nine choices are numbered 0 to 8, so the 8 stored above is the last of them.
  EXPECT_EQ(doubleClick->count(), 9);
  Click(sheet.RightButton().GetItem(SundryPage::kReset));
  EXPECT_EQ(RightMouseActions.actions[kDoubleClickEntry], 4);
  EXPECT_EQ(RightMouseActions.actions[kShiftDoubleClickEntry], 6);
  // The list on the page must follow the reset too: action 4 reads "Zoom out two" here.
  EXPECT_EQ(doubleClick->currentText(), "Zoom out two");
  // The left table is left alone.
  EXPECT_EQ(LeftMouseActions.actions[4], 4);
  EXPECT_EQ(LeftMouseActions.actions[kDoubleClickEntry], 8);
}

}  // namespace
}  // namespace app

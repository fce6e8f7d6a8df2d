// "Advanced Settings" on the offscreen platform, worked with real clicks and
// keys: the exclusions between the virtual screen and antialiasing, the
// edits' clamps, the arrows, "Make &Default" and OK.
#include "app/view/ProjectSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "ScriptedUserMessages.h"
#include "TestSettingsStore.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/UpDownArrows.h"

using namespace app::view;

namespace app {
namespace {

// The dialog is a member but is not opened by the fixture, so a test can set its fields or spoil
// the settings file before calling Open.
class AdvancedSettings : public ::testing::Test {
 protected:
  void Open() {
    // Create has to return with the dialog still up, because the test itself supplies the clicks
    // and keys afterwards.
    dialog.modeless = true;
    ASSERT_TRUE(dialog.Create());
    // Qt gives the keyboard focus only to widgets of the active window, and Type depends on focus
    // moving in and out of the edits.
    QApplication::setActiveWindow(dialog.GetWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.GetWindow()));
  }
  template <class T>
  T* Item(int id) {
    // The cast is unchecked: T must be the class the dialog really made for this id, otherwise the
    // behaviour is undefined rather than a null result.
    return static_cast<T*>(dialog.GetItem(id));
  }
  void Click(int id) {
    QWidget* control = dialog.GetItem(id);
    // A check box or radio button reacts only over its indicator and label, and the control may be
    // wider than both, so the click goes near the left edge and not to the centre.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
  }
  void Type(int id, const char* text) {
    auto* edit = Item<QLineEdit>(id);
    edit->setFocus();
    // With the old text selected, the first typed character replaces it instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Tab takes the focus away, which is when a QLineEdit reports that editing is finished; the
    // tests look at clamped values only after this.
    QTest::keyClick(edit, Qt::Key_Tab);
  }

  // Declared before the dialog, so the store exists when the dialog is constructed and outlives
  // it.
  TestSettingsStore store;
  ProjectSettings dialog{nullptr};
};

TEST_F(AdvancedSettings, VirtualScreenAndAntialiasingExcludeEachOther) {
  Open();
  using P = ProjectSettings;
  // Antialiasing 1 shows as off with 2x2 chosen for when it is turned on.
  EXPECT_FALSE(Item<QCheckBox>(P::kAntialiasing)->isChecked());
  EXPECT_TRUE(Item<QRadioButton>(P::kTwoByTwo)->isChecked());
  EXPECT_FALSE(Item<QRadioButton>(P::kTwoByTwo)->isEnabled());
  EXPECT_FALSE(Item<QLineEdit>(P::kWidthEdit)->isEnabled());

  Click(P::kVirtualScreen);
  EXPECT_TRUE(dialog.virtualScreen);
  EXPECT_TRUE(Item<QLineEdit>(P::kWidthEdit)->isEnabled());
  EXPECT_FALSE(Item<QCheckBox>(P::kAntialiasing)->isEnabled());
  // The virtual screen must go off again first: while it is on, the antialiasing box is disabled
  // and would ignore the next click.
  Click(P::kVirtualScreen);
  Click(P::kAntialiasing);
  EXPECT_FALSE(Item<QCheckBox>(P::kVirtualScreen)->isEnabled());
  EXPECT_TRUE(Item<QRadioButton>(P::kThreeByThree)->isEnabled());
  Click(P::kThreeByThree);
  Click(framework::ui::IDOK);
  // OK destroys the window, but the dialog object keeps its fields, and these are what a caller
  // reads afterwards.
  EXPECT_EQ(dialog.GetWindow(), nullptr);
  EXPECT_EQ(dialog.antialiasAmount, 3);
  EXPECT_FALSE(dialog.virtualScreen);
}

TEST_F(AdvancedSettings, EditsClampAndArrowsStep) {
  Open();
  using P = ProjectSettings;
  // 250 is above the limit of 100, so both the field and the text in the edit become 100.
  Type(P::kExtraBitsEdit, "250");
  EXPECT_EQ(dialog.extraBits, 100);
  EXPECT_EQ(Item<QLineEdit>(P::kExtraBitsEdit)->text(), "100");
  Type(P::kExtraBitsEdit, "many");  // unparsable: the lower bound
  EXPECT_EQ(dialog.extraBits, 0);
  // The unparsable text left 0, so one step up gives 1.
  QTest::mouseClick(Item<framework::ui::UpDownArrows>(P::kExtraBitsArrows)->UpButton(),
                    Qt::LeftButton);
  EXPECT_EQ(dialog.extraBits, 1);
  Type(P::kOverflowEdit, "9999");
  EXPECT_EQ(dialog.overflowPoint, 5000.0);
  EXPECT_EQ(Item<QLineEdit>(P::kOverflowEdit)->text(), "5000.0");

  // The width edit and its arrows can be used only while the virtual screen is on.
  Click(P::kVirtualScreen);
  Type(P::kWidthEdit, "3");
  // 3 is raised to the lower bound of 15, and the arrow then adds a step of 20, giving 35.
  EXPECT_EQ(dialog.virtualWidth, 15);
  QTest::mouseClick(Item<framework::ui::UpDownArrows>(P::kWidthArrows)->UpButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.virtualWidth, 35);
  QTest::mouseClick(Item<framework::ui::UpDownArrows>(P::kHeightArrows)->DownButton(),
                    Qt::LeftButton);
  EXPECT_EQ(dialog.virtualHeight, 880);
}

TEST_F(AdvancedSettings, MakeDefaultStoresEverythingButTheAntialiasAmount) {
  // Set before Open, so that the dialog comes up with antialiasing on and the click near the end
  // turns it off.
  dialog.antialiasAmount = 4;
  Open();
  using P = ProjectSettings;
  Type(P::kExtraBitsEdit, "12");
  Click(P::kGuessing);
  Click(P::kMakeDefault);
  ASSERT_NE(dialog.GetWindow(), nullptr);  // it stays open
  const auto key = framework::OpenSettingsKey("ProjectSettings");
  ASSERT_NE(key, nullptr);
  // The fallback -1 lies outside 0 to 100, so a value that was never stored cannot pass for a
  // stored one.
  EXPECT_EQ(framework::ReadSettingInt(key.get(), "ExtraBits", 0, 100, -1), 12);
  // The fallback is true, so false can only have come from the store.
  EXPECT_FALSE(framework::ReadSettingBool(key.get(), "Guessing", true));
  EXPECT_EQ(framework::ReadSettingInt(key.get(), "VirtualWidth", 0, 30000, -1), 1200);
  // Here the fallback is the expected answer: the amount of 4 was not stored.
  EXPECT_EQ(framework::ReadSettingInt(key.get(), "AntialiasAmount", 0, 4, -1), -1);
  // Antialiasing turned off: OK gives an amount of 1.
  Click(P::kAntialiasing);
  QTest::keyClick(dialog.GetWindow(), Qt::Key_Return);
  EXPECT_EQ(dialog.antialiasAmount, 1);
}

// A settings file that cannot be written is told, not passed over.
TEST_F(AdvancedSettings, MakeDefaultSaysWhenTheSettingsCannotBeStored) {
  ScriptedUserMessages messages;
  // Any file already there has to go first, as a directory cannot be created over it.
  std::filesystem::remove(store.FilePath());
  std::filesystem::create_directory(store.FilePath());  // no file can go there
  Open();
  Click(ProjectSettings::kMakeDefault);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Couldn't make these settings the default: "
                                                       "the settings file cannot be written."});
  // The failed store left the dialog open, so it is closed here.
  QTest::keyClick(dialog.GetWindow(), Qt::Key_Escape);
}

}  // namespace
}  // namespace app

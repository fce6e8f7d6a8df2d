// "Render Poster" on the offscreen platform, worked with real keys and
// clicks: the height following the width, antialiasing and compression, OK,
// Cancel and what the settings keep.
#include "app/tools/PosterDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ScriptedFileDialogs.h"
#include "TestSettingsStore.h"
#include "framework/SettingsKeys.h"

using namespace app::tools;

namespace app {
namespace {

TEST(PosterHeight, KeepsTheViewsShapeWithinTheSidesAPosterMayHave) {
  struct Case {
    int width, viewWidth, viewHeight, height;
  } cases[] = {
      {1000000, 4000, 3000, 750000},
      {15, 1000, 300, 10},  // 4 would be too small
      {1000, 300, 1000, 3333},
      {1000000, 300, 1000, 1000000},  // never taller than a poster may be
      {3000, 0, 0, 10},               // no view to take a shape from
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PosterHeightForWidth(c.width, c.viewWidth, c.viewHeight), c.height) << c.width;
  }
}

// The dialog shown modelessly, so that the test can work its controls.
class PosterDialogs : public ::testing::Test {
 protected:
  void Open(PosterDialog& dialog) {
    dialog.modeless = true;
    dialog.SetFileDialogs(&files);
    ASSERT_TRUE(dialog.Create());
    QDialog* window = dialog.GetWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  template <class T>
  T* Item(PosterDialog& dialog, int id) {
    return static_cast<T*>(dialog.GetItem(id));
  }
  // Types the text over the edit's and leaves it with Tab.
  void Type(PosterDialog& dialog, int id, const char* text) {
    auto* edit = Item<QLineEdit>(dialog, id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  void Click(PosterDialog& dialog, int id) {
    QWidget* control = dialog.GetItem(id);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
  }
  int StoredInt(const char* name) {
    const auto key = framework::OpenSettingsKey("PosterSettings");
    return framework::ReadSettingInt(key.get(), name, 0, 2000000, -1);
  }

  TestSettingsStore store;
  framework::ui::ScriptedFileDialogs files;
};

TEST_F(PosterDialogs, HeightFollowsTheWidthAndOkKeepsWhatWasChosen) {
  PosterDialog dialog(nullptr, 4000, 3000);
  Open(dialog);
  EXPECT_EQ(dialog.GetWindow()->windowTitle().toStdString(), "Render Poster");
  EXPECT_EQ(Item<QLineEdit>(dialog, PosterDialog::kWidth)->text().toStdString(), "1000");
  EXPECT_EQ(Item<QLineEdit>(dialog, PosterDialog::kHeight)->text().toStdString(), "750");

  Type(dialog, PosterDialog::kWidth, "1000000");
  EXPECT_EQ(Item<QLineEdit>(dialog, PosterDialog::kHeight)->text().toStdString(), "750000");
  // A height typed afterwards stands; a width beyond the range is clamped.
  Type(dialog, PosterDialog::kHeight, "12");
  Type(dialog, PosterDialog::kWidth, "2000000");
  EXPECT_EQ(Item<QLineEdit>(dialog, PosterDialog::kWidth)->text().toStdString(), "1000000");

  files.Answer("/posters/chosen.bmp");
  Click(dialog, PosterDialog::kBrowse);
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_EQ(files.requests[0].title, "Save Poster As");
  EXPECT_FALSE(files.requests[0].open);
  EXPECT_EQ(files.requests[0].defaultExtension, "bmp");
  EXPECT_EQ(Item<QLineEdit>(dialog, PosterDialog::kFileName)->text().toStdString(),
            "/posters/chosen.bmp");

  Type(dialog, PosterDialog::kWidth, "640");
  QTest::keyClick(dialog.GetWindow(), Qt::Key_Return);
  EXPECT_EQ(dialog.GetWindow(), nullptr);
  EXPECT_EQ(dialog.width, 640);
  EXPECT_EQ(dialog.height, 480);
  EXPECT_EQ(dialog.Path(), "/posters/chosen.bmp");
}

// The height proposed at the start keeps the view's shape, whatever the
// last poster's was, and OK without an edit takes it.
TEST_F(PosterDialogs, HeightTakesTheViewsShapeFromTheStart) {
  struct Case {
    int storedWidth, storedHeight, viewWidth, viewHeight;
    const char* height;
  } cases[] = {
      {1000, 750, 631, 897, "1421"},                                  // portrait
      {1000, 750, 1000, 300, "300"},                                  // wide
      {1000, 750, 4000, 3000, "750"}, {640, 640, 1920, 1080, "360"},  // a square poster before
      {12, 750, 1000, 300, "10"},                                     // not below the smallest side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.viewWidth) + "x" + std::to_string(c.viewHeight));
    {
      const auto key = framework::CreateSettingsKey("PosterSettings");
      framework::WriteSettingInt(key.get(), "Width", c.storedWidth);
      framework::WriteSettingInt(key.get(), "Height", c.storedHeight);
    }
    PosterDialog dialog(nullptr, c.viewWidth, c.viewHeight);
    Open(dialog);
    EXPECT_EQ(Item<QLineEdit>(dialog, PosterDialog::kWidth)->text().toInt(), c.storedWidth);
    EXPECT_EQ(Item<QLineEdit>(dialog, PosterDialog::kHeight)->text().toStdString(), c.height);
    QTest::keyClick(dialog.GetWindow(), Qt::Key_Return);
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    EXPECT_EQ(std::to_string(dialog.height), c.height);
  }
}

TEST_F(PosterDialogs, AntialiasingDisablesCompressionWithoutChangingIt) {
  PosterDialog dialog(nullptr, 800, 600);
  dialog.antiAliasing = false;
  dialog.compressed = true;
  Open(dialog);
  auto* compressed = Item<QCheckBox>(dialog, PosterDialog::kCompressed);
  EXPECT_TRUE(compressed->isEnabled());
  EXPECT_TRUE(compressed->isChecked());

  Click(dialog, PosterDialog::kAntialiasing);
  EXPECT_TRUE(dialog.antiAliasing);
  EXPECT_FALSE(compressed->isEnabled());
  EXPECT_FALSE(compressed->isChecked());
  // Another width shows every value again; the box stays as antialiasing says.
  Type(dialog, PosterDialog::kWidth, "1200");
  EXPECT_FALSE(compressed->isChecked());

  Click(dialog, framework::ui::IDOK);
  EXPECT_TRUE(dialog.compressed);
  EXPECT_TRUE(dialog.antiAliasing);
}

TEST_F(PosterDialogs, CancelRestoresTheValuesAndStillStoresThem) {
  {
    PosterDialog dialog(nullptr, 1000, 300);
    Open(dialog);
    Type(dialog, PosterDialog::kWidth, "15");
    EXPECT_EQ(Item<QLineEdit>(dialog, PosterDialog::kHeight)->text().toStdString(), "10");
    Click(dialog, framework::ui::IDOK);
    EXPECT_EQ(dialog.width, 15);
  }
  EXPECT_EQ(StoredInt("Width"), 15);
  EXPECT_EQ(StoredInt("Height"), 10);
  {
    PosterDialog dialog(nullptr, 1000, 300);
    EXPECT_EQ(dialog.width, 15);
    Open(dialog);
    Type(dialog, PosterDialog::kWidth, "3000");
    EXPECT_EQ(dialog.height, 900);
    QTest::keyClick(dialog.GetWindow(), Qt::Key_Escape);
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    EXPECT_EQ(dialog.width, 15);
    EXPECT_EQ(dialog.height, 10);
  }
  EXPECT_EQ(StoredInt("Width"), 15);
  EXPECT_EQ(StoredInt("Height"), 10);
  const auto key = framework::OpenSettingsKey("PosterSettings");
  EXPECT_TRUE(framework::ReadSettingBool(key.get(), "AntiAliasing", false));
  EXPECT_NE(framework::ReadSettingText(key.get(), "FileName", 1000, ""), "");
}

}  // namespace
}  // namespace app

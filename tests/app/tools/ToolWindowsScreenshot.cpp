// The poster, settings and preferences windows side by side on a real X
// server (KELVANE_TEST_DISPLAY=x11, run by xvfb-run), read back from the
// screen into a picture a person looks at.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <string>

#include "ShownOnScreen.h"
#include "TestSettingsStore.h"
#include "app/tools/PosterDialog.h"
#include "app/tools/Preferences.h"
#include "app/view/ProjectSettings.h"
#include "framework/ui/SingleMeter.h"

using namespace app::tools;
using namespace app::view;

namespace app {
namespace {

// Nothing here compares pixels: the test fails only if a window can't be created or shown, or the
// picture can't be saved.
TEST(ToolWindowsOnADesktop, ShowEveryWindow) {
  const char* display = std::getenv("KELVANE_TEST_DISPLAY");
  // The null test comes first, because building a std::string from a null pointer is undefined.
  if (!display || std::string(display) != "x11") GTEST_SKIP() << "needs an X server";
  TestSettingsStore store;
  PosterDialog poster(nullptr, 800, 600);
  poster.modeless = true;
  ASSERT_TRUE(poster.Create());
  poster.GetWindow()->move(20, 40);
  ProjectSettings settings(nullptr);
  settings.modeless = true;
  settings.antialiasAmount = 3;
  ASSERT_TRUE(settings.Create());
  settings.GetWindow()->move(20, 240);
  Preferences preferences(nullptr);
  preferences.Open();
  preferences.GetWindow()->move(480, 40);
  int line = 41;
  framework::ui::SaveFramesMeter meter(nullptr, "/home/user/Documents/Kel Vane/Posters/Spiral.bmp");
  meter.label = "Line";
  // The meter gets the address of the counter, not its value, so line is declared before the meter
  // and outlives it.
  meter.index = &line;
  meter.total = 750;
  meter.modeless = true;
  ASSERT_TRUE(meter.Create());
  meter.GetWindow()->move(20, 480);
  meter.UpdateProgress();
  // Both waits must pass for all four windows before the grab, or the picture could lack one that
  // is still being drawn.
  for (QDialog* window :
       {poster.GetWindow(), settings.GetWindow(), preferences.GetWindow(), meter.GetWindow()}) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(WaitUntilShownOnScreen(window));
  }
  // Window id 0 grabs the whole screen, which is why each window was moved to a place of its own
  // above.
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  ASSERT_TRUE(shot.save(TOOLS_SCREENSHOT));
}

}  // namespace
}  // namespace app

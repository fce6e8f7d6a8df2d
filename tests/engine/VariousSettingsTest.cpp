// The program's general preferences read from and written to the store.
#include "engine/VariousSettings.h"

#include <gtest/gtest.h>

#include "TestSettingsStore.h"

namespace engine {
namespace {


TEST(VariousSettings, ValuesAreClampedAndBadOnesTakeTheirDefaults) {
  // LoadVariousSettings and SaveVariousSettings take no store, so this object has to exist before
  // either is called.
  TestSettingsStore store(
      "KVREG 1\n"
      "[Software\\VarlowSoftware\\Kelvane\\VariousSettings]\n"
      "\"MaxCalcSize\"=dword:00000009\n"
      "\"MaxDragCalcSize\"=\"3\"\n"
      "\"MaxDragFrameRateNew\"=dword:00000000\n"
      "\"CustomZoom\"=\"yes\"\n"
      "\"CheckForUpdates\"=\"FALSE\"\n"
      "\"Advanced\"=\"TRUE\"\n"
      "\"ZoomSpeed\"=dword:fffffffd\n"
      "\"PaletteLoading\"=dword:00000007\n"
      "\"ZoomDest\"=dword:00000001\n");
  LoadVariousSettings();
  const VariousSettings& s = ProgramSettings();
  // The stored 9 is cut down to the upper bound 3, and the frame rate's 0 below is raised to 1.
  EXPECT_EQ(s.maxCalcSize, 3);
  EXPECT_EQ(s.maxDragCalcSize, 1);  // text is not a REG_DWORD
  EXPECT_EQ(s.maxDragFrameRate, 1);
  EXPECT_TRUE(s.customZoom);  // neither true nor false: the default
  EXPECT_FALSE(s.checkForUpdates);
  EXPECT_TRUE(s.advanced);
  // The text above has no value for this one, so a missing entry takes its default too.
  EXPECT_TRUE(s.showSplash);
  // fffffffd is -3 as a signed 32-bit value: a negative speed must end at 0, not pass as a huge
  // unsigned one.
  EXPECT_EQ(s.zoomSpeed, 0);
  EXPECT_EQ(s.paletteLoading, 2);
  EXPECT_EQ(s.zoomDest, 1);

  // "&Reset" reads a section that never exists, and never creates it.
  LoadVariousSettings("NoSuchVarious");
  // 3 is also what the clamped 9 gave, so zoomDest, going from 1 back to 0, is what shows the
  // reload replaced the old values.
  EXPECT_EQ(ProgramSettings().maxCalcSize, 3);
  EXPECT_EQ(ProgramSettings().zoomDest, 0);
  EXPECT_EQ(store.Text().find("NoSuchVarious"), std::string::npos);
  ProgramSettings() = VariousSettings{};
}

TEST(VariousSettings, SavedValuesReadBack) {
  TestSettingsStore store;
  ProgramSettings() = VariousSettings{};
  ProgramSettings().maxDragFrameRate = 100 / 4;
  ProgramSettings().advanced = true;
  ProgramSettings().zoomSpeed = 5;
  SaveVariousSettings();
  EXPECT_NE(store.Text().find("\"Advanced\"=\"True\""), std::string::npos) << store.Text();
  // Wiped so that the values checked below can only come from the store.
  ProgramSettings() = VariousSettings{};
  LoadVariousSettings();
  EXPECT_EQ(ProgramSettings().maxDragFrameRate, 25);
  EXPECT_TRUE(ProgramSettings().advanced);
  EXPECT_EQ(ProgramSettings().zoomSpeed, 5);
  // ProgramSettings() outlives the test, so the defaults are put back for whichever test runs
  // next.
  ProgramSettings() = VariousSettings{};
}

}  // namespace
}  // namespace engine

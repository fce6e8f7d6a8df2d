// What the player keeps outside itself: the main window's settings, the
// per-movie settings file and the hand-over values the explorer reads.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>

#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "framework/SettingsKeys.h"
#include "player/ExploreFromHere.h"
#include "player/MainDialogSettings.h"
#include "player/PerMovieSettings.h"
#include "player/PlayerSettings.h"

namespace player {

namespace {

TEST(MainDialogSettings, StoredValuesAreClampedAndTheStartIsCounted) {
  TestSettingsStore store;
  const MainDialogSettings defaults = MainDialogSettings::Read();
  EXPECT_EQ(defaults.zoomSpeed, 1.2);
  EXPECT_EQ(defaults.sizeMultiplier, 2);
  EXPECT_TRUE(defaults.vSync);
  EXPECT_EQ(OpenPlayerSettingsKey(kSettingsSection), nullptr);  // reading creates nothing

  // The size is held to 1..4, the speed to 0.05..25 and the count to 0 and up; a speed of nan
  // gives the default 1.2 instead of an end of the range. At INT_MAX the count stays, since adding
  // 1 would overflow.
  const struct {
    int sizeMultiplier;
    const char* zoomSpeed;
    int usageCount;
    int sizeRead;
    double speedRead;
    int usageRead;
    int usageWritten;
  } cases[] = {
      {0, "100", -5, 1, 25, 0, 1},
      {7, "0.01", 41, 4, 0.05, 41, 42},
      {3, "nan", INT_MAX, 3, 1.2, INT_MAX, INT_MAX},
  };
  for (const auto& c : cases) {
    {
      // The inner block lets go of the key before Read opens the settings itself.
      auto key = CreatePlayerSettingsKey(kSettingsSection);
      framework::WriteSettingInt(key.get(), "SizeMultiplier", c.sizeMultiplier);
      framework::WriteSettingText(key.get(), "ZoomSpeed", c.zoomSpeed);
      framework::WriteSettingInt(key.get(), "UsageCount", c.usageCount);
    }
    const MainDialogSettings read = MainDialogSettings::Read();
    EXPECT_EQ(read.sizeMultiplier, c.sizeRead) << c.sizeMultiplier;
    EXPECT_EQ(read.zoomSpeed, c.speedRead) << c.zoomSpeed;
    EXPECT_EQ(read.usageCount, c.usageRead) << c.usageCount;
    // CountStart stores one more than the count it is given, so a stored -5, read as 0, becomes 1.
    MainDialogSettings::CountStart(read.usageCount);
    EXPECT_EQ(MainDialogSettings::Read().usageCount, c.usageWritten) << c.usageCount;
  }

  MainDialogSettings changed = MainDialogSettings::Read();
  changed.zoomSpeed = 3.5;
  changed.rotateSpeed = -40;
  changed.fullScreenHack = true;
  changed.vSync = false;
  EXPECT_TRUE(changed.Save());
  const MainDialogSettings back = MainDialogSettings::Read();
  EXPECT_EQ(back.zoomSpeed, 3.5);
  EXPECT_EQ(back.rotateSpeed, -40);
  EXPECT_TRUE(back.fullScreenHack);
  EXPECT_FALSE(back.vSync);
  const std::string text = store.Text();
  EXPECT_NE(text.find("\"ZoomSpeed\"=\"3.500000\""), std::string::npos) << text;
  EXPECT_NE(text.find("Reelplay\\Settings"), std::string::npos) << text;
}

TEST(PerMovieSettings, FileNamesFollowTheMovie) {
  const struct {
    const char* movie;
    const char* file;
  } cases[] = {
      {"/m/deep.zoom.kvz", "/m/deep.zoom.txt"},
      {"/m.d/movie", "/m.d/movie.txt"},
      {"movie.kvz", "movie.txt"},
      {"/a/.hidden", "/a/.txt"},
      {"/a b/c d.kvz", "/a b/c d.txt"},
  };
  // Only a dot in the last part of the path starts an extension: /m.d/movie gets .txt added, and
  // deep.zoom.kvz loses just .kvz. A leading dot counts too, so .hidden turns into .txt.
  for (const auto& c : cases) EXPECT_EQ(PerMovieSettingsPath(c.movie), c.file) << c.movie;
  // No length limit: a long path keeps all of itself.
  const std::string longPath = "/" + std::string(3000, 'x') + ".kvz";
  EXPECT_EQ(PerMovieSettingsPath(longPath), "/" + std::string(3000, 'x') + ".txt");
}

TEST(PerMovieSettings, LinesReadAsTheyStandAndRoundTrip) {
  const PerMovieSettings settings{true, 3.25, true, false, 77};
  const std::string text = FormatPerMovieSettings(settings);
  // Lines are joined by CR LF with none after the last; switches are written as 1 and 0, the zoom
  // speed with six decimals.
  EXPECT_EQ(text,
            "FullScreen=1\r\nZoomSpeed=3.250000\r\nColorCycling=1\r\n"
            "ColorCyclingBackwards=0\r\nColorCyclingSpeed=77");
  EXPECT_TRUE(IsPerMovieSettingsText(text));
  const PerMovieLines back = ParsePerMovieSettings(text);
  EXPECT_EQ(back.fullScreen, true);
  EXPECT_EQ(back.zoomSpeed, 3.25);
  EXPECT_EQ(back.colorCycling, true);
  EXPECT_EQ(back.colorCyclingBackwards, false);
  EXPECT_EQ(back.colorCyclingSpeed, 77);

  // A finite number outside its range moves to the nearest end, 1..150 for the cycling speed, but
  // nan and -inf leave the field as in an empty PerMovieLines. Reading 2.5xyz skips the leading
  // space and stops at the x. Unknown names and an empty value do not keep later lines from being
  // read.
  const struct {
    const char* text;
    PerMovieLines lines;
  } cases[] = {
      {"ColorCyclingSpeed=500", {.colorCyclingSpeed = 150}},
      {"ColorCyclingSpeed=-3\n", {.colorCyclingSpeed = 1}},
      // Beyond the slider's range, and not a number, never reach the player.
      {"ZoomSpeed=100", {.zoomSpeed = 25}},
      {"ZoomSpeed=nan\nZoomSpeed=-inf", {}},
      {"ZoomSpeed= 2.5xyz\n", {.zoomSpeed = 2.5}},
      {"Unknown=1\nFullScreen=\n fullscreen=1\nFullScreen=7\n", {.fullScreen = true}},
      {"ColorCyclingBackwards=1\r\nColorCycling=0\r\n",
       {.colorCycling = false, .colorCyclingBackwards = true}},
  };
  for (const auto& c : cases) {
    const PerMovieLines got = ParsePerMovieSettings(c.text);
    EXPECT_EQ(got.fullScreen, c.lines.fullScreen) << c.text;
    EXPECT_EQ(got.zoomSpeed, c.lines.zoomSpeed) << c.text;
    EXPECT_EQ(got.colorCycling, c.lines.colorCycling) << c.text;
    EXPECT_EQ(got.colorCyclingBackwards, c.lines.colorCyclingBackwards) << c.text;
    EXPECT_EQ(got.colorCyclingSpeed, c.lines.colorCyclingSpeed) << c.text;
  }
  for (const auto& [text, known] : {std::pair{"", true},
                                    {"\r\n\r\nZoomSpeed=1\r\n", true},
                                    {"FullScreen=1\nShopping list", false},
                                    {"ZoomSpeed=fast", false},
                                    {"Dear diary,\n", false}}) {
    // Blank lines and an empty text pass, but one strange line or unreadable number makes the
    // whole text foreign. The settings path is the movie's name with .txt, a name that a person's
    // own notes may already have.
    EXPECT_EQ(IsPerMovieSettingsText(text), known) << text;
  }
}

TEST(ExploreFromHere, ZoomMagicIsPlainDecimalTextWhateverTheLocale) {
  TempFolder locales;
  const std::string make = "localedef -i de_DE -f UTF-8 '" + locales.Path() + "/de_DE.UTF-8'";
  // A German locale writes a decimal comma. It is built in the temporary folder, so the test does
  // not depend on the locales installed; where that fails, the values are still checked in the C
  // locale.
  const bool german = std::system(make.c_str()) == 0;
  if (german) {
    // LOCPATH has to be set before setlocale, which looks there for the locale.
    setenv("LOCPATH", locales.Path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  }
  TestSettingsStore store;
  // Zoom 3.25 of a movie whose header counts 11 frames.
  const double change = HandOverZoomChange(3.25, 11);
  // The change counts from the last keyframe: 3.25 - (11 - 1) = -6.75.
  EXPECT_EQ(change, -6.75);
  ASSERT_TRUE(
      WriteHandOverValues(change, "/home/u/deep dive.kvz", "/run/user/1000/kelvane/tempkvdoc.kv"));
  // The locale and the environment belong to the whole process, so both go back before the values
  // are read and other tests run.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  const auto key = framework::OpenSettingsKey("VariousSettings");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomMagic", 100, ""), "-6.750000");
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomName", 4096, ""),
            "/run/user/1000/kelvane/tempkvdoc.kv");
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomMovie", 4096, ""), "/home/u/deep dive.kvz");
  // The skip comes last so that the checks above still run; a failure among them outweighs it.
  if (!german) GTEST_SKIP() << "written in the C locale only: cannot make a de_DE locale";
}

}  // namespace

}  // namespace player

#include "framework/ui/DisplayPalette.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "framework/IdentityPalette.h"

namespace framework::ui {

namespace {

TEST(DisplayPalette, TheIdentityPaletteFillsTheSharedPalette) {
  for (int i = 0; i < 256; ++i) IdentityPalette[i] = {uint8_t(i), uint8_t(255 - i), 7, 0};
  ASSERT_EQ(SharedPalette, nullptr);
  EXPECT_FALSE(CreateIdentityPalette());  // no object to fill
  // The build happened anyway and was written back.
  EXPECT_EQ(IdentityPalette[5].flags, kPaletteReserved | kPaletteNoCollapse);

  auto palette = std::make_unique<LogicalPalette>();
  SharedPalette = palette.get();
  EXPECT_TRUE(CreateIdentityPalette());
  SharedPalette = nullptr;
  ASSERT_EQ(palette->size(), 256);
  EXPECT_EQ(palette->at(0), qRgb(0, 0, 0));
  EXPECT_EQ(palette->at(255), qRgb(255, 255, 255));
  for (int i = 1; i < 255; ++i) ASSERT_EQ(palette->at(i), qRgb(i, 255 - i, 7)) << i;
  EXPECT_TRUE(RealizeProgramPalette(nullptr));
}

TEST(DisplayPalette, DisplayDepthIsEightWithoutAScreenAndCanBeForced) {
  EXPECT_EQ(GetDisplayBitsPerPixel(), 8);
  int argc = 1;
  char name[] = "display_palette_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);  // offscreen in tests
  EXPECT_GT(GetDisplayBitsPerPixel(), 8);
  // The override that lets the palette paths run on a true-colour screen;
  // anything but a depth leaves the screen's.
  for (const char* text : {"8", "16"}) {
    setenv("KELVANE_DISPLAY_BPP", text, 1);
    EXPECT_EQ(GetDisplayBitsPerPixel(), std::atoi(text)) << text;
  }
  for (const char* text : {"", "eight", "8x", "0", "33", "-8"}) {
    setenv("KELVANE_DISPLAY_BPP", text, 1);
    EXPECT_GT(GetDisplayBitsPerPixel(), 8) << text;
  }
  unsetenv("KELVANE_DISPLAY_BPP");
}

}  // namespace

}  // namespace framework::ui

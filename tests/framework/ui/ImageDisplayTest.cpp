#include "framework/ui/ImageDisplay.h"

#include <gtest/gtest.h>

#include <QImage>

#include "UiTestApplication.h"
#include "framework/Bitmap.h"
#include "framework/IdentityPalette.h"

namespace framework::ui {
namespace {

// What the control shows, painted into an image of its size.
QImage Painted(ImageDisplay& display) {
  QImage image(display.size(), QImage::Format_RGB32);
  image.fill(qRgb(50, 60, 70));
  display.render(&image);
  return image;
}

TEST(ImageDisplay, ShowsTheBitmapStretchedOverTheWholeControl) {
  UiTestApplication();
  // An 8-bit bitmap in palette mode: its colours come from the
  // IdentityPalette when it is painted, not when it was made.
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(5, 4, 1));
  bitmap.SetPaletteMode(true);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) *bitmap.GetPixelAddress(x, y) = uint8_t(10 + y * 5 + x);
  }
  for (int i = 0; i < 256; ++i) IdentityPalette[i] = {uint8_t(i), uint8_t(3 * i), uint8_t(99), 0};

  ImageDisplay display;
  display.resize(15, 8);  // three times as wide, twice as tall
  display.SetBitmap(&bitmap);
  const QImage image = Painted(display);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 15; ++x) {
      const int index = 10 + (y / 2) * 5 + x / 3;
      ASSERT_EQ(image.pixel(x, y), qRgb(index, (3 * index) & 0xff, 99)) << x << "," << y;
    }
  }
}

TEST(ImageDisplay, IsBlackWithoutABitmapOrWithAnInvalidOne) {
  UiTestApplication();
  ImageDisplay display;
  display.resize(6, 4);
  QImage black(6, 4, QImage::Format_RGB32);
  black.fill(Qt::black);
  EXPECT_EQ(Painted(display), black);
  Bitmap invalid;
  display.SetBitmap(&invalid);
  EXPECT_EQ(Painted(display), black);
}

}  // namespace
}  // namespace framework::ui

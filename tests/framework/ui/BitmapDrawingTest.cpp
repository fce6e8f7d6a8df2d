#include "framework/ui/BitmapDrawing.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <climits>
#include <thread>

#include "ScriptedUserMessages.h"
#include "UiTestApplication.h"
#include "framework/Bitmap.h"
#include "framework/BitmapCreateFailure.h"

namespace framework::ui {
namespace {

// Every pixel a colour of its own, so that a pixel drawn from the wrong
// place shows. 8-bit bitmaps get a colour table with distinct entries.
void FillDistinct(AbstractBitmap& bitmap) {
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      uint8_t* p = bitmap.GetPixelAddress(x, y);
      if (bitmap.bytesPerPixel == 1) {
        p[0] = uint8_t(1 + y * bitmap.width + x);
      } else {
        p[0] = uint8_t(10 + x * 20);
        p[1] = uint8_t(30 + y * 40);
        p[2] = uint8_t(7 * (x + y));
      }
    }
  }
  ColourTableEntry table[256];
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
  bitmap.SetColourTable(table, 256);
}

// The colour the bitmap holds at (x, y), as the independent reading through
// the bitmap's own colour lookup.
QRgb ColourAt(AbstractBitmap& bitmap, int x, int y) {
  uint8_t bgr[4];
  bitmap.GetPixelRGB(bgr, x, y);
  return qRgb(bgr[2], bgr[1], bgr[0]);
}

QImage Canvas(int w, int h, QRgb fill = qRgb(1, 2, 3)) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

class BitmapDrawing : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { UiTestApplication(); }
};

TEST_P(BitmapDrawing, PictureShowsEveryPixelWithoutCopyingOrWriting) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(7, 5, GetParam()));
  FillDistinct(bitmap);
  const QImage image = BitmapImage(bitmap);
  ASSERT_EQ(image.size(), QSize(7, 5));
  EXPECT_EQ(image.constBits(), bitmap.GetRow(0));  // a view, not a copy
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) ASSERT_EQ(image.pixel(x, y), ColourAt(bitmap, x, y)) << x << y;
  }
  // Writing to a copy of the picture never reaches the bitmap.
  const std::vector<uint8_t> before(bitmap.GetRow(0), bitmap.GetRow(0) + GetParam() * 7);
  QImage written = image;
  written.setPixel(0, 0, GetParam() == 1 ? 0u : qRgb(9, 9, 9));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), bitmap.GetRow(0)));
}

TEST_P(BitmapDrawing, DrawAndDrawPartCopyUnscaled) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(6, 4, GetParam()));
  FillDistinct(bitmap);
  QImage whole = Canvas(8, 6);
  {
    QPainter painter(&whole);
    Draw(bitmap, painter);
  }
  QImage part = Canvas(8, 6);
  {
    QPainter painter(&part);
    DrawPart(bitmap, painter, 3, 2, 4, 3, 1, 1);
  }
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const QRgb expectWhole = x < 6 && y < 4 ? ColourAt(bitmap, x, y) : qRgb(1, 2, 3);
      ASSERT_EQ(whole.pixel(x, y), expectWhole) << x << "," << y;
      const bool inPart = x >= 3 && x < 7 && y >= 2 && y < 5;
      const QRgb expectPart = inPart ? ColourAt(bitmap, x - 2, y - 1) : qRgb(1, 2, 3);
      ASSERT_EQ(part.pixel(x, y), expectPart) << x << "," << y;
    }
  }
}

// Stretched by whole factors, where every sampling rule picks the same
// source pixel, so the picture can be checked pixel for pixel: the part of a
// 4 x 3 bitmap stretched to 8 x 6 at (-2, -2) that a 6 x 4 canvas shows.
TEST_P(BitmapDrawing, StretchDrawClippedShowsTheVisiblePartOfTheStretch) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(4, 3, GetParam()));
  FillDistinct(bitmap);
  QImage canvas = Canvas(6, 4);
  {
    QPainter painter(&canvas);
    StretchDrawClipped(bitmap, painter, -2, -2, 8, 6, 0, 0, 4, 3);
  }
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      ASSERT_EQ(canvas.pixel(x, y), ColourAt(bitmap, (x + 2) / 2, (y + 2) / 2)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PixelSizes, BitmapDrawing, ::testing::Values(1, 3, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Bytes"; });

struct ClipCase {
  const char* name;
  StretchRects in;
  QRect clip;
  bool drawn;
  StretchRects out;
};

TEST(StretchClipping, RectanglesMoveByWholeSourcePixels) {
  const ClipCase cases[] = {
      {"inside", {5, 5, 20, 10, 0, 0, 10, 5}, {0, 0, 100, 100}, true, {5, 5, 20, 10, 0, 0, 10, 5}},
      // Ten rows above the top at 0.5 source rows a row: five source rows go.
      {"above",
       {0, -10, 100, 100, 0, 0, 100, 50},
       {0, 0, 200, 200},
       true,
       {0, 0, 100, 90, 0, 5, 100, 45}},
      {"below",
       {0, 0, 100, 100, 0, 0, 100, 50},
       {0, 0, 200, 60},
       true,
       {0, 0, 100, 60, 0, 0, 100, 30}},
      {"left", {-7, 0, 14, 10, 0, 0, 3, 10}, {0, 0, 50, 50}, true, {0, 0, 7, 10, 1, 0, 2, 10}},
      {"right", {0, 0, 14, 10, 0, 0, 3, 10}, {0, 0, 4, 50}, true, {0, 0, 4, 10, 0, 0, 1, 10}},
      // The clip box's left and top edges play no part.
      {"clip origin",
       {0, 0, 10, 10, 0, 0, 10, 10},
       {5, 5, 10, 10},
       true,
       {0, 0, 10, 10, 0, 0, 10, 10}},
      // 100000 source pixels x 65536 pass 32 bits.
      {"wide source",
       {-1000, 0, 50000, 10, 0, 0, 100000, 10},
       {0, 0, 60000, 10},
       true,
       {0, 0, 49000, 10, 2000, 0, 98000, 10}},
      // A collapsed control would divide by zero.
      {"zero width", {0, 0, 0, 10, 0, 0, 10, 10}, {0, 0, 50, 50}, false, {}},
      {"zero height", {0, 0, 10, 0, 0, 0, 10, 10}, {0, 0, 50, 50}, false, {}},
      {"negative", {0, 0, -10, 10, 0, 0, 10, 10}, {0, 0, 50, 50}, false, {}},
      {"empty source", {0, 0, 10, 10, 0, 0, 0, 10}, {0, 0, 50, 50}, false, {}},
      // Wholly above or left of the device: nothing, never a mirrored draw.
      {"far above", {0, -200, 100, 100, 0, 0, 10, 10}, {0, 0, 50, 50}, false, {}},
      {"far left", {-200, 0, 100, 100, 0, 0, 10, 10}, {0, 0, 50, 50}, false, {}},
      {"beyond bottom", {0, 80, 10, 10, 0, 0, 10, 10}, {0, 0, 50, 50}, false, {}},
  };
  for (const ClipCase& c : cases) {
    StretchRects r = c.in;
    EXPECT_EQ(ClipStretch(r, c.clip), c.drawn) << c.name;
    if (c.drawn) {
      EXPECT_EQ(r, c.out) << c.name;
    }
  }
}

TEST(StretchClipping, NothingIsDrawnIntoACollapsedTarget) {
  UiTestApplication();
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(4, 4, 4));
  FillDistinct(bitmap);
  QImage canvas = Canvas(4, 4);
  {
    QPainter painter(&canvas);
    StretchDrawClipped(bitmap, painter, 0, 0, 0, 4, 0, 0, 4, 4);
    StretchDrawClipped(bitmap, painter, 0, 0, 4, 0, 0, 0, 4, 4);
  }
  EXPECT_EQ(canvas, Canvas(4, 4));
}

TEST(ScaleAndDraw, ScalesIntoTheDestinationWithinTheClipAndShowsIt) {
  UiTestApplication();
  Bitmap source, destination;
  ASSERT_TRUE(source.Create(4, 4, 1));
  ASSERT_TRUE(destination.Create(8, 8, 1));
  FillDistinct(source);
  FillDistinct(destination);
  destination.Clear();
  QImage canvas = Canvas(8, 8);
  {
    QPainter painter(&canvas);
    painter.setClipRect(0, 0, 4, 8);
    ScaleAndDraw(source, destination, painter, 0, 0, 8, 8, 4, 4);
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inClip = x < 4;
      // Outside the clip the destination stays black and the canvas as it was.
      ASSERT_EQ(*destination.GetPixelAddress(x, y),
                inClip ? *source.GetPixelAddress(x / 2, y / 2) : 0)
          << x << "," << y;
      ASSERT_EQ(canvas.pixel(x, y), inClip ? ColourAt(source, x / 2, y / 2) : qRgb(1, 2, 3))
          << x << "," << y;
    }
  }
}

TEST(CopyToClipboard, TheClipboardKeepsAColourCopy) {
  UiTestApplication();
  auto bitmap = std::make_unique<Bitmap>();
  ASSERT_TRUE(bitmap->Create(5, 3, 1));
  FillDistinct(*bitmap);
  std::vector<QRgb> expected;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) expected.push_back(ColourAt(*bitmap, x, y));
  }
  ASSERT_TRUE(CopyToClipboard(*bitmap));
  bitmap.reset();  // the copy must not lean on the bitmap's memory
  const QImage pasted = QGuiApplication::clipboard()->image();
  ASSERT_EQ(pasted.size(), QSize(5, 3));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pasted.pixel(x, y), expected[size_t(y * 5 + x)]);
  }
  Bitmap invalid;
  EXPECT_FALSE(CopyToClipboard(invalid));
}

TEST(BitmapPainter, PaintsIntoTrueColourBitmapsOnly) {
  UiTestApplication();
  Bitmap colour, indexed;
  ASSERT_TRUE(colour.Create(4, 3, 4));
  ASSERT_TRUE(indexed.Create(4, 3, 1));
  {
    BitmapPainter painter(colour);
    ASSERT_TRUE(painter.IsActive());
    painter.Painter().fillRect(1, 1, 2, 1, QColor(10, 20, 30));
  }
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool filled = y == 1 && (x == 1 || x == 2);
      EXPECT_EQ(ColourAt(colour, x, y), filled ? qRgb(10, 20, 30) : qRgb(0, 0, 0));
    }
  }
  EXPECT_FALSE(BitmapPainter(indexed).IsActive());
  Bitmap invalid;
  EXPECT_FALSE(BitmapPainter(invalid).IsActive());
}

TEST(BitmapCreateFailure, IsReportedOnTheUserInterfaceThreadOnly) {
  UiTestApplication();
  InstallBitmapCreateFailureReport();
  ScriptedUserMessages messages;
  Bitmap tooLarge;
  // Rows of 8 GiB times 2^31 rows: no memory can hold it.
  EXPECT_FALSE(tooLarge.Create(INT_MAX, INT_MAX, 4));
  std::thread([] {
    Bitmap alsoTooLarge;
    EXPECT_FALSE(alsoTooLarge.Create(INT_MAX, INT_MAX, 4));
  }).join();
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"CreateDIBSection failed.\nError code is 12."});
  SetBitmapCreateFailureReporter(nullptr);
}

}  // namespace
}  // namespace framework::ui

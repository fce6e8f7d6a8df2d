#include "framework/ui/MeterDisplay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <climits>

#include "framework/Bitmap.h"

namespace framework::ui {
namespace {

// Records the rectangles the meter widget is asked to paint.
class PaintRecorder : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
    return false;
  }
  std::vector<QRect> rects;
};

// A meter whose inside is 200 x 10 pixels, shown, with its paints recorded.
struct ShownMeter {
  ShownMeter(int outerWidth = 202, int outerHeight = 12) {
    widget.resize(outerWidth, outerHeight);
    meter.Attach(&widget);
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
    widget.installEventFilter(&recorder);
  }
  MeterDisplayWidget widget;
  MeterDisplay meter;
  PaintRecorder recorder;
};

TEST(MeterDisplay, RoundsTwiceAndRepaintsOnlyTheStripThatChanged) {
  ShownMeter shown;
  MeterDisplay& meter = shown.meter;
  ASSERT_EQ(meter.width, 200);
  ASSERT_EQ(meter.height, 10);
  meter.range = 1000;
  const struct {
    int value, step, drawnX;
    QRect repainted;  // empty: nothing painted
  } cases[] = {
      {0, 0, 0, {}},
      {2, 0, 0, {}},
      {3, 1, 1, {1, 1, 1, 10}},  // (3 x 200 + 500) / 1000 = 1
      {4, 1, 1, {}},             // same step: nothing
      {500, 100, 100, {2, 1, 99, 10}},
      {250, 50, 50, {51, 1, 50, 10}},  // shrinking: only the strip given back
      {1000, 200, 200, {51, 1, 150, 10}},
      {5000, 200, 200, {}},  // beyond the range: a full bar, nothing more
      {-7, 0, 0, {1, 1, 200, 10}},
  };
  for (const auto& c : cases) {
    shown.recorder.rects.clear();
    meter.SetPosition(c.value);
    EXPECT_EQ(meter.value, c.value);
    EXPECT_EQ(meter.step, c.step) << c.value;
    EXPECT_EQ(meter.drawnX, c.drawnX) << c.value;
    if (c.repainted.isEmpty())
      EXPECT_TRUE(shown.recorder.rects.empty()) << c.value;
    else
      EXPECT_EQ(shown.recorder.rects, std::vector<QRect>{c.repainted}) << c.value;
  }
}

TEST(MeterDisplay, NeverDividesByZeroOrOverflows) {
  {
    ShownMeter narrow(2, 12);  // no inside at all
    EXPECT_EQ(narrow.meter.range, 0);
    narrow.meter.SetPosition(5);
    EXPECT_EQ(narrow.meter.step, 0);
    EXPECT_TRUE(narrow.recorder.rects.empty());
  }
  ShownMeter shown;
  shown.meter.range = 0;
  shown.meter.SetPosition(100);
  EXPECT_EQ(shown.meter.step, 0);
  shown.meter.range = -5;
  shown.meter.SetPosition(100);
  EXPECT_EQ(shown.meter.step, 0);

  // value x steps passes 2^31 long before these.
  shown.meter.range = 2000000000;
  shown.meter.SetPosition(1500000000);
  EXPECT_EQ(shown.meter.step, 150);
  EXPECT_EQ(shown.meter.drawnX, 150);
  shown.meter.SetPosition(INT_MAX);
  EXPECT_EQ(shown.meter.step, 200);

  MeterDisplay unattached;
  unattached.range = unattached.steps = 10;
  unattached.SetPosition(5);
  EXPECT_EQ(unattached.step, 0);
}

TEST(MeterDisplay, ResizingTakesTheNewWidthAsRangeAndSteps) {
  ShownMeter shown;
  shown.meter.range = 1000;
  shown.widget.resize(102, 12);
  EXPECT_EQ(shown.meter.width, 100);
  EXPECT_EQ(shown.meter.range, 100);
  EXPECT_EQ(shown.meter.steps, 100);
}

TEST(MeterDisplay, PaintsTheFrameAndBothParts) {
  MeterDisplayWidget widget;
  widget.resize(22, 7);
  MeterDisplay meter;
  meter.Attach(&widget);
  meter.filledBrush = QBrush(Qt::red);
  meter.emptyBrush = QBrush(Qt::green);
  meter.drawnX = 5;
  QImage image(22, 7, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  widget.render(&image);
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 22; ++x) {
      QRgb expected;
      if (x == 0 || (y == 0 && x < 21))
        expected = black;
      else if (x == 21 || y == 6)
        expected = white;
      else
        expected = x <= 5 ? qRgb(255, 0, 0) : qRgb(0, 255, 0);
      ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
    }
  }

  // Without a record the control is black.
  MeterDisplayWidget bare;
  bare.resize(4, 4);
  QImage blank(4, 4, QImage::Format_RGB32);
  blank.fill(Qt::magenta);
  bare.render(&blank);
  EXPECT_EQ(blank.pixel(2, 2), black);
}

TEST(MeterDisplay, PicturesAreDrawnFromTheirColumns) {
  // Column x of each picture has blue x, so the drawn colour tells which
  // column of the picture landed where.
  // The filled picture is narrower than the bar: its brush shows beyond it.
  Bitmap filled, empty;
  ASSERT_TRUE(filled.Create(5, 5, 3));
  ASSERT_TRUE(empty.Create(30, 5, 3));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 30; ++x) {
      if (x < 5) filled.SetPixelRGB(x, y, uint8_t(x), 0, 200);
      empty.SetPixelRGB(x, y, uint8_t(x), 100, 0);
    }
  MeterDisplayWidget widget;
  widget.resize(22, 7);
  MeterDisplay meter;
  meter.Attach(&widget);
  meter.filledBrush = QBrush(Qt::red);
  meter.filledBitmap = &filled;
  meter.emptyBitmap = &empty;
  meter.drawnX = 8;
  QImage image(22, 7, QImage::Format_RGB32);
  widget.render(&image);
  EXPECT_EQ(image.pixel(1, 3), qRgb(200, 0, 0));  // filled column 0
  EXPECT_EQ(image.pixel(5, 3), qRgb(200, 0, 4));  // filled column 4, its last
  EXPECT_EQ(image.pixel(6, 3), qRgb(255, 0, 0));  // past the picture: the brush
  EXPECT_EQ(image.pixel(9, 3), qRgb(0, 100, 8));  // empty column 8
  EXPECT_EQ(image.pixel(20, 3), qRgb(0, 100, 19));
}

}  // namespace
}  // namespace framework::ui

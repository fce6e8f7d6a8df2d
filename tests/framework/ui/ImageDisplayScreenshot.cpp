// Shows an image display on a real X server and reads back what the server
// shows: the classic set rendered into an 8-bit bitmap, stretched three
// times. Writes the screenshot to the path given and exits 0 when every
// pixel on the screen is the one the stretch must put there.
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "framework/Bitmap.h"
#include "framework/ui/Application.h"
#include "framework/ui/ImageDisplay.h"

using framework::AbstractBitmap;
using framework::Bitmap;
using framework::ColourTableEntry;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s screenshot.png\n", argv[0]);
    return 2;
  }
  framework::ui::Application app(argc, argv);
  constexpr int kWidth = 120, kHeight = 90, kScale = 3;
  Bitmap bitmap;
  if (!bitmap.Create(kWidth, kHeight, 1)) return 1;
  ColourTableEntry table[256] = {};
  for (int i = 11; i <= 61; ++i) {
    table[i] = {uint8_t(255 - i * 4), uint8_t(i * 5), uint8_t(i * 3 % 256), 0};
  }
  bitmap.SetColourTable(table, 256);
  bitmap.TestRender(-2.1, 0.9, 1.125, -1.125);

  framework::ui::ImageDisplay display;
  // No window manager runs: the window lands where it is put.
  display.setWindowFlag(Qt::FramelessWindowHint);
  display.setGeometry(10, 10, kWidth * kScale, kHeight * kScale);
  display.SetBitmap(&bitmap);
  display.show();
  if (!QTest::qWaitForWindowExposed(&display)) return 1;
  QTest::qWait(200);

  const QRect where(display.mapToGlobal(QPoint(0, 0)), display.size());
  const QImage screen = display.screen()->grabWindow(0).toImage();
  screen.copy(where.adjusted(-10, -10, 10, 10)).save(argv[1]);
  int wrong = 0;
  for (int y = 0; y < where.height(); ++y) {
    for (int x = 0; x < where.width(); ++x) {
      uint8_t bgr[4];
      bitmap.GetPixelRGB(bgr, x / kScale, y / kScale);
      const QRgb seen = screen.pixel(where.x() + x, where.y() + y) & 0xffffff;
      if (seen != (qRgb(bgr[2], bgr[1], bgr[0]) & 0xffffff) && ++wrong <= 5) {
        std::fprintf(stderr, "pixel (%d, %d) is %06x\n", x, y, unsigned(seen));
      }
    }
  }
  std::printf("%d of %d pixels differ; screenshot in %s\n", wrong, where.width() * where.height(),
              argv[1]);
  return wrong == 0 ? 0 : 1;
}

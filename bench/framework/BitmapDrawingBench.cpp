// Painting a display bitmap onto a window-sized picture, as the view and the
// image display do for every frame of a preview: through the read-only view
// of the bitmap's own pixels, against the usual way of making an owned image
// of the pixels first and drawing that. Runs on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/bench/framework_bitmap_drawing_bench
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstring>

#include "framework/Bitmap.h"
#include "framework/ui/BitmapDrawing.h"
#include "support/PeerComparison.h"

namespace {

using framework::Bitmap;

constexpr int kWidth = 1024, kHeight = 768;

void Fill(Bitmap& bitmap, int bytesPerPixel) {
  bitmap.Create(kWidth, kHeight, bytesPerPixel);
  bitmap.SetPaletteMode(bytesPerPixel == 1);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = bitmap.GetRow(y);
    for (int x = 0; x < kWidth * bytesPerPixel; ++x) row[x] = uint8_t(x * 7 + y);
  }
}

// Ours: Draw or StretchDrawClipped straight from the bitmap's memory.
void Ours(benchmark::State& state, int bytesPerPixel, int scale) {
  Bitmap bitmap;
  Fill(bitmap, bytesPerPixel);
  QImage window(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&window);
    if (scale == 1) {
      framework::ui::Draw(bitmap, painter);
    } else {
      // The middle of the picture magnified, most of the stretch off the window.
      framework::ui::StretchDrawClipped(bitmap, painter, -kWidth * (scale - 1) / 2,
                                        -kHeight * (scale - 1) / 2, kWidth * scale, kHeight * scale,
                                        0, 0, kWidth, kHeight);
    }
    benchmark::DoNotOptimize(window.constBits());
  }
}

// The peer: an owned image of the pixels (with the colour table for 8-bit),
// then the same drawImage, the stretch left to Qt's own clipping.
void Peer(benchmark::State& state, int bytesPerPixel, int scale) {
  Bitmap bitmap;
  Fill(bitmap, bytesPerPixel);
  QImage window(kWidth, kHeight, QImage::Format_RGB32);
  const QImage::Format format = bytesPerPixel == 1   ? QImage::Format_Indexed8
                                : bytesPerPixel == 3 ? QImage::Format_BGR888
                                                     : QImage::Format_RGB32;
  for (auto _ : state) {
    QImage copy(kWidth, kHeight, format);
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(copy.scanLine(y), bitmap.GetRow(y), size_t(kWidth * bytesPerPixel));
    }
    if (bytesPerPixel == 1) {
      const framework::ColourTableEntry* table = bitmap.GetColourTable();
      QVector<QRgb> colours(256);
      for (int i = 0; i < 256; ++i) colours[i] = qRgb(table[i].red, table[i].green, table[i].blue);
      copy.setColorTable(colours);
    }
    QPainter painter(&window);
    painter.drawImage(QRect(-kWidth * (scale - 1) / 2, -kHeight * (scale - 1) / 2, kWidth * scale,
                            kHeight * scale),
                      copy);
    benchmark::DoNotOptimize(window.constBits());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  for (int bytes : {1, 4}) {
    for (int scale : {1, 4}) {
      const std::string args = "/" + std::to_string(bytes) + "byte/x" + std::to_string(scale);
      bench::Add("copy_then_draw" + args, Peer, bytes, scale)->Unit(benchmark::kMicrosecond);
      bench::Add("BitmapDrawing" + args, Ours, bytes, scale)->Unit(benchmark::kMicrosecond);
    }
  }
  bench::PeerRatioReporter reporter({{"BitmapDrawing", "copy_then_draw"}}, "vs_copy");
  return bench::RunComparison(argc, argv, reporter);
}

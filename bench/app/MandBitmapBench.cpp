// The zoom preview at 1920 x 1080: one whole animation of a zoom in by 2
// about the centre (19 frames at the default speed), each frame drawn on the
// view's screen image and presented by drawing that image onto a window-sized
// picture, the vertical blank not waited for. The "frame_time" counter is
// the wall time of one frame (frames per second are its inverse); Qt spreads some conversions over
// a thread pool, so pin the run to one core (the target is 60 at least there).
//   AnimateZoom/8bit   palette picture, the program's own stretch
//   AnimateZoom/32bit  true colour, the painter's stretch
// beside drawImage/..., the plain way: the painter stretching the source
// image over the frame's rectangle, black around it, the same present.
// vs_drawImage is our time over the peer's. Runs on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen taskset -c 5 build/bench/app_mand_bitmap_bench
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstring>

#include "app/MandBitmap.h"
#include "engine/VariousSettings.h"
#include "framework/IdentityPalette.h"
#include "framework/VerticalBlank.h"
#include "framework/ui/BitmapDrawing.h"
#include "support/PeerComparison.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kCentreX = kWidth / 2, kCentreY = kHeight / 2;
constexpr double kFactor = 2.0;

bool NoWait() {
  return true;
}

void Fill(framework::AbstractBitmap& bitmap) {
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = bitmap.GetRow(y);
    for (int x = 0; x < kWidth * bitmap.bytesPerPixel; ++x) row[x] = uint8_t(x * 7 + y * 3);
  }
}

void SetPalette() {
  for (int i = 0; i < 256; ++i) {
    framework::IdentityPalette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), 0};
  }
}

int Frames() {
  return app::ZoomFrameCount(engine::ProgramSettings().zoomSpeed, false) - 1;
}

// Seconds per frame, so that the fastest repetition's row (the "_min" row)
// carries its own frame time; frames per second are its inverse.
benchmark::Counter FrameTime() {
  return benchmark::Counter(double(Frames()), benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state, int bytesPerPixel) {
  framework::SetVerticalBlankWaiter(&NoWait);
  engine::ProgramSettings().customZoom = true;
  app::MandBitmap bitmap;
  bitmap.Create(kWidth, kHeight, bytesPerPixel);
  Fill(bitmap);
  framework::Bitmap screen;
  screen.Create(kWidth, kHeight, 4);
  framework::ui::BitmapPainter dc(screen);
  QImage window(kWidth, kHeight, QImage::Format_RGB32);
  auto present = [&] {
    QPainter painter(&window);
    framework::ui::Draw(screen, painter);
  };
  for (auto _ : state) {
    app::AnimateZoom(bitmap, &dc.Painter(), present, kCentreX, kCentreY, kCentreX, kCentreY,
                     kFactor, false, false);
    benchmark::DoNotOptimize(window.constBits());
  }
  state.counters["frame_time"] = FrameTime();
  framework::SetVerticalBlankWaiter(nullptr);
}

void Peer(benchmark::State& state, int bytesPerPixel) {
  framework::Bitmap bitmap;
  bitmap.Create(kWidth, kHeight, bytesPerPixel);
  bitmap.SetPaletteMode(bytesPerPixel == 1);
  Fill(bitmap);
  const QImage source = framework::ui::BitmapImage(bitmap);
  QImage screen(kWidth, kHeight, QImage::Format_RGB32);
  QImage window(kWidth, kHeight, QImage::Format_RGB32);
  const int n = Frames() + 1;
  for (auto _ : state) {
    for (int i = 1; i < n; ++i) {
      const app::ZoomFrame f = app::ZoomFrameAt(kWidth, kHeight, kCentreX, kCentreY, kCentreX,
                                                kCentreY, kFactor, i, n, false);
      {
        QPainter painter(&screen);
        const QRect frame(f.left, f.top, f.width, f.height);
        painter.drawImage(frame, source);
        const QRegion outside = QRegion(0, 0, kWidth, kHeight) - QRegion(frame);
        for (const QRect& r : outside) painter.fillRect(r, Qt::black);
      }
      QPainter painter(&window);
      painter.drawImage(0, 0, screen);
    }
    benchmark::DoNotOptimize(window.constBits());
  }
  state.counters["frame_time"] = FrameTime();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  SetPalette();
  for (int bytes : {1, 4}) {
    const std::string args = bytes == 1 ? "/8bit" : "/32bit";
    bench::Add("drawImage" + args, Peer, bytes)->Unit(benchmark::kMillisecond)->UseRealTime();
    bench::Add("AnimateZoom" + args, Ours, bytes)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  bench::PeerRatioReporter reporter({{"AnimateZoom", "drawImage"}}, "vs_drawImage");
  return bench::RunComparison(argc, argv, reporter);
}

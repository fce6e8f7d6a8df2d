// One paint of a 1920 x 1080 view: the display bitmap under the grid's paint
// lock, its colour table brought up to date, drawn into a window-sized
// picture ("OnDraw/8bit"), beside the plain way, a painter drawing an 8-bit
// image with its colour table ("drawImage/8bit"). vs_drawImage is our time
// over the peer's. Qt spreads some conversions over a thread pool, so pin the
// run to one core. Runs on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen taskset -c 5 build/bench/app_view_paint_bench
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "app/CZephonDoc.h"
#include "app/view/CZephonView.h"
#include "framework/IdentityPalette.h"
#include "support/PeerComparison.h"

using namespace app::view;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void Fill(framework::AbstractBitmap& bitmap) {
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = bitmap.GetRow(y);
    for (int x = 0; x < kWidth; ++x) row[x] = uint8_t(x * 7 + y * 3);
  }
}

void SetPalette() {
  for (int i = 0; i < 256; ++i) {
    framework::IdentityPalette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), 0};
  }
}

void Ours(benchmark::State& state) {
  // No pool: the document calculates nothing, the picture stays as filled.
  app::CZephonDoc doc;
  auto view = std::make_unique<app::view::CZephonView>(&doc);
  view->SetViewClientSize(kWidth, kHeight);
  Fill(view->DisplayBitmap());
  QImage window(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&window);
    view->OnDraw(painter);
    painter.end();
    benchmark::DoNotOptimize(window.constBits());
  }
  view.reset();
}

void Peer(benchmark::State& state) {
  QImage source(kWidth, kHeight, QImage::Format_Indexed8);
  QList<QRgb> colours;
  for (int i = 0; i < 256; ++i) {
    const framework::PaletteEntry& e = framework::IdentityPalette[i];
    colours.push_back(qRgb(e.red, e.green, e.blue));
  }
  source.setColorTable(colours);
  for (int y = 0; y < kHeight; ++y) {
    uchar* row = source.scanLine(y);
    for (int x = 0; x < kWidth; ++x) row[x] = uchar(x * 7 + y * 3);
  }
  QImage window(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&window);
    painter.drawImage(0, 0, source);
    painter.end();
    benchmark::DoNotOptimize(window.constBits());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetPalette();
  bench::Add("drawImage/8bit", Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
  bench::Add("OnDraw/8bit", Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
  bench::PeerRatioReporter reporter({{"OnDraw", "drawImage"}}, "vs_drawImage");
  return bench::RunComparison(argc, argv, reporter);
}

// What the palette's two hot paths cost, each beside its peer:
//   rebuild/N       the full rebuild of the 228 colours from six curves of N
//                   points while a curve drag is in progress (it runs on
//                   every mouse move), beside rebuild_plain/N, one sweep per
//                   curve over already effective, sorted points;
//   cycle_rotate/N  one cycling tick's work (shift six curves by one, rotate
//                   the entries and the display palette), beside
//                   cycle_rebuild/N, shifting and evaluating everything anew.
// vs_peer is our time over the peer's.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/Palette.h"
#include "framework/ui/DisplayPalette.h"
#include "support/PeerComparison.h"

using namespace app;

namespace {

// Six curves of n points each, spread over the positions; half the points of
// the first curve selected and dragged by 3 positions and 10 units.
void FillCurves(Palette* palette, int n) {
  for (int c = 0; c < kCurveCount; ++c) {
    CurveEdit& curve = palette->curves[c];
    curve.Clear();
    for (int i = 0; i < n; ++i) curve.SetPoint(i * kCurvePositions / n, (i * 97 + c * 31) % 256);
  }
  CurveEdit& dragged = palette->curves[0];
  for (int i = 0; i < n; i += 2) dragged.selected[i] = 1;
  dragged.dragIndex = 0;
  dragged.dx = 3;
  dragged.dy = 10;
}

// The peer's evaluation: one sweep over sorted points with the same rounding.
void SweepCurve(const int16_t* xs, const int16_t* ys, int n, uint8_t* out) {
  int i = 0;
  for (int p = 0; p < kCurvePositions; ++p) {
    while (i < n && xs[i] < p) ++i;
    const int x0 = i ? xs[i - 1] : xs[n - 1] - kCurvePositions, y0 = i ? ys[i - 1] : ys[n - 1];
    const int x1 = i < n ? xs[i] : xs[0] + kCurvePositions, y1 = i < n ? ys[i] : ys[0];
    const int e = x1 - x0, t = p - x0, d = y1 - y0, h = e / 2;
    out[p] = uint8_t(d > 0 ? y0 + (d * t + h) / e : y0 - (h - d * t) / e);
  }
}

void RebuildPlain(benchmark::State& state) {
  Palette palette;
  FillCurves(&palette, int(state.range(0)));
  int16_t xs[kCurveCount][kCurvePositions], ys[kCurveCount][kCurvePositions];
  for (int c = 0; c < kCurveCount; ++c) {
    for (int i = 0; i < palette.curves[c].count; ++i) {
      xs[c][i] = int16_t(palette.curves[c].EffectiveX(i));
      ys[c][i] = int16_t(palette.curves[c].EffectiveY(i));
    }
  }
  uint8_t channels[3][kCurvePositions];
  for (auto _ : state) {
    for (int c = 0; c < 3; ++c) SweepCurve(xs[c], ys[c], palette.curves[c].count, channels[c]);
    for (int p = 0; p < kCurvePositions; ++p) {
      PaletteEntries[kFirstCurveEntry + p] = {channels[0][p], channels[1][p], channels[2][p], 1};
    }
    benchmark::DoNotOptimize(PaletteEntries);
  }
}

void Rebuild(benchmark::State& state) {
  Palette palette;
  FillCurves(&palette, int(state.range(0)));
  for (auto _ : state) {
    palette.BuildPaletteEntries();
    benchmark::DoNotOptimize(PaletteEntries);
  }
}

void CycleRebuild(benchmark::State& state) {
  Palette palette;
  FillCurves(&palette, int(state.range(0)));
  palette.curves[0].dragIndex = -1;
  for (auto _ : state) {
    for (CurveEdit& curve : palette.curves) curve.Shift(1, false);
    palette.BuildPaletteEntries();
    benchmark::DoNotOptimize(PaletteEntries);
  }
}

void CycleRotate(benchmark::State& state) {
  framework::ui::LogicalPalette shared(256);
  framework::ui::SharedPalette = &shared;
  Palette palette;
  FillCurves(&palette, int(state.range(0)));
  palette.curves[0].dragIndex = -1;
  for (auto _ : state) {
    for (CurveEdit& curve : palette.curves) curve.Shift(1, false);
    palette.UpdatePalette(1);
    benchmark::DoNotOptimize(shared);
  }
  framework::ui::SharedPalette = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : {15, 228}) {
    bench::Add("rebuild_plain", RebuildPlain)->Arg(n);
    bench::Add("rebuild", Rebuild)->Arg(n);
    bench::Add("cycle_rebuild", CycleRebuild)->Arg(n);
    bench::Add("cycle_rotate", CycleRotate)->Arg(n);
  }
  bench::PeerRatioReporter reporter(
      {{"rebuild", "rebuild_plain"}, {"cycle_rotate", "cycle_rebuild"}}, "vs_peer");
  return bench::RunComparison(argc, argv, reporter);
}

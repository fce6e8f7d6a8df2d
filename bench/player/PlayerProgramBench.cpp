// The player program at work on a 100-keyframe zoom of 640 x 480 keyframes,
// shown at double size (1280 x 960) in software. Run on an X server and one
// core, by hand:
//   xvfb-run -a -s "-screen 0 1920x1200x24" taskset -c 5 build/bench/player_program_bench
// (bench/player/results/player-program-1-core.txt holds a run).
//
//   PlayLoop/...      the play loop itself: each iteration plays 120 passes from
//                     zoom 20 on; "fps" is passes a second by the loop's own
//                     clock, "late" the share of passes longer than the display's
//                     period (1/60 s; with vertical sync, longer than one and a
//                     half periods: a refresh missed). With vertical sync off the
//                     loop draws as fast as it can.
//   Render/...        its peer: the same frames drawn by the renderer alone
//                     (what the loop would reach on a screen that costs nothing)
//   Show/...          and the other half: a finished frame handed to the display
//                     window and painted to the screen, 120 times
//   FirstFrame/...    from making the main window to the first keyframe shown
//                     and to the first frame played ("first_ms", "played_ms"),
//                     with the memory the movie holds ("held_MB"), the growth
//                     of the process ("rss_MB") and the movie's size on disk
//                     ("file_MB"); beside
//   ReadFile/...      its peer: reading the movie's bytes from the file
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "BenchMovies.h"
#include "framework/VerticalBlank.h"
#include "framework/ui/ScreenRefresh.h"
#include "framework/ui/VarlowDialog.h"
#include "player/PlayerSettings.h"
#include "player/ui/CReelviewDlg.h"
#include "player/ui/PlayerResources.h"
#include "support/PeerComparison.h"

namespace {

using player::ui::CReelviewDlg;

constexpr int kKeyframes = 100;
constexpr int kPasses = 120;
constexpr double kPeriod = 1.0 / 60;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The process's resident memory in bytes.
double ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The movie file, written once: 8-bit run-length keyframes as the explorer
// writes them, or deflated 24-bit ones.
const std::string& MoviePath(int bytes) {
  static QTemporaryDir folder;
  static std::string paths[2];
  std::string& path = paths[bytes == 1 ? 0 : 1];
  if (path.empty()) {
    path = folder.filePath(bytes == 1 ? "eight.kvz" : "full.kvz").toStdString();
    std::ofstream(path, std::ios::binary) << bench::Movie(bench::ZoomKeyframes(kKeyframes, bytes));
  }
  return path;
}

// The software picture, noting when it first shows something: the loader
// shows each keyframe as it arrives.
class TimedPicture : public player::ui::SoftwarePicture {
 public:
  TimedPicture(double* shownAt, QWidget* parent) : SoftwarePicture(parent), shownAt_(shownAt) {}
  void ShowBitmap(framework::AbstractBitmap* bitmap, bool loading, int cycleOffset) override {
    SoftwarePicture::ShowBitmap(bitmap, loading, cycleOffset);
    if (bitmap && *shownAt_ == 0) *shownAt_ = Now();
  }

 private:
  double* shownAt_;
};

// The main window with the movie loaded and its first play stopped at once.
struct OpenPlayer {
  explicit OpenPlayer(int bytes, bool vSync) {
    dialog.clock = [this] {
      const double t = Now();
      if (stopAfter >= 0 && passes.size() > size_t(stopAfter)) {
        dialog.Model().PlayDirection = player::Direction::kStopped;
      }
      passes.push_back(t);
      return t;
    };
    stopAfter = 0;
    dialog.Start("");
    dialog.OpenMovie(MoviePath(bytes));
    QCoreApplication::processEvents();
    if (dialog.Settings().vSync != vSync) dialog.Execute(player::ui::kVerticalSync);
  }
  // Plays kPasses passes from zoom 20; the durations of the passes.
  std::vector<double> Play() {
    dialog.Model().ZoomToPosition(20);
    passes.clear();
    stopAfter = kPasses;
    dialog.Execute(player::ui::kPlayForwardButton);
    std::vector<double> durations;
    for (size_t i = 2; i < passes.size(); ++i) durations.push_back(passes[i] - passes[i - 1]);
    return durations;
  }

  CReelviewDlg dialog;
  std::vector<double> passes;
  int stopAfter = -1;
};

void PlayLoop(benchmark::State& state, int bytes, bool vSync) {
  OpenPlayer player(bytes, vSync);
  double late = 0, count = 0;
  for (auto _ : state) {
    const std::vector<double> durations = player.Play();
    double total = 0;
    for (const double dt : durations) {
      total += dt;
      late += dt > (vSync ? 1.5 : 1.0) * kPeriod;
    }
    count += double(durations.size());
    state.SetIterationTime(total);
  }
  state.counters["fps"] = benchmark::Counter(count, benchmark::Counter::kIsRate);
  state.counters["late"] = count > 0 ? late / count : 0;
}

void Render(benchmark::State& state, int bytes) {
  const player::KeyframeStore keyframes = bench::ZoomKeyframes(kKeyframes, bytes);
  const std::vector<player::FrameAnchor> anchors = bench::CentredAnchors(kKeyframes);
  player::TweenRenderer renderer{player::RenderSettings{}};
  renderer.outputWidth = 2 * bench::kKeyframeWidth;
  renderer.outputHeight = 2 * bench::kKeyframeHeight;
  double count = 0;
  for (auto _ : state) {
    const double start = Now();
    for (int i = 0; i < kPasses; ++i) {
      renderer.DrawFrame(keyframes, anchors, 20 + i * 0.02, kKeyframes, 0);
    }
    count += kPasses;
    state.SetIterationTime(Now() - start);
  }
  state.counters["fps"] = benchmark::Counter(count, benchmark::Counter::kIsRate);
}

void Show(benchmark::State& state, int bytes) {
  OpenPlayer player(bytes, false);
  player::ui::Player& display = player.dialog.PlayerWindow();
  framework::Bitmap frame;
  frame.Create(2 * bench::kKeyframeWidth, 2 * bench::kKeyframeHeight, 4);
  double count = 0;
  for (auto _ : state) {
    const double start = Now();
    for (int i = 0; i < kPasses; ++i) {
      frame.GetRow(0)[0] = uint8_t(i);
      display.Picture()->ShowBitmap(&frame, false, 0);
      QCoreApplication::processEvents();
    }
    count += kPasses;
    state.SetIterationTime(Now() - start);
  }
  state.counters["fps"] = benchmark::Counter(count, benchmark::Counter::kIsRate);
}

void FirstFrame(benchmark::State& state, int bytes) {
  const std::string& path = MoviePath(bytes);
  double first = 0, played = 0, held = 0, grown = 0;
  for (auto _ : state) {
    const double before = ResidentBytes();
    const double start = Now();
    double firstShown = 0, firstPlayed = 0;
    {
      CReelviewDlg dialog;
      dialog.clock = [&] {
        // The first pass of play comes after the first frame played.
        if (firstPlayed == 0) firstPlayed = Now();
        dialog.Model().PlayDirection = player::Direction::kStopped;
        return Now();
      };
      dialog.PlayerWindow().pictureFactory = [&](QWidget* parent) {
        return std::make_unique<TimedPicture>(&firstShown, parent);
      };
      dialog.Start("");
      dialog.OpenMovie(path);
      while (firstPlayed == 0) QCoreApplication::processEvents();
      held = double(dialog.Movie().HeldBytes());
      grown = ResidentBytes() - before;
    }
    first += firstShown - start;
    played += firstPlayed - start;
    state.SetIterationTime(firstPlayed - start);
  }
  const double n = double(state.iterations());
  state.counters["first_ms"] = 1000 * first / n;
  state.counters["played_ms"] = 1000 * played / n;
  state.counters["held_MB"] = held / 1e6;
  state.counters["rss_MB"] = grown / 1e6;
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  state.counters["file_MB"] = double(file.tellg()) / 1e6;
}

void ReadFile(benchmark::State& state, int bytes) {
  const std::string& path = MoviePath(bytes);
  for (auto _ : state) {
    const double start = Now();
    std::ifstream file(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), {});
    benchmark::DoNotOptimize(content.data());
    state.SetIterationTime(Now() - start);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The screen the player would show on; without one, nothing is painted.
  if (!qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  framework::SetRefreshRateQuery(&framework::ui::GetDisplayRefreshRate);
  framework::ui::SetDialogPlaceProgram(player::kPlayerProgramKey);
  for (const auto& [name, bytes] : {std::pair{"8bit", 1}, std::pair{"24bit", 3}}) {
    const std::string suffix = std::string("/") + name;
    bench::Add("PlayLoop" + suffix, PlayLoop, bytes, false)->UseManualTime();
    bench::Add("PlayLoopVSync" + suffix, PlayLoop, bytes, true)->UseManualTime();
    bench::Add("Render" + suffix, Render, bytes)->UseManualTime();
    bench::Add("Show" + suffix, Show, bytes)->UseManualTime();
    bench::Add("FirstFrame" + suffix, FirstFrame, bytes)->UseManualTime()->Iterations(1);
    bench::Add("ReadFile" + suffix, ReadFile, bytes)->UseManualTime();
  }
  bench::PeerRatioReporter reporter(
      {{"PlayLoop", "Render"}, {"Show", "Render"}, {"FirstFrame", "ReadFile"}}, "vs_peer");
  return bench::RunComparison(argc, argv, reporter);
}

// "Iteration Movie Creator": previews on a finished picture how it looks as
// its iteration limit grows or shrinks (the view recolours for each frame's
// limit), lets the user space the frames with the speed and acceleration
// sliders and play forward, backward or back and forth, and renders the
// frames into an AVI file while a meter shows the progress. The view runs
// it modally; it keeps its AVI writer for the program's run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tools/IterMovieFrames.h"
#include "engine/ColourMapParams.h"
#include "framework/ui/VarlowDialog.h"
#include "framework/video/AviWriter.h"

class QSlider;

namespace engine {
class IterDataHolder;
}

namespace app {
class ExploredView;
}  // namespace app

namespace app::tools {

class IterMovie : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 164;
  static constexpr int kFrameSlider = 1187;
  static constexpr int kSpeedSlider = 1087;
  static constexpr int kAccelerationSlider = 1088;
  static constexpr int kSpeedText = 1160;
  static constexpr int kAccelerationText = 1161;
  static constexpr int kFrameNumber = 1064;
  static constexpr int kFrameCount = 1180;
  static constexpr int kIterationCount = 1057;
  static constexpr int kReset = 1096;
  static constexpr int kPause = 1162;
  static constexpr int kPingPong = 1117;
  static constexpr int kSetup = 1146;
  static constexpr int kRender = 1163;
  static constexpr int kTimerMs = 30;

  IterMovie();
  ~IterMovie() override;

  const char* GetPositionName() const override { return "IterationMovieDialog"; }
  bool AppendOwnerTitle() const override { return true; }

  // What the next run works on.
  void Bind(ExploredView* view, engine::IterDataHolder* grids, const std::string& documentPath);
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id) override;

  // One tick of the 30 ms timer: the next frame of the preview, or of the
  // render while one runs.
  void Tick();
  void Render();

  // The path of the movie written last in this run; empty until one is.
  static const std::string& LastMoviePath();
  // Plays a written movie; the desktop's player unless a test routes it.
  std::function<void(const std::string&)> playMovie;

  const std::vector<int>& Frames() const { return frames_; }
  int Current() const { return current_; }
  bool IsPaused() const { return paused_; }
  bool IsRendering() const { return rendering_; }
  framework::video::AviWriter writer;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {260, 150}; }

 private:
  void BuildFrameList();
  void ShowFrame();
  void RefreshTexts();
  void SetPaused(bool paused);
  void ChangeMapping(double speed, double acceleration, bool reset);
  int ShownLimit() const;

  ExploredView* view_ = nullptr;
  engine::IterDataHolder* grids_ = nullptr;
  std::string documentPath_;
  engine::ColourMapParams record_;
  IterHistogram histogram_;
  int highestLimit_ = 0;
  std::vector<int> frames_;
  int current_ = 0;
  bool paused_ = false;
  bool pingPong_ = true;
  bool ascending_ = false;
  bool rendering_ = false;
  // A frame of the render could not be written; the user was told.
  bool renderFailed_ = false;
  // Inside the writer: a question it asks lets the timer in meanwhile.
  bool writingFrame_ = false;
  // The user's answer, once asked, to replacing the files that stand where
  // the movie's later parts go.
  std::optional<bool> replaceParts_;
  int shownLimit_ = -1;
  framework::ui::VarlowDialog* meter_ = nullptr;
  QSlider* frameSlider_ = nullptr;
  QSlider* speedSlider_ = nullptr;
  QSlider* accelerationSlider_ = nullptr;
};

}  // namespace app::tools

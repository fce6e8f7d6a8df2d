// "Save As AVI": what a frame export asks before it runs: the output name,
// the movie type, frames per zoom and per second, an output size, a custom
// zoom script and whether to play the result. The settings come back at the
// next start ("AVISettings" and the name under "FrameExport" of the
// player's key); the size and the encoder chosen with "&Setup" last while
// the program runs.
#pragma once

#include <memory>
#include <string>

#include "framework/OutputFileName.h"
#include "framework/ui/VarlowDialog.h"
#include "framework/video/AviWriter.h"
#include "player/CustomZoomScript.h"
#include "player/ExportPlan.h"

namespace player::ui {

class SaveFrames : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 158;
  static constexpr int kMovieName = 1196;
  static constexpr int kBrowse = 1068;
  static constexpr int kMovieType = 1201;
  static constexpr int kFramesPerZoom = 1048;
  static constexpr int kFramesPerZoomSlider = 1050;
  static constexpr int kFramesPerSecond = 1049;
  static constexpr int kFramesPerSecondSlider = 1054;
  static constexpr int kOutputWidth = 1055;
  static constexpr int kOutputHeight = 1056;
  static constexpr int kCustomZoom = 1059;
  static constexpr int kPlayWhenFinished = 1060;
  static constexpr int kSetup = 1053;
  static constexpr int kMaxFramesPerZoom = 300;
  static constexpr int kMaxFramesPerSecond = 100;
  static constexpr int kMaxOutputSide = 3840;

  // Reads "AVISettings" and the remembered name.
  explicit SaveFrames(QWidget* parent = nullptr);
  // Writes "AVISettings"; the name writes itself.
  ~SaveFrames() override;

  const char* GetPositionName() const override { return "ZoomMovieSaver"; }
  int GetMaxExtraHeight() const override { return 0; }

  // Before each run of the dialog: the movie the export is of, whose name
  // the output takes in the remembered folder, and whose script is read.
  void SetMovie(const std::string& moviePath);
  // The committed output name; ".avi" is added, for good, to a name whose
  // file name has no extension.
  std::string GetOutputPath();
  // Whether the user chose path in the save dialog, which asked before
  // replacing it.
  bool PathConfirmed(const std::string& path) const { return path == confirmed_; }
  // Made when missing; keeps the encoder "&Setup" chose.
  framework::video::AviWriter* Writer();

  bool OnInitDialog() override;
  void OnOK() override;
  void OnBoundValueChanged(int controlId) override;
  void OnCommand(int id) override;

  // The committed settings.
  SaveType saveType = SaveType::kInOnly;
  int framesPerZoom = 10;
  int framesPerSecond = 15;
  bool customZoom = false;
  bool playWhenFinished = true;
  // 0 in either: the display's own size. Bound without a committed copy, so
  // they keep what was typed even when the dialog is cancelled.
  int outputWidth = 0;
  int outputHeight = 0;
  // Filled by a confirmation with "&Custom zoom" on.
  CustomZoomScript script;
  int scriptFrameCount = 0;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {246, 141}; }

 private:
  // The movie type and frames per zoom mean nothing to a custom path.
  void ShowCustomZoom();
  void ChooseCompression();

  framework::OutputFileName outputName_;
  std::string moviePath_;
  std::string confirmed_;
  std::unique_ptr<framework::video::AviWriter> writer_;
  // The working copies the controls show; committed by OK.
  struct Working {
    std::string name;
    int saveType = 0;
    int framesPerZoom = 0;
    int framesPerSecond = 0;
    bool customZoom = false;
    bool playWhenFinished = false;
  } working_;
};

}  // namespace player::ui

/*
 * Runs the export of movie frames from the main window. Run shows the save dialog, copies its
 * choices into an ExportJob and hands that to RunFrameExport, which works through
 * PlayerExportDisplay: zooms go to the main window's playback model, frames are drawn by its
 * RenderPosition, and progress and cancelling go through a meter. The display window is disabled
 * meanwhile, and playback is stopped at the end.
 */
#include "player/ui/FrameExportCommand.h"

#include <QCoreApplication>
#include <QDialog>

#include "framework/ui/ShellHelpers.h"
#include "framework/ui/SingleMeter.h"
#include "framework/ui/UserMessages.h"
#include "player/ui/CReelviewDlg.h"
#include "player/ui/GlPicture.h"
#include "player/ui/PlayerResources.h"
#include "player/ui/SaveFrames.h"

namespace player::ui {

namespace {

// The export's target: the main window's playback, the display window and
// its picture, the meter.
class PlayerExportDisplay : public ExportDisplay {
 public:
  explicit PlayerExportDisplay(CReelviewDlg* dialog)
      : dialog_(dialog), player_(dialog->PlayerWindow()) {}

  void SetCustomZoom(bool on) override { dialog_->Model().CustomZoomActive = on; }
  void DrawCurrentPosition(int width, int height) override {
    dialog_->RenderPosition(width, height);
  }
  bool BeginOffscreen() override {
    // Software drawing needs no preparation, as FrameBitmap then reads the renderer's output. With
    // OpenGL, a picture of another type makes the cast null and the result false.
    if (!player_.renderer.settings.useOpenGL) return true;
    picture_ = dynamic_cast<GlPicture*>(player_.Picture());
    return picture_ && picture_->BeginOffscreen();
  }
  void EndOffscreen() override {
    if (picture_) picture_->EndOffscreen();
    picture_ = nullptr;
  }
  framework::AbstractBitmap* FrameBitmap() override {
    // With OpenGL the frames have the display's own size, whatever the
    // export asks; the size asked still shapes the layers.
    framework::AbstractBitmap* frame =
        picture_ ? picture_->FrameBitmap() : &player_.renderer.Output();
    return frame->IsValid() ? frame : nullptr;
  }
  bool DrawZoom(double zoom, int width, int height) override {
    dialog_->Model().ZoomToPosition(zoom);
    return dialog_->RenderPosition(width, height);
  }
  void OpenMeter(const std::string& caption, const std::string& path, int total) override {
    meter_ = std::make_unique<framework::ui::SaveFramesMeter>(dialog_->GetWindow(), path);
    meter_->title = caption;
    meter_->actionText = "Saving zoom movie frames:";
    meter_->label = "Frame";
    // The meter gets the address of index_, so UpdateMeter stores the new number before it asks
    // for a redraw.
    meter_->index = &index_;
    meter_->total = total;
    meter_->modeless = true;
    meter_->Create();
  }
  void UpdateMeter(int index) override {
    index_ = index;
    if (meter_ && meter_->IsOpen()) meter_->UpdateProgress();
  }
  void CloseMeter() override { meter_.reset(); }
  Events HandleEvents() override {
    // The window is tested after the pump because the events just handled may have closed it.
    // Quitting takes precedence over a closed meter, which merely stops the export.
    if (framework::ui::PumpMessages() || !dialog_->GetWindow()) return Events::kQuitting;
    return meter_ && meter_->IsOpen() ? Events::kGoOn : Events::kStopped;
  }
  // Any answer but an explicit yes counts as no.
  bool AskYesNo(const std::string& question) override {
    return framework::ui::AskYesNo(question, dialog_->GetWindow(),
                                   framework::ui::MessageAnswer::kNo) ==
           framework::ui::MessageAnswer::kYes;
  }
  void ShowMessage(const std::string& text) override {
    framework::ui::ShowMessage(text, framework::ui::MessageIcon::kWarning, dialog_->GetWindow());
  }

 private:
  CReelviewDlg* dialog_;
  Player& player_;
  GlPicture* picture_ = nullptr;  // while OpenGL draws into the frame bitmap
  std::unique_ptr<framework::ui::SaveFramesMeter> meter_;
  int index_ = 0;
};

void EnableDisplay(Player& player, bool enable) {
  if (QDialog* window = player.GetWindow()) window->setEnabled(enable);
}

}  // namespace

FrameExportCommand::FrameExportCommand(CReelviewDlg* dialog) : dialog_(dialog) {}

FrameExportCommand::~FrameExportCommand() = default;

void FrameExportCommand::Run() {
  Player& player = dialog_->PlayerWindow();
  if (player.HasWindow() && player.FullScreen()) return;
  if (!saveFrames_) saveFrames_ = std::make_unique<SaveFrames>(dialog_->GetWindow());
  saveFrames_->SetParentWindow(dialog_->GetWindow());
  saveFrames_->SetMovie(dialog_->MoviePath());
  // Cleared before the dialog opens, so that a cancelled run cannot play the previous run's result
  // below.
  last_ = {};

  EnableDisplay(player, false);
  if (saveFrames_->DoModal() == framework::ui::IDOK &&
      (player.HasWindow() || player.EnsureWindow())) {
    // EnsureWindow may only now have made the window, which the first call could not disable.
    EnableDisplay(player, false);
    ExportJob job;
    job.path = saveFrames_->GetOutputPath();
    job.type = saveFrames_->saveType;
    job.framesPerZoom = saveFrames_->framesPerZoom;
    job.framesPerSecond = saveFrames_->framesPerSecond;
    job.width = saveFrames_->outputWidth;
    job.height = saveFrames_->outputHeight;
    job.loadedCount = dialog_->Movie().loadedCount;
    if (saveFrames_->customZoom) {
      // Points into the dialog object, which saveFrames_ keeps alive throughout the export.
      job.custom = &saveFrames_->script;
      job.customFrameCount = saveFrames_->scriptFrameCount;
    }
    job.pathConfirmed = saveFrames_->PathConfirmed(job.path);
    PlayerExportDisplay display(dialog_);
    last_ = RunFrameExport(job, display, saveFrames_->Writer());
  }

  // Playback stops; the display shows the position reached at its own size.
  dialog_->Model().PlayDirection = Direction::kStopped;
  dialog_->Execute(kStopButton);
  dialog_->RenderPosition(0, 0);
  EnableDisplay(player, true);
  if (last_.produced && saveFrames_->playWhenFinished) {
    framework::ui::OpenWithShell(dialog_->GetWindow(), last_.playPath.c_str());
  }
}

}  // namespace player::ui

// The progress meters of long jobs that run on the user-interface thread:
// the explorer's posters and movies, the player's frame export.
//
// SingleMeter names the file being written and shows a progress bar, a
// progress text, the elapsed time and "&Stop". While it is open its parent
// is disabled and the meter is application-modal, so that the events a job
// pumps reach only the meter: the user can watch or stop, nothing else.
// SaveFramesMeter counts steps ("Line 3 of 750", "Frame 12 of 81").
//
// Use by a job: build the meter with the main window as parent and the
// output path, set the label, the step pointer and the total, set modeless
// and Create(); in the work loop call UpdateProgress (every 0.1 s is
// plenty) and pump events; stop when IsOpen() turns false (the user pressed
// "&Stop"). Destroying the meter enables the parent again.
#pragma once

#include <QPointer>
#include <string>

#include "framework/Stopwatch.h"
#include "framework/ui/MeterDisplay.h"
#include "framework/ui/VarlowDialog.h"

namespace framework::ui {

class SingleMeter : public VarlowDialog {
 public:
  static constexpr int kTemplateId = 159;
  static constexpr int kFileText = 1139;
  static constexpr int kActionText = 1044;
  static constexpr int kProgressText = 1064;
  static constexpr int kMeter = 1108;
  static constexpr int kElapsedTime = 1063;

  SingleMeter(QWidget* parent, std::string fileText);
  // Enables the parent and destroys a window still open.
  ~SingleMeter() override;

  // The caption; "Rendering Poster" unless the caller sets another.
  std::string title = "Rendering Poster";
  std::string fileText;
  std::string actionText;

  const char* GetPositionName() const override { return "SingleMeter"; }
  int GetMaxExtraHeight() const override { return 0; }

  bool OnInitDialog() override;
  // "&Stop", Escape and the close button.
  void OnCancel() override;
  void OnDestroy() override;
  virtual void UpdateProgress() {}

  // False once the window is gone: the user stopped the job.
  bool IsOpen() const { return GetWindow() != nullptr; }
  double ElapsedSeconds() { return stopwatch_.GetElapsed(); }

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {232, 84}; }
  // The elapsed-time text, set only when it changed.
  void UpdateElapsedTime();

  MeterDisplay meter_;

 private:
  void EnableParent();

  framework::Stopwatch stopwatch_;
  // The window the meter disabled; enabled again however the meter ends.
  QPointer<QWidget> disabledParent_;
  QPointer<QWidget> parentFocus_;  // its focus widget when it was disabled
};

class SaveFramesMeter : public SingleMeter {
 public:
  using SingleMeter::SingleMeter;

  // "%s %d of %d" with the label, *index + 1 and the total; the elapsed
  // time; the bar at (*index + 1) / total of its width.
  void UpdateProgress() override;

  // The caller's present step, counted from 0; not owned.
  const int* index = nullptr;
  int total = 0;
  std::string label;
};

}  // namespace framework::ui

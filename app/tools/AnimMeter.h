// "Rendering": the meter a view shows modally while a zoom movie renders. Two
// bars (the whole movie and the frame being calculated), the frame counter,
// the elapsed time on the movie's render clock, "&Stop" (which asks first),
// "&Paused", and "&View Status", which opens and closes the status window and
// follows it when it is closed otherwise. Refreshed every 150 ms and after
// every completed frame.
// Minimising it hides the main window until it is restored.
#pragma once

#include <QPointer>

#include "app/ViewNotices.h"
#include "framework/ui/MeterDisplay.h"
#include "framework/ui/VarlowDialog.h"

namespace engine {
class IterDataHolder;
}

namespace app {
class ExploredView;
}  // namespace app

namespace app::tools {

class DoneAction;

class AnimMeter : public framework::ui::VarlowDialog, public NoticeListener {
 public:
  static constexpr int kTemplateId = 146;
  static constexpr int kFileText = 1139;
  static constexpr int kActionText = 1044;
  static constexpr int kProgressText = 1064;
  static constexpr int kMovieMeter = 1108;
  static constexpr int kFrameMeter = 1059;
  static constexpr int kPercentText = 1109;
  static constexpr int kElapsedTime = 1063;
  static constexpr int kPaused = 1104;
  static constexpr int kViewStatus = 1221;
  static constexpr int kTimerMs = 150;

  AnimMeter();
  ~AnimMeter() override;

  const char* GetPositionName() const override { return "AnimMeter"; }
  int GetMaxExtraHeight() const override { return 0; }

  // What the next run reports on.
  void Bind(ExploredView* view, engine::IterDataHolder* grids, DoneAction* action);
  bool OnInitDialog() override;
  void OnDestroy() override;
  // "&Stop", Escape and the close button: only when the user confirms.
  void OnCancel() override;
  void OnCommand(int id) override;
  void OnSize(framework::ui::SizeType type, int cx, int cy) override;
  void Refresh();
  // Refreshed as the calculation makes progress.
  void OnNotice(const ViewNotice& notice) override;
  bool IsPaused() const { return paused_; }
  // The user confirmed "&Stop" and the window still stands: the modal loop
  // ends, but completions queued behind the click may still arrive and must
  // make no frame.
  bool StopRequested() const { return stopRequested_ && GetWindow(); }

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {232, 104}; }

 private:
  void ShowMainWindow(bool show);
  static bool StatusWindowOpen();

  framework::ui::MeterDisplay movieMeter_;
  framework::ui::MeterDisplay frameMeter_;
  ExploredView* view_ = nullptr;
  engine::IterDataHolder* grids_ = nullptr;
  DoneAction* action_ = nullptr;
  bool paused_ = false;
  bool stopRequested_ = false;
  bool minimised_ = false;
  bool wasMinimised_ = false;
  NoticeSubscription notices_{this};
};

}  // namespace app::tools

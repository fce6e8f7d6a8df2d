// "Auto Explorer": the window that lets the program zoom into one view's
// fractal on its own, a step each time the view finishes a picture, and
// save numbered finds once deep enough. One instance lives with the tool
// windows; the view's "&Auto Explorer..." command binds it and opens it. It
// keeps its settings under "AutoExploreSettings".
#pragma once

#include <QPointer>
#include <QTimer>
#include <string>

#include "app/ViewNotices.h"
#include "app/tools/AutoExploreSteps.h"
#include "framework/ui/VarlowDialog.h"

namespace app {
class CZephonDoc;
class ExploredView;
}  // namespace app

namespace app::tools {

class AutoExplore : public framework::ui::VarlowDialog, public NoticeListener {
 public:
  static constexpr int kTemplateId = 162;
  static constexpr int kZoomAmountText = 1158;
  static constexpr int kZoomAmountSpin = 1157;
  static constexpr int kStartStop = 1155;
  static constexpr int kAutosave = 1026;
  static constexpr int kSavePointLabel = 1204;
  static constexpr int kSavePointEdit = 1206;
  static constexpr int kSavePointSpin = 1205;
  static constexpr int kNameLabel = 1203;
  static constexpr int kNameEdit = 1196;
  static constexpr int kBrowse = 1068;
  static constexpr int kTimerMs = 100;
  static constexpr size_t kNameBufferSize = 1000;

  // Reads "AutoExploreSettings"; the base name defaults to a find in the
  // documents folder's "Kel Vane/", made when missing.
  AutoExplore();
  // Writes "AutoExploreSettings".
  ~AutoExplore() override;

  const char* GetPositionName() const override { return "AutoExploreWindow"; }
  bool AppendOwnerTitle() const override { return true; }
  // Only wider.
  int GetMaxExtraHeight() const override { return 0; }

  // The view's command: binds the explorer to the view (a running explorer
  // bound elsewhere stops), then runs the window, modal unless in advanced
  // mode, or brings it forward.
  void OpenFor(ExploredView* view);
  // Binds to the view and its document; a different view stops a run.
  void Bind(ExploredView* view);
  ExploredView* BoundView() const;
  // The bound view finished a picture: the next tick steps.
  void ViewCompleted(ExploredView* view);
  // The view goes: the explorer lets go of it and its window closes.
  void ReleaseView(ExploredView* view);
  // Completions and closing views.
  void OnNotice(const ViewNotice& notice) override;

  // The timer's work, and Start/Stop, as the window runs them.
  void OnTimer();
  void StartOrStop();

  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id) override;

  ExploreState state;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {214, 89}; }

 private:
  class Target;
  void Step();
  void Stop();
  void ShowRunning();
  void EnableAutosaveControls();

  // Let go of when the view closes.
  ExploredView* view_ = nullptr;
  // Timer 13254; goes with the window.
  QPointer<QTimer> timer_;
  bool stepping_ = false;
  NoticeSubscription notices_{this};
};

}  // namespace app::tools

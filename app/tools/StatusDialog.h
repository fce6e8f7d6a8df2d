// The status window: the modeless tool window that shows what the active
// view is calculating (formula, progress, time, zooms, size, a thumbnail of
// the rotation), the point and count under the mouse and, in its taller form,
// the grid's statistics. It reads the view's document on a 140 ms timer and
// whenever the view tells it of a change.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <string>

#include "app/ViewNotices.h"
#include "framework/Bitmap.h"
#include "framework/ui/MeterDisplay.h"
#include "framework/ui/VarlowDialog.h"

namespace engine {
class Calculator;
class FractalLocation;
class HomeWork;
class IterDataHolder;
class IterDataBase;
class IterDataInterface;
}  // namespace engine

namespace app {
class ExploredView;
}  // namespace app

namespace app::tools {

// The texts of the window's fields, apart from any widget.
// The zoom count with one decimal, never "-0.0".
std::string StatusZoomText(double zoomCount);
// Percent done: one decimal beyond 100 zooms, else whole percents cut down.
std::string StatusPercentText(double fraction, double zoomCount);
// "Unknown" for a cell not calculated, "Infinite" for a point inside.
std::string StatusCountText(int cellValue);
std::string StatusMaxIterationsText(int limit, bool intCells);

struct StatusStatistics {
  std::string total, average, rate, calculated, guessed;
};
// From the total iterations, the calculated and guessed cells and the
// calculation's seconds.
StatusStatistics StatusStatisticsTexts(double total, int calculated, int guessed, double seconds);

class StatusDialog : public framework::ui::VarlowDialog, public NoticeListener {
 public:
  static constexpr int kTemplateId = 144;
  static constexpr int kTimerMs = 140;
  // Forced refreshes of the statistics while a picture calculates.
  static constexpr uint32_t kStatisticsPeriodMs = 5000;

  static constexpr int kRealSignId = 1078, kRealId = 1049;
  static constexpr int kImaginarySignId = 1079, kImaginaryId = 1052;
  static constexpr int kCoordinatesGroupId = 1050;
  static constexpr int kJuliaId = 1019;
  static constexpr int kFormulaId = 1051;
  static constexpr int kZoomsId = 1056;
  static constexpr int kCountId = 1057;
  static constexpr int kMeterId = 1058;
  static constexpr int kRotationId = 1059;
  static constexpr int kMaxIterationsId = 1060;
  static constexpr int kElapsedId = 1063;
  static constexpr int kSizeId = 1064;
  static constexpr int kProcessorsId = 1065;
  static constexpr int kPercentId = 1077;
  static constexpr int kPrecisionId = 1103;
  static constexpr int kPausedId = 1104;
  static constexpr int kInfoButtonId = 1130;
  static constexpr int kTotalId = 1176, kAverageId = 1177, kRateId = 1178;
  static constexpr int kCalculatedId = 1213, kGuessedId = 1212;

  // Reads whether the taller form was on last time.
  StatusDialog();
  // Remembers the form for the next run.
  ~StatusDialog() override;

  const char* GetPositionName() const override { return "StatusWindow"; }
  bool AppendOwnerTitle() const override { return true; }

  // The view whose document the window shows, with its parts; the HomeWork
  // may be null. All null unbinds.
  void SetSource(ExploredView* view, engine::FractalLocation* location,
                 engine::Calculator* calculator, engine::IterDataHolder* grids,
                 engine::HomeWork* work, bool paused);
  // The same with the view's own document and its parts.
  void BindTo(ExploredView* view);
  ExploredView* BoundView() const { return view_; }
  // Shows what changes in the views; lets go of a view that closes.
  void OnNotice(const ViewNotice& notice) override;
  void SetPaused(bool paused);
  void Refresh();
  // pendingZoom: the zoom a preview shows ahead of the location.
  void UpdateZoomInfo(double pendingZoom);
  void UpdateCursorInfo();
  void UpdateWindowSize();
  void UpdateFractalName();
  void UpdateCalcType();
  void UpdateProgress(bool forceStatistics);
  void UpdateStatistics();
  void SetRotation(double radians);
  // The 140 ms tick: the point under the mouse and the progress.
  void OnTimer();

  bool MoreInfo() const { return moreInfo_; }

  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id) override;
  void OnHelp() override;
  void OnSize(framework::ui::SizeType type, int cx, int cy) override;
  // The program's palette changed: the thumbnail is drawn in its new colours.
  void OnPaletteChanged();

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {200, 222}; }

 private:
  void ApplyInfoMode();
  engine::IterDataBase* Grid() const;
  // The grid cell under a picture point, or nothing outside the picture.
  bool CellUnder(QPoint point, int* gx, int* gy) const;

  bool moreInfo_ = false;
  bool statisticsPending_ = false;
  framework::ui::MeterDisplay meter_;
  double fractionDone_ = 0.0;
  double lastRotation_ = 1000.0;
  framework::Bitmap rotationSource_;
  framework::Bitmap rotationDisplay_;

  ExploredView* view_ = nullptr;
  engine::FractalLocation* location_ = nullptr;
  engine::Calculator* calculator_ = nullptr;
  engine::IterDataHolder* grids_ = nullptr;
  engine::HomeWork* work_ = nullptr;
  bool paused_ = false;

  QPoint cursor_{-2, -2};
  uint32_t lastForcedMs_ = 0;
  // The heights of the two forms, known once the window is first laid out.
  int fullHeight_ = 0;
  int shortHeight_ = 0;
  // Timer 57; goes with the window.
  QPointer<QTimer> timer_;
  NoticeSubscription notices_{this};
};

}  // namespace app::tools

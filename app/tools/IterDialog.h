// The iteration control: the modeless tool window that sets the active
// view's iteration limit with a slider over one of eight ranges (the first
// 41 positions are the limits 0..40 themselves, the rest grow with the cube
// of the position), an edit for exact values, a lock and a reset to the
// formula's default.
#pragma once

#include <array>

#include "app/ViewNotices.h"
#include "framework/ui/VarlowDialog.h"

namespace engine {
class IterDataBase;
class IterDataHolder;
}  // namespace engine

namespace framework {
class AbstractBitmap;
}

namespace app {
class ExploredView;
}  // namespace app

namespace app::tools {

// The tops of the slider's ranges, as the range box offers them.
inline constexpr std::array<int, 8> kIterationRanges{2000,   5000,    15000,    50000,
                                                     150000, 1000000, 20000000, 500000000};
inline constexpr int kIterSliderPositions = 500;

// The limit at a slider position (0..500) for a range whose top is rangeTop;
// position 500 is exactly the top.
int IterSliderToValue(int position, int rangeTop);
// The slider position whose band holds the limit: 0 for a negative limit, 500
// from the top up.
int IterValueToSlider(int limit, int rangeTop);
// The first range whose top is at least the limit, at most the last.
int NeededRangeIndex(int limit);

class IterDialog : public framework::ui::VarlowDialog, public NoticeListener {
 public:
  static constexpr int kTemplateId = 130;
  static constexpr int kSliderId = 1000;
  static constexpr int kLimitEditId = 1001;
  static constexpr int kResetId = 1002;
  static constexpr int kGroupId = 1006;
  static constexpr int kLockId = 1159;
  static constexpr int kRangeId = 1169;

  IterDialog();

  const char* GetPositionName() const override { return "IterationsDialog"; }
  bool AppendOwnerTitle() const override { return true; }
  // Only wider, never taller.
  int GetMaxExtraHeight() const override { return 0; }

  // Binds the window to the view with its limit, picture and grids; widens
  // the range when the limit needs it.
  void Attach(ExploredView* view, int limit, framework::AbstractBitmap* bitmap,
              engine::IterDataHolder* grids);
  // The same with the view's own limit, picture and grids.
  void AttachTo(ExploredView* view);
  // The view goes: nothing is bound any more.
  void Detach();
  // Follows the location of the views, and lets go of one that closes.
  void OnNotice(const ViewNotice& notice) override;
  ExploredView* BoundView() const { return view_; }
  void Refresh();

  bool OnInitDialog() override;

  int Limit() const { return limit_; }
  int SliderPosition() const { return position_; }
  // The range on show, program-wide: every view starts from the one picked
  // last (and keeps its own in its grid).
  static int rangeIndex;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {250, 76}; }

 private:
  void OnControl(const framework::ui::ControlEvent& event);
  void OnLimitTyped();
  void OnSlid(int position);
  void OnRangePicked(int index);
  void OnReset();
  // Hands the limit to the view, which clamps and applies it.
  void SendLimit(int limit);
  // The range goes up to the one the limit needs, here and in the grid;
  // true when it went up.
  bool WidenRange(int limit);
  void SetRangeIndex(int index);
  engine::IterDataBase* Grid() const;

  ExploredView* view_ = nullptr;
  framework::AbstractBitmap* bitmap_ = nullptr;
  engine::IterDataHolder* grids_ = nullptr;
  int limit_ = 0;
  int position_ = 0;
  NoticeSubscription notices_{this};
};

}  // namespace app::tools

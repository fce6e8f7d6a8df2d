/*
 * Keeps a slider, an edit and a range box in step with one iteration limit and passes changes to
 * the bound view. Attach takes the view's limit and grids, and Refresh writes limit_ and
 * rangeIndex into the controls. User input arrives in OnControl, whose handlers compare it with
 * limit_ or position_ first, so that unchanged values are not sent again. The bound pointers are
 * borrowed and are dropped when the view announces that it is closing.
 */
#include "app/tools/IterDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "app/MandBitmap.h"
#include "app/tools/TickedSlider.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
#include "framework/ui/EditValues.h"
#include "framework/ui/MessageHandlers.h"

namespace app::tools {

namespace {

// Entry i must name kIterationRanges[i], because the box's index is used directly as the range
// index.
constexpr const char* kRangeTexts[] = {"2,000",   "5,000",     "15,000",     "50,000",
                                       "150,000", "1,000,000", "20,000,000", "500,000,000"};
constexpr int kLastRange = int(kIterationRanges.size()) - 1;

}  // namespace

// Shared by all instances, while each grid stores its own index; Attach loads the grid's into this
// one.
int IterDialog::rangeIndex = 0;

int IterSliderToValue(int position, int rangeTop) {
  if (position <= 40) return position;
  // t runs from 0 at position 40 to 1 at 500. For a top of 2,000, position 270 has t = 0.5 and
  // gives 0.125 * 1500 + 270 = 457.5, rounded to 458. Adding the position makes each step raise
  // the value by at least 1, which the search in IterValueToSlider relies on.
  const double t = (position - 40) / 460.0;
  return int(std::trunc(t * t * t * (double(rangeTop) - 500) + position + 0.5));
}

// A binary search for the position whose value is at most the limit while the next one's is above
// it. With a top of 2,000, limit 459 lands on 270, as 270 gives 458 and 271 gives 461.
int IterValueToSlider(int limit, int rangeTop) {
  if (limit < 0) return 0;
  if (limit >= rangeTop) return kIterSliderPositions;
  int lo = 0, hi = kIterSliderPositions;
  // Throughout, the value at lo is at most the limit and the value at hi is above it; the two
  // early returns make this true at the start.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int d = IterSliderToValue(mid, rangeTop);
    const int e = IterSliderToValue(mid + 1, rangeTop);
    if (d <= limit && limit <= e - 1) return mid;
    if (d < limit) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

// 5,000 still fits range 1, 5,001 needs range 2. A limit above the last top gets the last range.
int NeededRangeIndex(int limit) {
  for (int i = 0; i < kLastRange; ++i)
    if (kIterationRanges[size_t(i)] >= limit) return i;
  return kLastRange;
}

IterDialog::IterDialog() : VarlowDialog(kTemplateId) {}

void IterDialog::CreateContent(QDialog* window) {
  window->setWindowTitle("Iteration Control");
  Place(new QGroupBox("Maximum &Iterations Per Pixel", window), kGroupId, {7, 4, 236, 30});
  auto* slider = new TickedSlider(window);
  // Tracking reports positions during a drag, so the limit follows the slider live and not just on
  // release.
  slider->setTracking(true);
  slider->setPageStep(kIterSliderPositions / 10);
  Place(slider, kSliderId, {12, 15, 166, 15});
  Place(new QLineEdit(window), kLimitEditId, {184, 15, 54, 13});
  auto* rangeLabel = new QLabel("R&ange:", window);
  Place(rangeLabel, 0, {7, 42, 30, 9});
  auto* range = new QComboBox(window);
  for (const char* text : kRangeTexts) range->addItem(text);
  rangeLabel->setBuddy(range);
  Place(range, kRangeId, {38, 40, 64, 14});
  Place(new QCheckBox("&Lock iteration count", window), kLockId, {108, 41, 100, 12});
  Place(new QPushButton("&Reset", window), kResetId, {7, 58, 50, 14});
  auto* close = new QPushButton("Close", window);
  close->setDefault(true);
  Place(close, framework::ui::IDOK, {139, 58, 50, 14});
  Place(new QPushButton("&Help", window), framework::ui::kHelpCommand, {193, 58, 50, 14});
  // 0 moves with the width, 1 stretches with it, 2 stays.
  layout = {{framework::ui::IDOK, 0, 2},
            {framework::ui::kHelpCommand, 0, 2},
            {kLimitEditId, 0, 2},
            {kSliderId, 1, 2},
            {kGroupId, 1, 2}};
}

bool IterDialog::OnInitDialog() {
  AddHandler(
      new framework::ui::ControlEventHandler([this](const auto& event) { OnControl(event); }), 0);
  const bool built = VarlowDialog::OnInitDialog();
  // Attach may have run before the window existed, when it could not fill the controls.
  Refresh();
  return built;
}

engine::IterDataBase* IterDialog::Grid() const {
  return grids_ ? grids_->Current() : nullptr;
}

void IterDialog::Attach(ExploredView* view, int limit, framework::AbstractBitmap* bitmap,
                        engine::IterDataHolder* grids) {
  view_ = view;
  limit_ = limit;
  bitmap_ = bitmap;
  grids_ = grids;
  if (view) {
    attachedView = &view->Widget();
    UpdateCaption();
  }
  // The grid's own range is loaded first and only then widened. For a limit of 20,000 and a stored
  // range 0, WidenRange moves to 3 (50,000) and writes that back to the grid, which needs grids_
  // to be set already.
  if (engine::IterDataBase* grid = Grid())
    rangeIndex = std::clamp(grid->IterationRangeIndex(), 0, kLastRange);
  WidenRange(limit);
  if (GetWindow()) Refresh();
}

void IterDialog::AttachTo(ExploredView* view) {
  CZephonDoc* doc = view ? view->GetDocument() : nullptr;
  // Without a view or document the present binding stays as it is.
  if (!doc) return;
  Attach(view, doc->Grid()->RequestedMaximum(), &view->DisplayBitmap(), &doc->Grids());
}

void IterDialog::OnNotice(const ViewNotice& notice) {
  // A view whose location changed takes the window, as the one worked in.
  if (notice.what == Notice::kLocation) {
    AttachTo(notice.view);
  } else if (notice.what == Notice::kViewClosing && notice.view == view_) {
    // Another view's closing leaves the binding alone; the bound one's must end it, or view_ and
    // grids_ would be used after the view is gone.
    Detach();
  }
}

// limit_ and position_ keep their last values, so the controls still agree with each other while
// nothing is bound.
void IterDialog::Detach() {
  view_ = nullptr;
  bitmap_ = nullptr;
  grids_ = nullptr;
  attachedView = nullptr;
}

void IterDialog::SetRangeIndex(int index) {
  rangeIndex = std::clamp(index, 0, kLastRange);
  if (engine::IterDataBase* grid = Grid()) grid->SetIterationRangeIndex(rangeIndex);
}

bool IterDialog::WidenRange(int limit) {
  const int needed = NeededRangeIndex(limit);
  // Only ever goes up: a small limit does not narrow a range the user picked.
  if (needed <= rangeIndex) return false;
  SetRangeIndex(needed);
  return true;
}

void IterDialog::Refresh() {
  if (!GetWindow()) return;
  const int top = kIterationRanges[size_t(rangeIndex)];
  // position_ is stored before the slider is moved, so an event caused by that move finds nothing
  // new in OnSlid. Otherwise a limit of 459 would be rounded to the slider's 458.
  position_ = IterValueToSlider(limit_, top);
  SetSliderRange(kSliderId, 0, kIterSliderPositions);
  SetSliderPosition(kSliderId, position_);
  SetItemInt(kLimitEditId, limit_);
  SetComboSelection(kRangeId, rangeIndex);
  const engine::IterDataBase* grid = Grid();
  SetItemChecked(kLockId, grid && grid->LockIterationCount());
  if (auto* slider = dynamic_cast<TickedSlider*>(GetItem(kSliderId))) {
    std::vector<int> ticks;
    // Ticks mark tenths of the range from 0 to 9/10. They are unevenly spaced because of the cubic
    // scale: with a top of 2,000, the tick for 200 is already at position 168.
    for (int i = 0; i < 10; ++i) ticks.push_back(IterValueToSlider(i * (top / 10), top));
    slider->SetTicks(std::move(ticks));
  }
}

void IterDialog::SendLimit(int limit) {
  // Without a bound view just limit_ changes.
  if (view_) view_->SetIterationLimit(limit);
  limit_ = limit;
}

void IterDialog::OnControl(const framework::ui::ControlEvent& event) {
  using framework::ui::ControlNotification;
  switch (event.notification) {
    // The edit is read when it loses the focus, not at every key, so half-typed numbers are not
    // applied.
    case ControlNotification::kFocusOut:
      if (event.controlId == kLimitEditId) OnLimitTyped();
      break;
    case ControlNotification::kSlid:
      if (event.controlId == kSliderId) OnSlid(event.argument);
      break;
    case ControlNotification::kActivated:
      if (event.controlId == kRangeId) OnRangePicked(event.argument);
      break;
    case ControlNotification::kClicked:
      if (event.controlId == kLockId) {
        if (engine::IterDataBase* grid = Grid())
          grid->SetLockIterationCount(IsItemChecked(kLockId));
      } else if (event.controlId == kResetId) {
        OnReset();
      }
      break;
    default:
      break;
  }
}

void IterDialog::OnLimitTyped() {
  const std::optional<int> typed = framework::ui::ParseEditInt(GetItemText(kLimitEditId), 30);
  // Text that is not a number, or the limit already set, sends nothing.
  if (!typed || *typed == limit_) return;
  SendLimit(*typed);
  // A wider range changes the box and the ticks too, so everything is refreshed; otherwise only
  // the slider has to move.
  if (WidenRange(*typed)) {
    Refresh();
  } else {
    position_ = IterValueToSlider(*typed, kIterationRanges[size_t(rangeIndex)]);
    SetSliderPosition(kSliderId, position_);
  }
}

void IterDialog::OnSlid(int position) {
  if (position == position_) return;
  position_ = position;
  const int value = IterSliderToValue(position, kIterationRanges[size_t(rangeIndex)]);
  SetItemInt(kLimitEditId, value);
  if (value != limit_) SendLimit(value);
}

void IterDialog::OnRangePicked(int index) {
  // The limit itself stays. If it lies above the new top, as 10,000 does in range 0, the slider
  // stands at its end while the edit still shows 10,000.
  SetRangeIndex(index);
  Refresh();
}

void IterDialog::OnReset() {
  engine::IterDataBase* grid = Grid();
  if (!grid) return;
  const int value = grid->DefaultIterations();
  if (value == limit_) return;
  SendLimit(value);
  // Must come before Refresh, which scales the slider by the range then in force.
  WidenRange(value);
  Refresh();
}

}  // namespace app::tools

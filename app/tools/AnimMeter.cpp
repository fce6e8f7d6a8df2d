/*
 * Shows the progress of a render in a dialog with one bar for the whole movie and one for the
 * current frame, and lets the user pause or stop it. Bind supplies the view, grids and action
 * before the window opens; a timer and progress notices then both lead to Refresh, which reads the
 * current values afresh. Minimising the meter hides the main window too, and the minimised_ flag
 * makes sure it is shown again on restore or when the dialog goes.
 */
#include "app/tools/AnimMeter.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/Commands.h"
#include "app/ExploredView.h"
#include "app/MainWindow.h"
#include "app/tools/DoneAction.h"
#include "app/tools/ProgramTools.h"
#include "engine/IterDataHolder.h"
#include "framework/ReadableNumbers.h"
#include "framework/ui/ElidedLabel.h"
#include "framework/ui/SingleMeter.h"
#include "framework/ui/UserMessages.h"

namespace app::tools {

namespace {

constexpr const char* kCaption = "Rendering";

int BarPosition(const framework::ui::MeterDisplay& meter, double fraction) {
  // Adding 0.5 before the cut rounds to the nearest step: with a range of 200, 0.333 gives 66.6
  // and so position 67.
  return int(fraction * meter.range + 0.5);
}

}  // namespace

AnimMeter::AnimMeter() : VarlowDialog(kTemplateId, nullptr) {
  for (framework::ui::MeterDisplay* meter : {&movieMeter_, &frameMeter_}) {
    meter->filledBrush = framework::ui::kMeterFilledColour;
    meter->emptyBrush = framework::ui::kMeterEmptyColour;
  }
}

AnimMeter::~AnimMeter() {
  // Virtual calls made while the window goes still reach this class's overrides here; from the
  // base destructor they would not.
  if (GetWindow()) DestroyWindow();
}

void AnimMeter::Bind(ExploredView* view, engine::IterDataHolder* grids, DoneAction* action) {
  // The three pointers are borrowed and may be null; their users test them first.
  view_ = view;
  grids_ = grids;
  action_ = action;
  SetParentWindow(view ? view->Widget().window() : nullptr);
}

void AnimMeter::CreateContent(QDialog* window) {
  window->setWindowTitle(kCaption);
  Place(new framework::ui::ElidedLabel(framework::ui::ElideAt::kPath, window), kFileText,
        {7, 6, 218, 9});
  Place(new QLabel(window), kActionText, {7, 18, 218, 9});
  Place(new framework::ui::MeterDisplayWidget(window), kMovieMeter, {7, 30, 218, 10});
  Place(new QLabel(window), kProgressText, {7, 44, 150, 9});
  Place(new framework::ui::MeterDisplayWidget(window), kFrameMeter, {7, 56, 190, 10});
  Place(new QLabel(window), kPercentText, {202, 56, 23, 9});
  Place(new QLabel(QStringLiteral("Elapsed Time:"), window), 0, {7, 70, 64, 9});
  Place(new QLabel(window), kElapsedTime, {74, 70, 96, 9});
  Place(new QCheckBox(QStringLiteral("&Paused"), window), kPaused, {7, 85, 60, 12});
  Place(new QCheckBox(QStringLiteral("&View Status"), window), kViewStatus, {72, 85, 70, 12});
  auto* stop = new QPushButton(QStringLiteral("&Stop"), window);
  stop->setDefault(true);
  Place(stop, framework::ui::IDCANCEL, {175, 84, 50, 14});
  layout = {{kFileText, 1, 2},
            {kMovieMeter, 1, 2},
            {kFrameMeter, 1, 2},
            {kPercentText, 0, 2},
            {framework::ui::IDCANCEL, 0, 2}};
}

bool AnimMeter::OnInitDialog() {
  if (!VarlowDialog::OnInitDialog()) return false;
  // Cleared at each opening, so that nothing carries over from an earlier window.
  minimised_ = wasMinimised_ = false;
  paused_ = false;
  stopRequested_ = false;
  movieMeter_.Attach(GetItem(kMovieMeter));
  frameMeter_.Attach(GetItem(kFrameMeter));
  // Set only here, as Refresh leaves the file name alone; the action must therefore be bound
  // before the window opens.
  if (action_) SetItemTextIfChanged(kFileText, action_->FileName());
  Refresh();
  SetItemChecked(kViewStatus, StatusWindowOpen());
  // The window owns the timer, so the ticks end with it and the captured pointer is not used by
  // them afterwards.
  auto* timer = new QTimer(GetWindow());
  QObject::connect(timer, &QTimer::timeout, [this] {
    Refresh();
    // The status window may have been closed by its own means.
    SetItemChecked(kViewStatus, StatusWindowOpen());
  });
  timer->start(kTimerMs);
  return true;
}

void AnimMeter::OnDestroy() {
  // A meter closed while minimised would otherwise leave the main window hidden.
  if (minimised_) ShowMainWindow(true);
  minimised_ = false;
  VarlowDialog::OnDestroy();
}

void AnimMeter::Refresh() {
  QDialog* window = GetWindow();
  if (!window) return;
  // Without grids, or between grids, the frame counts as not begun.
  const double fraction = grids_ && grids_->Current() ? grids_->Current()->FractionDone() : 0.0;
  frameMeter_.SetPosition(BarPosition(frameMeter_, fraction));
  // Cut, not rounded: 0.999 shows 99%, and 100% appears only when the fraction reaches 1.
  SetItemTextF(kPercentText, "%d%%", int(fraction * 100));
  if (action_) {
    char elapsed[64];
    framework::FormatDuration(action_->RenderSeconds(), elapsed, sizeof elapsed);
    SetItemTextIfChanged(kElapsedTime, elapsed);
    SetItemTextIfChanged(kActionText, action_->Title());
    SetItemTextIfChanged(kProgressText, action_->ProgressText());
    movieMeter_.SetPosition(BarPosition(movieMeter_, action_->FractionDone()));
  }
  // A restore does not always resize the window: the timer notices it.
  if (minimised_ && !window->isMinimized()) {
    minimised_ = false;
    ShowMainWindow(true);
  }
  // While minimised, the caption carries the progress text, since the bars are out of sight.
  if (minimised_) {
    framework::ui::SetWindowTextIfChanged(window, action_ ? action_->ProgressText() : kCaption);
  } else if (wasMinimised_) {
    framework::ui::SetWindowTextIfChanged(window, kCaption);
  }
  // Kept for the next pass, which then puts the plain caption back once after a restore.
  wasMinimised_ = minimised_;
}

void AnimMeter::OnCancel() {
  if (framework::ui::AskYesNo("Do you really want to cancel?", GetWindow(),
                              framework::ui::MessageAnswer::kNo) !=
      framework::ui::MessageAnswer::kYes)
    return;
  // Set before the base class closes the dialog, so that the request is already visible to
  // whatever runs during closing.
  stopRequested_ = true;
  VarlowDialog::OnCancel();
}

void AnimMeter::OnCommand(int id) {
  if (id == kViewStatus) {
    if (StatusWindowOpen()) {
      ProgramTools::Instance()->CloseStatusWindow();
    } else if (view_) {
      view_->HandleCommand(+Cmd::kStatusWindow);
      // The status window opens where it was last, often over the meter;
      // the meter stays in front so that "&Stop" and this box stay in reach.
      if (QDialog* window = GetWindow()) {
        window->raise();
        window->activateWindow();
      }
    }
    // The box follows the window's real state, not the click: if nothing opened, the tick is taken
    // away again.
    SetItemChecked(kViewStatus, StatusWindowOpen());
    return;
  }
  if (id != kPaused) {
    VarlowDialog::OnCommand(id);
    return;
  }
  if (view_) view_->HandleCommand(+Cmd::kPause);
  // The new state comes from the flag, not from the box, and then goes to both the render clock
  // and the box so that they agree.
  paused_ = !paused_;
  if (action_) action_->PauseRenderClock(paused_);
  SetItemChecked(kPaused, paused_);
}

bool AnimMeter::StatusWindowOpen() {
  const ProgramTools* tools = ProgramTools::Instance();
  return tools && tools->StatusWindowExists();
}

void AnimMeter::OnNotice(const ViewNotice& notice) {
  if (notice.what == Notice::kProgress) {
    Refresh();
  } else if (notice.what == Notice::kViewClosing && notice.view == view_) {
    // The view is about to go; from here on the commands skip it while the meter itself stays
    // usable.
    view_ = nullptr;
  }
}

void AnimMeter::OnSize(framework::ui::SizeType type, int cx, int cy) {
  VarlowDialog::OnSize(type, cx, cy);
  if (type == framework::ui::SizeType::kMinimised) {
    // Must precede Refresh, which picks the caption by this flag.
    minimised_ = true;
    ShowMainWindow(false);
    Refresh();
  } else if (minimised_) {
    // The flag limits this to a real restore; an ordinary resize leaves the main window alone.
    minimised_ = false;
    ShowMainWindow(true);
  }
}

void AnimMeter::ShowMainWindow(bool show) {
  QWidget* frame = MainWindowWidget();
  if (!frame) return;
  if (show) {
    // The main window comes back without taking the focus from the window in use; the attribute is
    // cleared afterwards so that later shows activate it as usual.
    frame->setAttribute(Qt::WA_ShowWithoutActivating, true);
    frame->show();
    frame->setAttribute(Qt::WA_ShowWithoutActivating, false);
  } else {
    frame->hide();
  }
}

}  // namespace app::tools

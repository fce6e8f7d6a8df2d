#include "framework/ui/SingleMeter.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "framework/ReadableNumbers.h"
#include "framework/ui/ElidedLabel.h"

namespace framework::ui {

SingleMeter::SingleMeter(QWidget* parent, std::string fileText)
    : VarlowDialog(kTemplateId, parent), fileText(std::move(fileText)) {
  meter_.filledBrush = kMeterFilledColour;
  meter_.emptyBrush = kMeterEmptyColour;
}

SingleMeter::~SingleMeter() {
  if (!GetWindow()) return;
  EnableParent();
  DestroyWindow();
}

void SingleMeter::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Put title here"));
  // A job pumps events while the meter shows: only the meter may take input.
  window->setWindowModality(Qt::ApplicationModal);
  Place(new ElidedLabel(ElideAt::kPath, window), kFileText, {7, 6, 218, 9});
  Place(new QLabel(window), kActionText, {7, 18, 218, 9});
  Place(new QLabel(window), kProgressText, {7, 30, 218, 9});
  Place(new MeterDisplayWidget(window), kMeter, {7, 42, 218, 10});
  Place(new QLabel(QStringLiteral("Elapsed Time:"), window), 0, {7, 60, 64, 9});
  Place(new QLabel(window), kElapsedTime, {74, 60, 96, 9});
  auto* stop = new QPushButton(QStringLiteral("&Stop"), window);
  stop->setDefault(true);
  Place(stop, IDCANCEL, {175, 63, 50, 14});
  // A long path widens the meter; nothing grows downwards.
  layout = {{kFileText, 1, 2},
            {kActionText, 1, 2},
            {kProgressText, 1, 2},
            {kMeter, 1, 2},
            {IDCANCEL, 0, 2}};
}

bool SingleMeter::OnInitDialog() {
  if (!VarlowDialog::OnInitDialog()) return false;
  stopwatch_.SetElapsed(0);
  meter_.Attach(GetItem(kMeter));
  QDialog* window = GetWindow();
  if (!title.empty()) SetWindowTextIfChanged(window, title);
  if (!fileText.empty()) SetItemTextIfChanged(kFileText, fileText);
  if (!actionText.empty()) SetItemTextIfChanged(kActionText, actionText);
  UpdateProgress();
  if (QWidget* parent = GetParentWindow()) {
    disabledParent_ = parent;
    // Disabling takes the focus from the parent's widgets for good; without
    // it, the parent's next activation would give the focus (and, in the
    // main window, the activation) to the first window of its focus chain.
    parentFocus_ = parent->focusWidget();
    parent->setEnabled(false);
  }
  // A window may be enabled explicitly under a disabled parent.
  window->setEnabled(true);
  return true;
}

void SingleMeter::EnableParent() {
  if (disabledParent_) disabledParent_->setEnabled(true);
  if (parentFocus_ && parentFocus_->isEnabled()) parentFocus_->setFocus(Qt::OtherFocusReason);
  disabledParent_ = nullptr;
  parentFocus_ = nullptr;
}

void SingleMeter::OnCancel() {
  EnableParent();
  VarlowDialog::OnCancel();
}

void SingleMeter::OnDestroy() {
  EnableParent();
  VarlowDialog::OnDestroy();
}

void SingleMeter::UpdateElapsedTime() {
  char text[64];
  framework::FormatDuration(stopwatch_.GetElapsed(), text, sizeof text);
  SetItemTextIfChanged(kElapsedTime, text);
}

void SaveFramesMeter::UpdateProgress() {
  if (!IsOpen() || !index) return;
  SetItemTextF(kProgressText, "%s %d of %d", label.c_str(), *index + 1, total);
  UpdateElapsedTime();
  if (total > 0) meter_.SetPosition(int((*index + 1) / double(total) * meter_.range + 0.5));
}

}  // namespace framework::ui

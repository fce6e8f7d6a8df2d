/*
 * Carries values between dialog controls and the variables bound to them. Each message handler
 * first checks that the event is its own, then reads the control, limits or cuts the value, stores
 * it and announces it. UpdateControl goes the other way and announces nothing, so refreshing a
 * linked partner does not start another round. The variables belong to the caller and must outlive
 * the handlers, which keep plain pointers to them.
 */
#include "framework/ui/MessageHandlers.h"

#include <cmath>

#include "framework/ui/VarlowDialogProcessor.h"

namespace framework::ui {

namespace {

// An edit's text is read up to this many bytes.
constexpr size_t kEditTextLength = 10000;

}  // namespace

void MessageHandlers::Announce() {
  if (linked) linked->UpdateControl();
  if (dialog) dialog->SendBoundValueChanged(controlId);
}

bool TextHandler::Store(const std::string& text) {
  // The test for 0 keeps the unsigned subtraction from wrapping to a huge limit; a buffer size of
  // 0 stores an empty text.
  const std::string cut = CutText(text, bufferSize_ > 0 ? bufferSize_ - 1 : 0);
  if (cut == *text_) return false;
  *text_ = cut;
  return true;
}

void EditTextHandler::UpdateControl() {
  if (dialog) dialog->SetItemTextIfChanged(controlId, *text_);
}

void EditTextHandler::ReadControl() {
  if (!dialog) return;
  if (Store(CutText(dialog->GetItemText(controlId), kEditTextLength))) Announce();
}

void EditTextHandler::OnMessage(const ControlEvent& event) {
  if (IsMine(event, ControlNotification::kFocusOut)) ReadControl();
}

template <>
void EditBoxHandler<int>::UpdateControl() {
  if (dialog) dialog->SetItemTextIfChanged(controlId, IntText(*value_));
}

template <>
void EditBoxHandler<int>::ReadControl() {
  if (!dialog) return;
  const int value = ParseEditIntClamped(dialog->GetItemText(controlId), min_, max_);
  dialog->SetItemTextIfChanged(controlId, IntText(value));
  if (value != *value_) {
    *value_ = value;
    Announce();
  }
  // Shows the variable rather than the value read, so a change made to it during the announcement
  // reaches the edit too.
  UpdateControl();
}

void IntSliderHandler::UpdateControl() {
  if (!dialog) return;
  // The range is set first, so that the position is placed within the current limits.
  dialog->SetSliderRange(controlId, min_, max_);
  dialog->SetSliderPosition(controlId, *value_);
}

void IntSliderHandler::OnMessage(const ControlEvent& event) {
  if (!IsMine(event, ControlNotification::kSlid)) return;
  const int position = dialog->GetSliderPosition(controlId);
  if (position == *value_) return;
  *value_ = position;
  Announce();
}

template <>
void EditBoxHandler<double>::UpdateControl() {
  if (dialog) dialog->SetItemTextIfChanged(controlId, DoubleText(*value_));
}

template <>
void EditBoxHandler<double>::ReadControl() {
  if (!dialog) return;
  const double value = ParseEditDouble(dialog->GetItemText(controlId), min_, max_);
  if (value != *value_) {
    *value_ = value;
    Announce();
  }
  // Runs even when the number is unchanged, so that text reading as the same number is put back in
  // its standard form.
  UpdateControl();
}

template <>
void VarlowSpinControl<int>::OnMessage(const ControlEvent& event) {
  if (!IsMine(event, ControlNotification::kStepped)) return;
  // With value 5, an argument of -1 gives 6. The sum is made in 64 bits, so a step at the end of
  // the int range is clamped instead of overflowing.
  const int64_t wanted = int64_t(*value_) - event.argument;
  const int value = int(std::min<int64_t>(std::max<int64_t>(wanted, min_), max_));
  if (value == *value_) return;
  *value_ = value;
  Announce();
}

void CheckBoxHandler::UpdateControl() {
  if (dialog) dialog->SetItemChecked(controlId, *value_);
}

void CheckBoxHandler::OnMessage(const ControlEvent& event) {
  if (!IsMine(event, ControlNotification::kClicked)) return;
  *value_ = dialog->IsItemChecked(controlId);
  Announce();
}

void ComboBoxHandler::UpdateControl() {
  if (dialog) FillComboBox(*dialog, controlId, value_, strings_, mask_);
}

void ComboBoxHandler::OnMessage(const ControlEvent& event) {
  // Only a user's pick of an item counts: with no item chosen there is no
  // number to store, and -1 must never reach the bound index.
  if (!IsMine(event, ControlNotification::kActivated)) return;
  // The stored number is the item's data, not its row: if the mask lists only strings 0 and 2,
  // picking row 1 stores 2.
  const std::optional<int> data = dialog->ComboItemData(controlId, event.argument);
  if (!data || *data < 0 || *data == *value_) return;
  *value_ = *data;
  Announce();
}

void BrowseButtonHandler::OnMessage(const ControlEvent& event) {
  if (!IsMine(event, ControlNotification::kClicked)) return;
  // A path typed into the linked edit but not yet committed counts.
  if (linked) linked->ReadControl();
  FileDialogRequest request;
  request.open = open_;
  request.owner = dialog->GetWindowHandle();
  request.title = title_;
  request.filter = filter_;
  request.defaultExtension = defaultExtension_;
  request.flags = flags_;
  request.fileName = *text_;
  const std::optional<std::string> chosen = RunFileDialog(dialog->GetFileDialogs(), request);
  if (!chosen) return;
  // Choosing the path already bound is no change when an edit is linked; without one, the choice
  // is announced all the same.
  if (linked && *chosen == *text_) return;
  // The result is not used: the choice is announced even if cutting it to the buffer gives the
  // text already stored.
  Store(*chosen);
  Announce();
}

}  // namespace framework::ui

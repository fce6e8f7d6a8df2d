/*
 * Keeps a list of handlers tied to control ids and reads or writes controls through virtual
 * accessors that a derived class supplies. Events and refreshes walk the list in the order
 * handlers were added, and a generation counter shared with RemoveHandlers tells a walk that its
 * list has been emptied. The free functions fill combo boxes and work radio groups through the
 * same accessors.
 */
#include "framework/ui/VarlowDialogProcessor.h"

#include <cstdarg>

namespace framework::ui {

VarlowDialogProcessor::~VarlowDialogProcessor() {
  RemoveHandlers();
}

MessageHandlers* VarlowDialogProcessor::AddHandler(MessageHandlers* handler, int controlId) {
  if (!handler) return nullptr;
  handler->owned = true;
  handler->dialog = this;
  handler->controlId = controlId;
  handlers_.push_back(handler);
  return handler;
}

void VarlowDialogProcessor::DispatchToHandlers(const ControlEvent& event) {
  const unsigned generation = generation_;
  // By index, and only while the list is the one we started with: an
  // announcement may close the dialog, which empties the list.
  for (size_t i = 0; i < handlers_.size() && generation == generation_; ++i)
    handlers_[i]->OnMessage(event);
}

void VarlowDialogProcessor::UpdateAllControls() {
  const unsigned generation = generation_;
  for (size_t i = 0; i < handlers_.size() && generation == generation_; ++i)
    handlers_[i]->UpdateControl();
}

void VarlowDialogProcessor::RemoveHandlers() {
  // The handlers move to a local list first, so a destructor that calls back here finds the member
  // list empty and nothing is deleted twice. Raising the generation ends a walk in progress even
  // if new handlers have been added meanwhile.
  std::vector<MessageHandlers*> handlers;
  handlers.swap(handlers_);
  ++generation_;
  for (MessageHandlers* handler : handlers) {
    handler->dialog = nullptr;
    if (handler->owned) delete handler;
  }
}

bool VarlowDialogProcessor::SetItemInt(int controlId, int value) {
  return SetItemTextIfChanged(controlId, IntText(value));
}

bool VarlowDialogProcessor::SetItemTextF(int controlId, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = FormatStringV(format, arguments);
  va_end(arguments);
  return SetItemTextIfChanged(controlId, text);
}

int VarlowDialogProcessor::StepEditInt(int controlId, int delta, int min, int max) {
  const int value = StepEditIntValue(GetItemText(controlId), delta, min, max);
  SetItemInt(controlId, value);
  SelectItemText(controlId);
  return value;
}

double VarlowDialogProcessor::StepEditDouble(double delta, double min, double max) {
  return StepEditDoubleValue(GetItemText(kStepEditDoubleControl), delta, min, max);
}

int FillComboBox(VarlowDialogProcessor& dialog, int controlId, const int* value,
                 const char* const* strings, uint32_t mask) {
  dialog.ClearComboItems(controlId);
  if (!strings) return 0;
  int count = 0;
  bool selected = false;
  for (int n = 0; strings[n]; ++n) {
    // Mask bits repeat every 32 strings: mask 0x5 admits strings 0, 2, 32 and 34.
    if (!(mask & (uint32_t(1) << (n % 32)))) continue;
    dialog.AddComboItem(controlId, strings[n], n);
    if (!selected && value && *value == n) {
      // Selection goes by position among the added items, not by n: with mask 0x5 and *value 2,
      // string 2 is item 1.
      dialog.SetComboSelection(controlId, count);
      selected = true;
    }
    ++count;
  }
  return count;
}

void SetRadioIndex(VarlowDialogProcessor& dialog, int firstId, int lastId, int k) {
  const std::vector<int> group = dialog.RadioGroupFrom(firstId);
  if (k < 0 || size_t(k) >= group.size()) return;
  const int id = group[size_t(k)];
  // The id comes from the group itself, which may run past lastId, so the range is checked here.
  if (id < firstId || id > lastId) return;
  dialog.CheckRadioButton(id);
}

int GetRadioIndex(const VarlowDialogProcessor& dialog, int firstId) {
  const std::vector<int> group = dialog.RadioGroupFrom(firstId);
  for (size_t i = 0; i < group.size() && i < size_t(kMaxRadioGroup); ++i)
    if (dialog.IsItemChecked(group[i])) return int(i);
  return -1;
}

}  // namespace framework::ui

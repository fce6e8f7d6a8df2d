// The part of a dialog that binds controls to program variables: the list of
// control-binding handlers, the helpers that read and write controls by id
// without flicker, and the control access they all go through. A dialog
// window implements the control access over its widgets; tests implement it
// over plain values.
#pragma once

#include <QEvent>
#include <optional>
#include <string>
#include <vector>

#include "framework/TextHelpers.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/MessageHandlers.h"

class QWidget;

namespace framework::ui {

// Sent to a dialog when a handler changed its bound variable.
inline constexpr int UWM_BOUND_VALUE_CHANGED = 0x2400;

class BoundValueChangedEvent : public QEvent {
 public:
  explicit BoundValueChangedEvent(int controlId)
      : QEvent(Type(UWM_BOUND_VALUE_CHANGED)), controlId_(controlId) {}
  int ControlId() const { return controlId_; }

 private:
  int controlId_;
};

// The radio helpers look at no more buttons than this.
inline constexpr int kMaxRadioGroup = 100;

class VarlowDialogProcessor {
 public:
  VarlowDialogProcessor() = default;
  VarlowDialogProcessor(const VarlowDialogProcessor&) = delete;
  VarlowDialogProcessor& operator=(const VarlowDialogProcessor&) = delete;
  // Deletes the owned handlers still in the list.
  virtual ~VarlowDialogProcessor();

  // The dialog's window; null while it has none.
  virtual QWidget* GetWindowHandle() const = 0;

  // Control access by id. A missing control reads as empty and ignores
  // writes.
  virtual bool HasItem(int id) const = 0;
  virtual std::string GetItemText(int id) const = 0;
  // Sets the text and repaints the control at once when the text differs
  // from its current one (its first 1999 characters); true when it changed.
  virtual bool SetItemTextIfChanged(int id, const std::string& text) = 0;
  virtual void SelectItemText(int id) = 0;
  virtual bool IsItemChecked(int id) const = 0;
  virtual void SetItemChecked(int id, bool checked) = 0;
  virtual void ClearComboItems(int id) = 0;
  virtual void AddComboItem(int id, const std::string& text, int data) = 0;
  virtual void SetComboSelection(int id, int index) = 0;
  // The data of the item at index; nothing when there is no such item.
  virtual std::optional<int> ComboItemData(int id, int index) const = 0;
  // The ids of the radio buttons of the group that the button firstId
  // belongs to, from firstId on, in order; empty when there is no such
  // button.
  virtual std::vector<int> RadioGroupFrom(int firstId) const = 0;
  virtual void CheckRadioButton(int id) = 0;
  // Trackbars: the range and the thumb's position, set without the control
  // reporting a move, and the position the user left the thumb at. A
  // processor without trackbars has none: writes do nothing, reads give 0.
  virtual void SetSliderRange(int id, int min, int max) { (void)id, (void)min, (void)max; }
  virtual void SetSliderPosition(int id, int position) { (void)id, (void)position; }
  virtual int GetSliderPosition(int id) const {
    (void)id;
    return 0;
  }
  // Delivers the bound-value-changed event for the control to the dialog.
  virtual void SendBoundValueChanged(int controlId) = 0;

  // Marks the handler owned, binds it to this dialog and the control, and
  // appends it to the list. Null in, null out.
  MessageHandlers* AddHandler(MessageHandlers* handler, int controlId);
  // Offers the event to every handler in list order.
  void DispatchToHandlers(const ControlEvent& event);
  // Every handler's UpdateControl, in list order.
  void UpdateAllControls();
  // Empties the list, deleting the owned handlers.
  void RemoveHandlers();
  size_t HandlerCount() const { return handlers_.size(); }

  // The control shows "%d" of the value; true when its text changed.
  bool SetItemInt(int controlId, int value);
  // The control shows the formatted text; true when its text changed.
  bool SetItemTextF(int controlId, const char* format, ...) KELVANE_PRINTF(3, 4);
  // The control's integer plus delta (delta alone when it holds none),
  // clamped, written back with its whole text selected, and returned.
  int StepEditInt(int controlId, int delta, int min, int max);
  // The number in control kStepEditDoubleControl (0 when none) plus delta,
  // clamped; the control is left as it is.
  double StepEditDouble(double delta, double min, double max);

  // The file dialogs that browse buttons run; the program's by default.
  FileDialogs& GetFileDialogs() const {
    return fileDialogs_ ? *fileDialogs_ : DefaultFileDialogs();
  }
  void SetFileDialogs(FileDialogs* dialogs) { fileDialogs_ = dialogs; }

 private:
  std::vector<MessageHandlers*> handlers_;
  // Changes whenever the list is emptied, so that a dispatch notices when a
  // handler's announcement closed the dialog under it.
  unsigned generation_ = 0;
  FileDialogs* fileDialogs_ = nullptr;
};

inline constexpr int kStepEditDoubleControl = 1105;

// Empties the combo box and adds, for each string n of the null-terminated
// list whose mask bit (n mod 32) is set, the string with item data n; the
// first item whose n equals *value is selected. Returns the number of items.
int FillComboBox(VarlowDialogProcessor& dialog, int controlId, const int* value,
                 const char* const* strings, uint32_t mask);

// Checks the k-th button (from 0) of the group starting at firstId when it
// lies within firstId..lastId; nothing when the group is shorter.
void SetRadioIndex(VarlowDialogProcessor& dialog, int firstId, int lastId, int k);
// The position of the checked button in the group starting at firstId
// (looking at no more than kMaxRadioGroup buttons); -1 when none is checked.
int GetRadioIndex(const VarlowDialogProcessor& dialog, int firstId);

}  // namespace framework::ui

// A dialog processor over real widgets: controls are registered under their
// ids when a window's content is built, and their notifications (an edit
// losing the focus, a click, a user's pick in a combo box, a step of the
// up-down arrows, a move of a trackbar's thumb) reach the handlers, then the
// dialog's OnCommand for clicks.
#pragma once

#include <QHash>
#include <QPointer>
#include <memory>

#include "framework/ui/VarlowDialogProcessor.h"

class QObject;
class QScrollBar;
class QWidget;

namespace framework::ui {

class WidgetDialogProcessor : public VarlowDialogProcessor {
 public:
  WidgetDialogProcessor();
  ~WidgetDialogProcessor() override;

  // Binds the control to the id and connects its notifications. A later
  // registration of the id replaces the earlier one.
  void RegisterItem(int id, QWidget* control);
  // The control with the id; null when there is none.
  QWidget* GetItem(int id) const;
  // Forgets every control and drops their connections, so that a window on
  // its way out reports nothing more.
  void ForgetItems();
  // Lets the handlers read the edit that holds the keyboard focus of the
  // window, as if it lost it, when the user typed into it: a window closed
  // from the keyboard keeps what was typed last.
  void CommitFocusedEdit();

  bool HasItem(int id) const override;
  std::string GetItemText(int id) const override;
  bool SetItemTextIfChanged(int id, const std::string& text) override;
  void SelectItemText(int id) override;
  bool IsItemChecked(int id) const override;
  void SetItemChecked(int id, bool checked) override;
  void ClearComboItems(int id) override;
  void AddComboItem(int id, const std::string& text, int data) override;
  void SetComboSelection(int id, int index) override;
  std::optional<int> ComboItemData(int id, int index) const override;
  std::vector<int> RadioGroupFrom(int firstId) const override;
  void CheckRadioButton(int id) override;
  void SetSliderRange(int id, int min, int max) override;
  void SetSliderPosition(int id, int position) override;
  int GetSliderPosition(int id) const override;
  // Sent synchronously to GetWindowHandle(); nothing without a window.
  void SendBoundValueChanged(int controlId) override;

  // A click on the control with that id, after the handlers saw it.
  virtual void OnCommand(int id) { (void)id; }
  // The user worked a horizontal scroll bar registered under the id; action
  // is the QAbstractSlider::SliderAction, or -1 when the thumb was let go.
  virtual void OnScrollAction(int id, QScrollBar* bar, int action) {
    (void)id;
    (void)bar;
    (void)action;
  }

 private:
  void Notify(const ControlEvent& event);

  QHash<int, QPointer<QWidget>> items_;
  // Parent of every connection and event filter of the current controls.
  std::unique_ptr<QObject> context_;
  // The child of context_ that parents one id's connections.
  QHash<int, QObject*> itemContexts_;
};

// The window text of a control, as the program reads and writes it: an
// edit's or label's text, a button's caption, a window's title.
std::string GetWindowText(const QWidget* control);
// Sets the control's text and repaints it at once, unless it already shows
// that text (compared with its first 1999 characters); true when it changed.
bool SetWindowTextIfChanged(QWidget* control, const std::string& text);

// Enables or disables the control. Before disabling a control that has, or
// contains, the keyboard focus, the focus moves on to the next control that
// can take it with the Tab key.
void EnableControl(QWidget* control, bool enable);

// The edit's number clamped to min..max (min when there is none).
double ReadEditDouble(const QWidget* edit, double min, double max);
// The edit's integer clamped to min..max (min when there is none); the edit
// then shows the result.
int ReadEditIntClamped(QWidget* edit, int min, int max);

}  // namespace framework::ui

namespace framework::ui {

// Older bindings straight onto a control: the combo box lists every string
// and shows *value's; from then on *value follows the chosen item's index
// (a box with nothing chosen leaves it alone). The check box likewise keeps
// *value equal to its checked state. A control bound once is not bound
// again; the variables must outlive the controls.
void BindComboBox(WidgetDialogProcessor& dialog, int id, const char* const* strings, int* value);
void BindCheckBox(WidgetDialogProcessor& dialog, int id, bool* value);

}  // namespace framework::ui

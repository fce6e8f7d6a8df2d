// Control-binding handlers: each keeps one control of a dialog and one
// program variable in step. The dialog offers every control notification to
// its handlers; a handler that sees its control change reads the control into
// the variable and, when the value changed, announces it: its linked partner
// (an edit beside its up-down arrows or its browse button) refreshes its
// control, then the dialog receives the bound-value-changed event with the
// control's id. Handlers reach controls only through their dialog, so their
// value logic runs without widgets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "framework/ui/EditValues.h"

namespace framework::ui {

class VarlowDialogProcessor;

// What a control reports to the handlers.
enum class ControlNotification {
  kFocusOut,   // an edit lost the keyboard focus
  kClicked,    // a button, check box or radio button was clicked
  kActivated,  // the user picked a combo box item; argument: its index
  kStepped,    // an up-down control stepped; argument: the delta (-1 = up)
  kSlid,       // the user moved a trackbar's thumb; argument: its position
};

struct ControlEvent {
  int controlId = 0;
  ControlNotification notification = ControlNotification::kClicked;
  int argument = 0;
};

class MessageHandlers {
 public:
  virtual ~MessageHandlers() = default;
  // Variable to control.
  virtual void UpdateControl() {}
  // Control to variable.
  virtual void ReadControl() {}
  virtual void OnMessage(const ControlEvent& event) { (void)event; }

  VarlowDialogProcessor* dialog = nullptr;
  int controlId = 0;
  // Refreshed after every change this handler announces; may be null.
  MessageHandlers* linked = nullptr;
  // The dialog deletes the handler when its window is destroyed.
  bool owned = false;

 protected:
  bool IsMine(const ControlEvent& event, ControlNotification notification) const {
    return dialog && event.controlId == controlId && event.notification == notification;
  }
  // The linked handler refreshes its control, then the dialog hears of it.
  void Announce();
};

// A text bound to a buffer of bufferSize bytes, its terminating zero
// included: a longer text is cut to bufferSize - 1 bytes.
class TextHandler : public MessageHandlers {
 public:
  TextHandler(std::string* text, size_t bufferSize) : text_(text), bufferSize_(bufferSize) {}

 protected:
  // Stores the text cut to the buffer; true when the bound text changed.
  bool Store(const std::string& text);

  std::string* text_;
  size_t bufferSize_;
};

class EditTextHandler : public TextHandler {
 public:
  using TextHandler::TextHandler;
  void UpdateControl() override;
  void ReadControl() override;
  void OnMessage(const ControlEvent& event) override;
};

// An edit bound to a number kept between min and max; read when the edit
// loses the focus, shown again as the number it became.
template <typename T>
class EditBoxHandler : public MessageHandlers {
 public:
  EditBoxHandler(T* value, T min, T max) : value_(value), min_(min), max_(max) {}
  void UpdateControl() override;
  void ReadControl() override;
  void OnMessage(const ControlEvent& event) override {
    if (IsMine(event, ControlNotification::kFocusOut)) ReadControl();
  }

 private:
  T* value_;
  T min_, max_;
};

// Up-down arrows bound to an int: the up arrow (delta -1) raises the value.
template <typename T>
class VarlowSpinControl : public MessageHandlers {
 public:
  VarlowSpinControl(T* value, T min, T max) : value_(value), min_(min), max_(max) {}
  void OnMessage(const ControlEvent& event) override;

 private:
  T* value_;
  T min_, max_;
};

// Numbers of int and double; the members are defined for these only.
template <>
void EditBoxHandler<int>::UpdateControl();
template <>
void EditBoxHandler<int>::ReadControl();
template <>
void EditBoxHandler<double>::UpdateControl();
template <>
void EditBoxHandler<double>::ReadControl();
template <>
void VarlowSpinControl<int>::OnMessage(const ControlEvent& event);

// A trackbar bound to an int: the control takes the range min..max and the
// value. When the user leaves the thumb at another position than the value,
// the value takes it, the linked handler (the edit beside the trackbar)
// shows it and the dialog hears of it; the same position changes nothing.
class IntSliderHandler : public MessageHandlers {
 public:
  IntSliderHandler(int* value, int min, int max) : value_(value), min_(min), max_(max) {}
  void UpdateControl() override;
  void OnMessage(const ControlEvent& event) override;

 private:
  int* value_;
  int min_, max_;
};

// A check box bound to a bool; every click announces, changed or not.
class CheckBoxHandler : public MessageHandlers {
 public:
  explicit CheckBoxHandler(bool* value) : value_(value) {}
  void UpdateControl() override;
  void OnMessage(const ControlEvent& event) override;

 private:
  bool* value_;
};

// A combo box listing the strings of a null-terminated list whose bit
// (n mod 32) is set in the mask, bound to the chosen string's number n.
class ComboBoxHandler : public MessageHandlers {
 public:
  ComboBoxHandler(int* value, const char* const* strings, uint32_t mask)
      : value_(value), strings_(strings), mask_(mask) {}
  void UpdateControl() override;
  void OnMessage(const ControlEvent& event) override;

 private:
  int* value_;
  const char* const* strings_;
  uint32_t mask_;
};

// A button that lets the user pick a file for a bound path, usually linked
// to the edit that shows the path.
class BrowseButtonHandler : public TextHandler {
 public:
  BrowseButtonHandler(std::string* path, size_t bufferSize, bool open, std::string defaultExtension,
                      unsigned flags, std::string filter, std::string title)
      : TextHandler(path, bufferSize),
        open_(open),
        defaultExtension_(std::move(defaultExtension)),
        flags_(flags),
        filter_(std::move(filter)),
        title_(std::move(title)) {}
  void OnMessage(const ControlEvent& event) override;

 private:
  bool open_;
  std::string defaultExtension_;
  unsigned flags_;
  std::string filter_, title_;
};

// Hands every control notification of a window to one function of the
// window, so that a window keeps its reactions to its controls in one place.
class ControlEventHandler : public MessageHandlers {
 public:
  explicit ControlEventHandler(std::function<void(const ControlEvent&)> react)
      : react_(std::move(react)) {}
  void OnMessage(const ControlEvent& event) override { react_(event); }

 private:
  std::function<void(const ControlEvent&)> react_;
};

// Hands one control's notifications of one kind to a function, for controls
// whose change is more than a bound variable.
class ControlCallback : public MessageHandlers {
 public:
  ControlCallback(ControlNotification notification, std::function<void(int argument)> callback)
      : notification_(notification), callback_(std::move(callback)) {}
  void OnMessage(const ControlEvent& event) override {
    if (IsMine(event, notification_)) callback_(event.argument);
  }

 private:
  ControlNotification notification_;
  std::function<void(int)> callback_;
};

}  // namespace framework::ui

// The base of the plug-ins' modal dialogs (the about box and the setup
// dialogs): the framework's dialog controller with the plug-ins' own place
// for window positions, controls placed by dialog units as the templates give
// them, and the edit-and-trackbar pair bound to one double. User-interface
// thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QSlider>
#include <memory>
#include <vector>

#include "framework/ui/MessageHandlers.h"
#include "framework/ui/VarlowDialog.h"

namespace pluginshell {

// The plug-ins' key under the settings root; positions go under
// "WindowPositions\<key>" there, shared by every plug-in.
inline constexpr const char* kPluginSettingsKey = "KelvanePlugins";

// Restores the window's saved place under the plug-ins' key (true when it
// should be shown maximised, or when without a place its size was scaled);
// saves it (nothing while minimised).
bool RestorePluginWindowPosition(QWidget* window, const char* key, double widthScale,
                                 double heightScale);
void SavePluginWindowPosition(QWidget* window, const char* key);

class VarlowDialogBase : public framework::ui::VarlowDialog {
 public:
  VarlowDialogBase(int templateId, QWidget* parent) : VarlowDialog(templateId, parent) {}

  // The name under which the window's place is kept; null keeps none.
  virtual const char* GetWindowPositionKey() const { return nullptr; }

  // Runs the dialog modally over the parent the explorer passed (a QWidget*,
  // may be null). Nothing without an application object, which the explorer
  // owns: a plug-in never makes one. Returns what ended the dialog, -1 when
  // it was not shown.
  int RunModal(void* parent);

  bool OnInitDialog() override;
  void OnDestroy() override;

 protected:
  // Puts the control at x, y with size cx, cy in dialog units of the window's
  // font and registers it under the id (ids below 0 are not registered).
  void Place(QDialog* window, QWidget* control, int id, int x, int y, int cx, int cy);
  // The window's size in dialog units, fixed when not resizable; applied
  // when the dialog initialises, when the texts are known.
  void SizeWindow(QDialog* window, int cx, int cy, bool resizable);

 private:
  struct PlacedControl {
    QPointer<QWidget> control;
    QRect units;  // in dialog units
  };
  static void PlaceAt(const PlacedControl& placed, double unitX, double unitY);
  // Lays the controls out again with room for their texts and sizes the window.
  void FitToTexts(QDialog* window);

  std::vector<PlacedControl> placed_;
  QSize templateSize_;
  QPointer<QDialog> shownWindow_;
  bool resizable_ = true;
};

// The plug-ins' edit box bound to a double kept within min..max: shown as
// "%1.3f", read back when it loses the focus (text that is no number becomes
// the minimum), announced when the value changed.
template <typename T>
class EditBoxHandler;

template <>
class EditBoxHandler<double> : public framework::ui::MessageHandlers {
 public:
  EditBoxHandler(double* value, double min, double max) : value_(value), min_(min), max_(max) {}
  void UpdateControl() override;
  void ReadControl() override;
  void OnMessage(const framework::ui::ControlEvent& event) override;

 private:
  double* value_;
  double min_, max_;
};

// A trackbar over 0 to 2000 bound to a double: position p stands for
// min + (max - min) (p / 2000)^power, so that with a power above 1 small
// values get more of the track. Only the user's moves store a value.
class SliderHandler : public framework::ui::MessageHandlers {
 public:
  static constexpr int kPositions = 2000;

  SliderHandler(double* value, double min, double max, double power);
  ~SliderHandler() override;

  // Follows the trackbar from now on.
  void Attach(QSlider* slider);
  void UpdateControl() override;
  // The user moved the trackbar to the position.
  void OnPosition(int position);

  // The position that shows the value, and the value a position stands for.
  int PositionOf(double value) const;
  double ValueAt(int position) const;

 private:
  double* value_;
  double min_, max_, power_;
  QPointer<QSlider> slider_;
  // Parent of the connection to the trackbar, so that it goes with the handler.
  std::unique_ptr<QObject> context_;
};

// Binds the edit and the trackbar of the dialog to one double with the same
// range: an edit handler and a trackbar handler, linked to each other, both
// owned by the dialog (edit first). Call while the dialog initialises, when
// its controls exist. Returns the edit's handler.
framework::ui::MessageHandlers* BindEditAndSlider(VarlowDialogBase& dialog, int editId,
                                                  int sliderId, double* value, double min,
                                                  double max, double power);

}  // namespace pluginshell

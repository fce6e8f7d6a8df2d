#include "plugins/shell/VarlowDialogBase.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>
#include <cstdio>

#include "framework/ui/EditValues.h"
#include "framework/ui/QtWindowGeometry.h"
#include "platform/Registry.h"

namespace pluginshell {
namespace {

// The templates were laid out for a font whose letters are narrower than most:
// measured as the average advance of the alphabet in both cases, as dialog
// units are defined, rather than by the font's average character width, the
// texts of the labels fit their places in the fonts a desktop offers.
int DialogUnitsX(const QWidget* window, int units) {
  const int alphabet =
      QFontMetrics(window->font())
          .horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int baseUnit = (alphabet / 26 + 1) / 2;
  return (units * baseUnit + 2) / 4;
}

int DialogUnitsY(const QWidget* window, int units) {
  return (units * QFontMetrics(window->font()).height() + 4) / 8;
}

// The settings store of this plug-in's window places. The settings code
// keeps its per-user store on the heap for the life of the process; the copy
// of that code inside a plug-in goes when the plug-in is unloaded and would
// leave its store behind at every unload. A store of the plug-in's own,
// destroyed with it, reads and writes the same file.
void UsePluginStore() {
  static platform::Registry store(platform::Registry::DefaultFilePath());
  platform::Registry::SetInstance(&store);
}

}  // namespace

bool RestorePluginWindowPosition(QWidget* window, const char* key, double widthScale,
                                 double heightScale) {
  UsePluginStore();
  return framework::ui::RestoreWindowPosition(window, key, widthScale, heightScale,
                                              kPluginSettingsKey);
}

void SavePluginWindowPosition(QWidget* window, const char* key) {
  UsePluginStore();
  framework::ui::SaveWindowPosition(window, key, kPluginSettingsKey);
}

int VarlowDialogBase::RunModal(void* parent) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return -1;
  SetParentWindow(static_cast<QWidget*>(parent));
  const int result = DoModal();
  // The kit leaves the closed window to the event loop to delete. Its code
  // lives in this plug-in, which the explorer may unload as soon as the
  // export returns: the window goes now.
  delete shownWindow_.data();
  return result;
}

bool VarlowDialogBase::OnInitDialog() {
  shownWindow_ = GetWindow();
  // The template's size, now that the kit has fitted the window to its
  // content; the kit then takes it as the size the dialog opened with.
  // A control that needed more room than its template gave keeps the
  // template's margin to the window's edge.
  if (QDialog* window = GetWindow(); window && !templateSize_.isEmpty()) {
    const QRect content = window->childrenRect();
    const QSize size = templateSize_.expandedTo(
        QSize(content.right() + 1 + DialogUnitsX(window, 7), content.bottom() + 1));
    window->resize(size);
    if (!resizable_) window->setFixedSize(size);
  }
  const bool result = VarlowDialog::OnInitDialog();
  if (const char* key = GetWindowPositionKey(); key && GetWindow())
    RestorePluginWindowPosition(GetWindow(), key, 1.0, 1.0);
  return result;
}

void VarlowDialogBase::OnDestroy() {
  if (const char* key = GetWindowPositionKey(); key && GetWindow())
    SavePluginWindowPosition(GetWindow(), key);
  VarlowDialog::OnDestroy();
}

void VarlowDialogBase::Place(QDialog* window, QWidget* control, int id, int x, int y, int cx,
                             int cy) {
  control->setParent(window);
  control->setGeometry(DialogUnitsX(window, x), DialogUnitsY(window, y), DialogUnitsX(window, cx),
                       DialogUnitsY(window, cy));
  if (id >= 0) RegisterItem(id, control);
}

void VarlowDialogBase::SizeWindow(QDialog* window, int cx, int cy, bool resizable) {
  templateSize_ = QSize(DialogUnitsX(window, cx), DialogUnitsY(window, cy));
  resizable_ = resizable;
}

void EditBoxHandler<double>::UpdateControl() {
  if (!dialog) return;
  char text[30];
  std::snprintf(text, sizeof text, "%1.3f", *value_);
  dialog->SetItemTextIfChanged(controlId, text);
}

void EditBoxHandler<double>::ReadControl() {
  if (!dialog) return;
  const double value = framework::ui::ParseEditDouble(dialog->GetItemText(controlId), min_, max_);
  // A NaN on either side counts as a change.
  if (!(value == *value_)) {
    *value_ = value;
    Announce();
  }
  UpdateControl();
}

void EditBoxHandler<double>::OnMessage(const framework::ui::ControlEvent& event) {
  if (IsMine(event, framework::ui::ControlNotification::kFocusOut)) ReadControl();
}

SliderHandler::SliderHandler(double* value, double min, double max, double power)
    : value_(value), min_(min), max_(max), power_(power) {}

SliderHandler::~SliderHandler() = default;

void SliderHandler::Attach(QSlider* slider) {
  slider_ = slider;
  context_ = std::make_unique<QObject>();
  if (!slider) return;
  QObject::connect(slider, &QSlider::valueChanged, context_.get(),
                   [this](int position) { OnPosition(position); });
}

int SliderHandler::PositionOf(double value) const {
  double share = (value - min_) / (max_ - min_);
  // Values outside the range, or none at all, keep the thumb on the track.
  if (!(share > 0)) share = 0;
  if (share > 1) share = 1;
  return int(kPositions * std::pow(share, 1 / power_) + 0.5);
}

double SliderHandler::ValueAt(int position) const {
  return min_ + (max_ - min_) * std::pow(double(position) / kPositions, power_);
}

void SliderHandler::UpdateControl() {
  if (!slider_) return;
  // Setting the range or the position is no move of the user's.
  const QSignalBlocker blocker(slider_.data());
  slider_->setRange(0, kPositions);
  slider_->setValue(PositionOf(*value_));
}

void SliderHandler::OnPosition(int position) {
  const double value = ValueAt(position);
  if (value == *value_) return;
  *value_ = value;
  Announce();
}

framework::ui::MessageHandlers* BindEditAndSlider(VarlowDialogBase& dialog, int editId,
                                                  int sliderId, double* value, double min,
                                                  double max, double power) {
  auto* edit = dialog.AddHandler(new EditBoxHandler<double>(value, min, max), editId);
  auto* slider = new SliderHandler(value, min, max, power);
  dialog.AddHandler(slider, sliderId);
  slider->Attach(qobject_cast<QSlider*>(dialog.GetItem(sliderId)));
  edit->linked = slider;
  slider->linked = edit;
  return edit;
}

}  // namespace pluginshell

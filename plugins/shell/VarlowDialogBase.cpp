#include "plugins/shell/VarlowDialogBase.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/ui/EditValues.h"
#include "framework/ui/QtWindowGeometry.h"

namespace pluginshell {
namespace {

// Pixels per dialog unit across: a quarter of the average advance of the
// alphabet in both cases, as dialog units are defined.
double UnitX(const QWidget* window) {
  const int alphabet =
      QFontMetrics(window->font())
          .horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return ((alphabet / 26 + 1) / 2) / 4.0;
}

// Pixels per dialog unit down: an eighth of the font's height.
double UnitY(const QWidget* window) {
  return QFontMetrics(window->font()).height() / 8.0;
}

}  // namespace

bool RestorePluginWindowPosition(QWidget* window, const char* key, double widthScale,
                                 double heightScale) {
  return framework::ui::RestoreWindowPosition(window, key, widthScale, heightScale,
                                              kPluginSettingsKey);
}

void SavePluginWindowPosition(QWidget* window, const char* key) {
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
  if (QDialog* window = GetWindow(); window && !templateSize_.isEmpty()) FitToTexts(window);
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
  placed_.push_back({control, QRect(x, y, cx, cy)});
  PlaceAt(placed_.back(), UnitX(window), UnitY(window));
  if (id >= 0) RegisterItem(id, control);
}

void VarlowDialogBase::PlaceAt(const PlacedControl& placed, double unitX, double unitY) {
  if (!placed.control) return;
  const QRect& u = placed.units;
  placed.control->setGeometry(int(u.x() * unitX + 0.5), int(u.y() * unitY + 0.5),
                              int(u.width() * unitX + 0.5), int(u.height() * unitY + 0.5));
}

void VarlowDialogBase::SizeWindow(QDialog* /*window*/, int cx, int cy, bool resizable) {
  templateSize_ = QSize(cx, cy);
  resizable_ = resizable;
}

void VarlowDialogBase::FitToTexts(QDialog* window) {
  // The templates were laid out for a font narrower than a desktop's: the
  // unit across grows until every one-line text fits its place, so that all
  // controls keep their places relative to one another and nothing is cut.
  double unitX = UnitX(window);
  const double unitY = UnitY(window);
  for (const PlacedControl& placed : placed_) {
    const auto* label = qobject_cast<const QLabel*>(placed.control.data());
    if (!label || label->wordWrap() || label->text().isEmpty() || placed.units.width() <= 0)
      continue;
    unitX = std::max(unitX, label->sizeHint().width() / double(placed.units.width()));
  }
  for (const PlacedControl& placed : placed_) {
    PlaceAt(placed, unitX, unitY);
    // A text that wraps gets the lines it needs.
    auto* label = qobject_cast<QLabel*>(placed.control.data());
    if (label && label->wordWrap())
      label->resize(label->width(),
                    std::max(label->height(), label->heightForWidth(label->width())));
  }
  const QRect content = window->childrenRect();
  const int margin = int(7 * unitY + 0.5);
  const QSize size =
      QSize(int(templateSize_.width() * unitX + 0.5), int(templateSize_.height() * unitY + 0.5))
          .expandedTo(
              QSize(content.right() + 1 + int(7 * unitX + 0.5), content.bottom() + 1 + margin));
  window->resize(size);
  if (!resizable_) window->setFixedSize(size);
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

/*
 * Lets the user change how a document's colours are mapped, with edit boxes, sliders and a check
 * box that all show one set of numbers, values_. RefreshFromDocument reads the grid's mapping into
 * values_ and shows it; a user's change goes the other way, into values_ first and then through
 * TellDocument to the document. The document and the view are set by separate calls, and both are
 * let go when their view closes.
 */
#include "app/tools/ColourMapping.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cmath>
#include <vector>

#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "app/tools/IterMovieFrames.h"
#include "app/tools/TickedSlider.h"
#include "engine/IterDataInterface.h"
#include "framework/ui/EditValues.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/WidgetDialogProcessor.h"

namespace app::tools {

using framework::ui::ControlNotification;

namespace {

// The speed slider's range; SpeedToSlider and SliderToSpeed convert between its positions and
// speeds.
constexpr int kSpeedSteps = 1000;

std::string Fixed3(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%1.3f", value);
  return text;
}

}  // namespace

ColourMapping::ColourMapping() : VarlowDialog(kTemplateId) {}

ColourMapping::~ColourMapping() {
  // Done while the members still exist, since the window's handlers capture `this`.
  DestroyWindow();
}

void ColourMapping::Open() {
  modeless = true;
  Create();
}

void ColourMapping::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Colour Mapping"));
  window->setSizeGripEnabled(true);
  std::vector<int> ticks;
  // Ticks stand at the whole speeds 1 to 29, placed by the same conversion as the slider itself,
  // so they agree with the positions it shows.
  for (int speed = 1; speed <= 29; ++speed) ticks.push_back(SpeedToSlider(speed));
  const struct {
    const char* label;
    int edit, slider;
    QSlider* control;
  } rows[] = {
      {"O&ffset:", kOffsetEdit, kOffsetSlider, new QSlider(Qt::Horizontal, window)},
      {"&Speed:", kSpeedEdit, kSpeedSlider, new TickedSlider(window, ticks)},
      {"&Acceleration:", kAccelerationEdit, kAccelerationSlider,
       new QSlider(Qt::Horizontal, window)},
  };
  // The rows land at 8, 30 and 52, which leaves 74 for the check box placed by hand below. Another
  // row would need the check box and the buttons moved.
  int y = 8;
  for (const auto& row : rows) {
    auto* label = new QLabel(QString::fromUtf8(row.label), window);
    Place(label, 0, {7, y + 2, 54, 8});
    auto* edit = new QLineEdit(window);
    Place(edit, row.edit, {62, y, 29, 12});
    label->setBuddy(edit);
    Place(row.control, row.slider, {94, y - 1, 117, 15});
    y += 22;
  }
  Place(new QCheckBox(QStringLiteral("&Interpolate colours"), window), kInterpolate,
        {7, 74, 100, 10});
  Place(new QPushButton(QStringLiteral("&Reset"), window), kReset, {7, 92, 50, 14});
  Place(new QPushButton(QStringLiteral("Close"), window), framework::ui::IDCANCEL,
        {107, 92, 50, 14});
  Place(new QPushButton(QStringLiteral("&Help"), window), framework::ui::kHelpCommand,
        {161, 92, 50, 14});
  // The sliders widen with the window; the buttons keep to its bottom.
  layout = {{kOffsetSlider, 1, 2},
            {kSpeedSlider, 1, 2},
            {kAccelerationSlider, 1, 2},
            {kInterpolate, 2, 0},
            {kReset, 2, 0},
            {framework::ui::IDCANCEL, 0, 0},
            {framework::ui::kHelpCommand, 0, 0}};
}

bool ColourMapping::OnInitDialog() {
  for (int id : {kOffsetSlider, kSpeedSlider, kAccelerationSlider}) {
    AddHandler(
        new framework::ui::ControlCallback(ControlNotification::kSlid,
                                           [this, id](int position) { OnSlider(id, position); }),
        id);
  }
  // Edits are taken when the box loses the focus, not at each key, so a half-typed number is
  // neither limited nor sent.
  for (int id : {kOffsetEdit, kSpeedEdit, kAccelerationEdit}) {
    AddHandler(new framework::ui::ControlCallback(ControlNotification::kFocusOut,
                                                  [this, id](int) { OnEdited(id); }),
               id);
  }
  VarlowDialog::OnInitDialog();
  // The ranges must be set before ShowValues, because a slider holds its position within the range
  // it has at that moment.
  SetSliderRange(kOffsetSlider, 0, kMaxOffset);
  SetSliderRange(kSpeedSlider, 0, kSpeedSteps);
  SetSliderRange(kAccelerationSlider, AccelerationToSlider(kMinAcceleration),
                 AccelerationToSlider(kMaxAcceleration));
  ShowValues();
  return true;
}

void ColourMapping::ShowValues() {
  // Lets RefreshFromDocument run while the window is closed; OnInitDialog shows the values when it
  // opens.
  if (!GetWindow()) return;
  SetItemInt(kOffsetEdit, values_.offset);
  SetSliderPosition(kOffsetSlider, values_.offset);
  SetItemText(kSpeedEdit, Fixed3(values_.speed));
  SetSliderPosition(kSpeedSlider, SpeedToSlider(values_.speed));
  SetItemText(kAccelerationEdit, Fixed3(values_.acceleration));
  SetSliderPosition(kAccelerationSlider, AccelerationToSlider(values_.acceleration));
  SetItemChecked(kInterpolate, values_.interpolate);
}

void ColourMapping::OnEdited(int id) {
  const std::string text = GetItemText(id);
  if (id == kOffsetEdit) {
    values_.offset = framework::ui::ParseEditIntClamped(text, 0, kMaxOffset);
  } else if (id == kSpeedEdit) {
    values_.speed = framework::ui::ParseEditDouble(text, kMinSpeed, kMaxSpeed);
  } else {
    values_.acceleration = framework::ui::ParseEditDouble(text, kMinAcceleration, kMaxAcceleration);
  }
  // Rewrites the edited box as well, so it shows the number actually taken, and moves the slider
  // to match.
  ShowValues();
  TellDocument();
}

// Only the matching edit box is rewritten; the slider being dragged is left alone.
void ColourMapping::OnSlider(int id, int position) {
  if (id == kSpeedSlider) {
    values_.speed = SliderToSpeed(position);
    SetItemText(kSpeedEdit, Fixed3(values_.speed));
  } else if (id == kAccelerationSlider) {
    values_.acceleration = SliderToAcceleration(position);
    SetItemText(kAccelerationEdit, Fixed3(values_.acceleration));
  } else {
    // The offset slider runs from 0 to kMaxOffset, so its position is the offset and needs no
    // conversion.
    values_.offset = position;
    SetItemInt(kOffsetEdit, values_.offset);
  }
  TellDocument();
}

void ColourMapping::OnCommand(int id) {
  if (id == kInterpolate) {
    // The flag is flipped here and the box then set from it, so the two agree whatever state the
    // click left the box in.
    values_.interpolate = !values_.interpolate;
    SetItemChecked(kInterpolate, values_.interpolate);
    TellDocument();
  } else if (id == kReset) {
    Reset();
  } else {
    VarlowDialog::OnCommand(id);
  }
}

void ColourMapping::Reset() {
  values_.offset = 0;
  values_.speed = 1.0;
  values_.acceleration = 1.0;
  values_.interpolate = false;
  ShowValues();
  TellDocument();
}

// Only shows what it read and does not call TellDocument, so a refresh causes no colour change. A
// null document or one without a grid leaves the previous values standing.
void ColourMapping::RefreshFromDocument(CZephonDoc* document) {
  document_ = document;
  if (document_ && document_->Grid()) {
    engine::ColourMapParams mapping;
    document_->Grid()->GetColourMapping(&mapping);
    values_.offset = mapping.offset;
    values_.acceleration = mapping.acceleration;
    values_.speed = mapping.speed;
    values_.interpolate = mapping.interpolate;
  }
  ShowValues();
}

void ColourMapping::ForgetDocument(const CZephonDoc* document) {
  // Compares pointers only, so a document other than the current one changes nothing.
  if (document_ == document) document_ = nullptr;
}

// Changes the attached view and the caption only; the document and the values stay until
// RefreshFromDocument is called.
void ColourMapping::Bind(ExploredView* view) {
  view_ = view;
  attachedView = view ? &view->Widget() : nullptr;
  if (GetWindow()) UpdateCaption();
}

void ColourMapping::OnNotice(const ViewNotice& notice) {
  if (notice.what != Notice::kViewClosing || !notice.view) return;
  // Checked apart from view_, because the document may belong to a view other than the bound one.
  ForgetDocument(notice.view->GetDocument());
  if (view_ == notice.view) Bind(nullptr);
}

void ColourMapping::TellDocument() {
  // Without a grid the change stays in values_ and the window.
  if (!document_ || !document_->Grid()) return;
  engine::ColourMapParams mapping;
  // Starts from the grid's present mapping, so whatever else the structure holds goes back
  // unchanged and only the four values edited here are replaced.
  document_->Grid()->GetColourMapping(&mapping);
  mapping.offset = values_.offset;
  mapping.acceleration = values_.acceleration;
  mapping.speed = values_.speed;
  mapping.interpolate = values_.interpolate;
  document_->OnColoursChanged(mapping);
}

}  // namespace app::tools

/*
 * Turns a fractal location into editable text, and typed text back into moves of the view.
 * UpdateLocation and its helpers write the fields from the bound location, plus any zoom a preview
 * is ahead by, and OnNotice calls them as the view reports changes. In the other direction
 * OnControl waits until a field loses the focus or the arrows step, then hands over to the handler
 * for that field. Bind must supply a view and a location first: without them the updates and
 * handlers return without effect.
 */
#include "app/tools/SetLocationDialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "engine/FixedNumber.h"
#include "engine/FractalLocation.h"
#include "framework/NumberText.h"
#include "framework/ui/EditValues.h"
#include "framework/ui/ElidedLabel.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/UpDownArrows.h"

namespace app::tools {

namespace {

// The decimal exponents a magnification is written with; far deeper than
// any location reaches.
constexpr double kLongestExponent = 1e6;
// Centre texts are read up to this many bytes, zoom and rotation texts up to
// 29.
constexpr size_t kCentreTextLength = 3159;
constexpr size_t kShortTextLength = 29;
// The range the arrows step the zoom count within. A negative count is a magnification below 1: -1
// gives 2^-1 = 0.5.
constexpr double kMinZoomCount = -200;
constexpr double kMaxZoomCount = 10000;

// The largest double has 309 digits before the point, so the fixed formats used here fit the
// buffer; snprintf would cut anything longer and still end it with a null.
std::string Printed(const char* format, double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string LocationZoomText(double zoomCount) {
  if (zoomCount < 100) return Printed("%2.3f", zoomCount);
  if (zoomCount < 1000) return Printed("%2.2f", zoomCount);
  return Printed("%2.1f", zoomCount);
}

// Works from the decimal logarithm rather than from the magnification itself. For 20 zooms g is
// 1048576 and the logarithm 6.0206, which splits into exponent 6 and mantissa 1.049, giving
// "1.049e+006 = 1.049 million".
std::string MagnificationText(double zoomCount) {
  const double g = std::exp2(zoomCount);
  // Also takes infinite and NaN counts, which the split into exponent and mantissa below could not
  // handle.
  if (!std::isfinite(zoomCount) || g < 10) return Printed("%1.3f", g);
  // The power of ten from the zoom count: 2^zoomCount overflows a double
  // past 1024 zooms.
  const double decimal = zoomCount * std::log10(2.0);
  double exponent = std::floor(decimal);
  double mantissa = std::pow(10.0, decimal - exponent);
  // A mantissa such as 9.9996 would print as "10.000" at three decimals, so it is carried into the
  // exponent: 9.9996e5 becomes 1.000e+006.
  if (std::round(mantissa * 1000) >= 10000) {
    mantissa /= 10;
    exponent += 1;
  }
  // Beyond any depth a location reaches, the count of doublings says it.
  if (exponent >= kLongestExponent) return "2^" + Printed("%.6g", zoomCount);
  std::string text = Printed("%.3f", mantissa) + "e+" + Printed("%03.0f", exponent);
  // In words only while they are few: a deep one would need more of them
  // than the line holds.
  if (exponent >= 12) return text;
  const struct {
    double size;
    const char* words;
  } kUnits[] = {{1e9, " thousand million"}, {1e6, " million"}, {1e3, " thousand"}, {1, ""}};
  // Largest unit first, so the first one that fits is the right one. g is at least 10 here, so the
  // last entry, 1, catches whatever is below a thousand: 32 gives "3.200e+001 = 32.00".
  for (const auto& unit : kUnits) {
    if (g < unit.size) continue;
    const double h = g / unit.size;
    return text + " = " + Printed(h < 10 ? "%1.3f" : h < 100 ? "%2.2f" : "%3.1f", h) + unit.words;
  }
  return text;
}

// A quarter turn backwards, -pi/2, becomes 3 pi/2 and reads "270.0".
std::string RotationText(double radians) {
  if (radians < 0) {
    radians = std::fmod(radians, 2 * std::numbers::pi);
    if (radians < 0) radians += 2 * std::numbers::pi;
  }
  // An upright frame's angle, and whole negative turns (fmod keeps the
  // sign), come out as -0.
  if (radians == 0) radians = 0;
  return Printed("%2.1f", radians * 180 / std::numbers::pi);
}

SetLocationDialog::SetLocationDialog() : VarlowDialog(kTemplateId) {}

// Labels placed with id 0 are never looked up again; the controls that are read, written or laid
// out later get their own ids. Each edit's label is its buddy, so the marked letter moves the
// focus into the field.
void SetLocationDialog::CreateContent(QDialog* window) {
  window->setWindowTitle("Set Location");
  const auto edit = [&](const char* text, int id, int y, int width) {
    auto* label = new QLabel(text, window);
    Place(label, 0, {7, y + 2, 56, 9});
    auto* line = new QLineEdit(window);
    label->setBuddy(line);
    return Place(line, id, {66, y, width, 13});
  };
  edit("&Real:", kRealId, 7, 163);
  edit("&Imaginary:", kImaginaryId, 23, 163);
  edit("&Zooms:", kZoomsId, 39, 50);
  Place(new framework::ui::UpDownArrows(window), kZoomsSpinId, {116, 39, 10, 13});
  edit("Rot&ation:", kRotationId, 55, 50);
  Place(new QLabel("degrees", window), 0, {120, 57, 40, 9});
  Place(new QLabel("Magnification:", window), 0, {7, 73, 58, 9});
  // The text is made to fit; a font wider than the usual one cuts it with
  // an ellipsis rather than clipping it unseen.
  Place(new framework::ui::ElidedLabel(framework::ui::ElideAt::kEnd, window), kMagnificationId,
        {66, 73, 163, 9});
  Place(new QLabel("Height:", window), 0, {7, 84, 58, 9});
  Place(new QLabel(window), kHeightId, {66, 84, 163, 9});
  auto* close = new QPushButton("Close", window);
  Place(close, framework::ui::IDOK, {179, 37, 50, 14});
  Place(new QPushButton("&Help", window), framework::ui::kHelpCommand, {179, 55, 50, 14});
  // The cast relies on both controls being QLabels or derived from it.
  for (int id : {kMagnificationId, kHeightId})
    static_cast<QLabel*>(GetItem(id))->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // 0 moves with the width, 1 stretches with it, 2 stays.
  layout = {{kRealId, 1, 2},   {kImaginaryId, 1, 2},        {kMagnificationId, 1, 2},
            {kHeightId, 1, 2}, {framework::ui::IDOK, 0, 2}, {framework::ui::kHelpCommand, 0, 2}};
}

// The handler is in place before the base class initialises the dialog. The fields are filled
// last, and stay empty if no location is bound yet.
bool SetLocationDialog::OnInitDialog() {
  AddHandler(
      new framework::ui::ControlEventHandler([this](const auto& event) { OnControl(event); }), 0);
  const bool built = VarlowDialog::OnInitDialog();
  UpdateLocation(0);
  return built;
}

// For the first two notices the value is the zoom still pending. A closing view is compared with
// the bound one, so that another view's closing does not detach this window.
void SetLocationDialog::OnNotice(const ViewNotice& notice) {
  if (notice.what == Notice::kLocation || notice.what == Notice::kPendingZoom) {
    UpdateLocation(notice.value);
  } else if (notice.what == Notice::kRotation) {
    UpdateRotation(notice.value);
  } else if (notice.what == Notice::kViewClosing && notice.view == view_) {
    Bind(nullptr, nullptr);
  }
}

// Keeps plain pointers and owns neither object, so both must outlive the binding. The fields are
// not rewritten here; UpdateLocation does that.
void SetLocationDialog::Bind(ExploredView* view, engine::FractalLocation* location) {
  view_ = view;
  location_ = location;
  attachedView = view ? &view->Widget() : nullptr;
  if (view) UpdateCaption();
}

void SetLocationDialog::UpdateZoomText(double pendingZoom) {
  if (!location_ || !GetWindow()) return;
  SetItemText(kZoomsId, LocationZoomText(location_->zoomCount + pendingZoom));
}

void SetLocationDialog::UpdateRotation(double radians) {
  if (!location_ || !GetWindow()) return;
  SetItemText(kRotationId, RotationText(radians));
}

// A pending zoom changes the zoom count, magnification and height shown, while the centre and
// rotation are the location's own.
void SetLocationDialog::UpdateLocation(double pendingZoom) {
  if (!location_ || !GetWindow()) return;
  UpdateZoomText(pendingZoom);
  engine::FixedNumber x, y;
  location_->GetCentre(&x, &y);
  const int bits = location_->precisionBits + 3;
  SetItemText(kRealId, x.Format(bits, true));
  SetItemText(kImaginaryId, y.Format(bits, true));
  UpdateRotation(location_->rotation);
  SetItemText(kMagnificationId, MagnificationText(location_->zoomCount + pendingZoom));
  engine::FixedNumber height;
  location_->GetHeight(height);
  // Each pending zoom halves the height: 2 zooms scale it by 2^-2 = 0.25.
  height.ScaleBy(std::exp2(-pendingZoom));
  // The first character is the sign's place, which a height has no use for.
  SetItemText(kHeightId, height.Format(bits, true).substr(1));
}

void SetLocationDialog::OnControl(const framework::ui::ControlEvent& event) {
  using framework::ui::ControlNotification;
  if (event.notification == ControlNotification::kStepped && event.controlId == kZoomsSpinId) {
    OnZoomsStepped(event.argument);
    return;
  }
  // Text is taken when the field is left, so a half-typed number never moves the view.
  if (event.notification != ControlNotification::kFocusOut) return;
  switch (event.controlId) {
    case kRealId:
      OnCentreTyped(true);
      break;
    case kImaginaryId:
      OnCentreTyped(false);
      break;
    case kZoomsId:
      OnZoomsTyped();
      break;
    case kRotationId:
      OnRotationTyped();
      break;
    default:
      break;
  }
}

// The calculation is stopped before the location changes, and each path after that ends in the
// restart. The new text may also call for another zoom count, returned in zoomChange.
void SetLocationDialog::OnCentreTyped(bool real) {
  if (!view_ || !location_) return;
  CZephonDoc* doc = view_->GetDocument();
  if (!doc) return;
  doc->StopCalculation();
  const std::string text =
      framework::ui::CutText(GetItemText(real ? kRealId : kImaginaryId), kCentreTextLength);
  double zoomChange = 0;
  const bool changed = real ? location_->SetRealFromText(text, zoomChange)
                            : location_->SetImaginaryFromText(text, zoomChange);
  if (changed) {
    // The cells belong to the old centre, so they must go before the calculation restarts.
    doc->Grid()->Clear();
    view_->RefreshToolWindows();
    if (zoomChange != 0) view_->ChangeZoomCount(zoomChange, false);
  }
  // Nothing changed: the calculation goes on where it was, with its clock.
  doc->RestartCalculation(!changed, 1.0);
}

void SetLocationDialog::OnZoomsTyped() {
  if (!view_ || !location_) return;
  const std::optional<double> typed =
      framework::ui::ParseEditNumber(GetItemText(kZoomsId), kShortTextLength);
  if (!typed) return;
  const double change = *typed - location_->zoomCount;
  // Below 100 zooms the field shows three decimals, so merely leaving it can differ from the true
  // count by up to half of the last one: 12.34567 reads "12.346", a difference of 0.00033, and
  // nothing moves.
  if (std::fabs(change) <= 0.0005) return;
  view_->ChangeZoomCount(change, true);
  // Writes the location's own count back over the typed text.
  UpdateZoomText(0);
}

void SetLocationDialog::OnZoomsStepped(int delta) {
  if (!view_ || !location_) return;
  // The arrows' argument counts the opposite way to the value, hence the minus sign.
  const double value = StepEditDouble(-delta, kMinZoomCount, kMaxZoomCount);
  view_->ChangeZoomCount(value - location_->zoomCount, true);
  SelectItemText(kZoomsId);
}

void SetLocationDialog::OnRotationTyped() {
  if (!view_ || !location_) return;
  const std::optional<double> degrees =
      framework::ui::ParseEditNumber(GetItemText(kRotationId), kShortTextLength);
  if (!degrees) return;
  // The nearest turn to the angle typed: the field shows angles lifted into
  // 0..360, and typing back what it shows must not spin the picture round.
  const double change =
      std::remainder(*degrees * std::numbers::pi / 180 - location_->rotation, 2 * std::numbers::pi);
  // The remainder lies within half a turn either way. A frame at -90 degrees shows "270.0", and
  // typing 270 gives 360, which reduces to 0; at 10 degrees, typing 350 turns by -20 and not by
  // 340.
  if (std::fabs(change) > kRotationStep) view_->ApplyRotation(change);
}

}  // namespace app::tools

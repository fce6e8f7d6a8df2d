/*
 * Shows the bound document's Julia seed in two edits, applies what the user types there, and tells
 * the views through the notice board whether to draw seed markers. Bind chooses the view and
 * document, and Refresh fills the edits from the document. In the other direction, typing sets a
 * flag, and leaving the edit makes OnSeedTyped parse the text and pass the seed to the document.
 * The board's entry depends on the view, on whether the window exists and on displaySeeds, so the
 * code publishes it again when one of these changes.
 */
#include "app/tools/JuliaSeed.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "engine/Calculator.h"
#include "engine/FixedNumber.h"
#include "engine/FractalLocation.h"
#include "engine/PluginInfo.h"
#include "framework/ui/EditValues.h"
#include "framework/ui/MessageHandlers.h"

namespace app::tools {

namespace {

// Longest seed text handed to the parser; longer input is cut first.
constexpr size_t kSeedTextLength = 3159;
// Seeds are shown with this many bits beyond the location's precision.
constexpr int kSeedExtraBits = 36;

constexpr const char* kDescription =
    "There are many different 'Julia sets', identified by a Julia seed number (shown above) "
    "which gives them a unique look. The best way to set the Julia seed is to left-click on a "
    "Mandelbrot image while holding down the Alt key, or to middle-click it where Alt-click "
    "moves the window. Alt+mouse-drag or middle-drag to animate the Julia seed. \nWhen 'Display "
    "Julia Seeds' is set the seed location will show up on Mandelbrot set "
    "windows as a crosshair. See the help for more information. ";

}  // namespace

JuliaSeed::JuliaSeed() : VarlowDialog(kTemplateId) {}

JuliaSeed::~JuliaSeed() {
  // Runs this class's OnDestroy, which takes the markers away.
  DestroyWindow();
  // OnDestroy leaves the bound view on the board; the empty entry removes that pointer before this
  // object is gone.
  Notices().SetSeeds({});
}

void JuliaSeed::CreateContent(QDialog* window) {
  window->setWindowTitle("Set Julia Seed");
  const char* labels[] = {"Julia &X:", "Julia &Y:"};
  const int ids[] = {kSeedXId, kSeedYId};
  for (int i = 0; i < 2; ++i) {
    auto* label = new QLabel(labels[i], window);
    Place(label, 0, {7, 9 + 16 * i, 36, 9});
    auto* edit = new QLineEdit(window);
    label->setBuddy(edit);
    Place(edit, ids[i], {44, 7 + 16 * i, 169, 13});
    // textEdited reports only the user's typing, not text set by the program, so Refresh can fill
    // the edits without marking them as typed.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this, i] { typed_[size_t(i)] = true; });
  }
  Place(new QCheckBox("&Display Julia seeds", window), kDisplaySeedsId, {7, 42, 110, 12});
  auto* description = new QLabel(window);
  description->setWordWrap(true);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Place(description, kDescriptionId, {7, 58, 206, 84});
  Place(new QPushButton("&Help", window), framework::ui::kHelpCommand, {109, 40, 50, 14});
  Place(new QPushButton("Close", window), framework::ui::IDOK, {163, 40, 50, 14});
  // 0 moves with the width, 1 stretches with it, 2 stays.
  layout = {{kSeedXId, 1, 2},
            {kSeedYId, 1, 2},
            {kDescriptionId, 1, 2},
            {framework::ui::kHelpCommand, 0, 2},
            {framework::ui::IDOK, 0, 2}};
}

bool JuliaSeed::OnInitDialog() {
  AddHandler(
      new framework::ui::ControlEventHandler([this](const auto& event) { OnControl(event); }), 0);
  // The binding takes the box's state: show the flag first.
  SetItemChecked(kDisplaySeedsId, displaySeeds);
  framework::ui::BindCheckBox(*this, kDisplaySeedsId, &displaySeeds);
  const bool built = VarlowDialog::OnInitDialog();
  // Cleared before the first Refresh, so typing left over from an earlier opening is not applied.
  typed_ = {};
  Refresh();
  InvalidateMarkers();
  SetItemText(kDescriptionId, kDescription);
  return built;
}

void JuliaSeed::OnDestroy() {
  // The markers are announced while the seeds are still published, then the base class closes, and
  // the last line switches them off on the board whatever GetWindow() returns by then.
  InvalidateMarkers();
  VarlowDialog::OnDestroy();
  Notices().SetSeeds({view_, false});
}

// Passing null lets go of both. The edits are not refilled here; the caller does that with
// Refresh, or a seed notice does.
void JuliaSeed::Bind(ExploredView* view, CZephonDoc* document) {
  view_ = view;
  document_ = document;
  attachedView = view ? &view->Widget() : nullptr;
  if (view) UpdateCaption();
  PublishSeeds();
}

void JuliaSeed::PublishSeeds() {
  Notices().SetSeeds({view_, GetWindow() != nullptr && displaySeeds});
}

void JuliaSeed::OnNotice(const ViewNotice& notice) {
  if (notice.what == Notice::kJuliaSeed) {
    if (view_) Refresh();
  } else if (notice.what == Notice::kViewClosing && notice.view == view_) {
    // Unbinding comes first, so that the OnDestroy run by DestroyWindow no longer publishes the
    // closing view.
    Bind(nullptr, nullptr);
    DestroyWindow();
  }
}

void JuliaSeed::Refresh() {
  if (!document_ || !GetWindow()) return;
  engine::FractalLocation& location = document_->Location();
  engine::FixedNumber x, y;
  // Mode 1 has a seed of its own; in other modes the centre of the picture is shown in its place.
  if (document_->GetCalculator().info->mode == 1) {
    x.CopyFrom(location.juliaX);
    y.CopyFrom(location.juliaY);
  } else {
    location.GetCentre(&x, &y);
  }
  const int bits = location.precisionBits + kSeedExtraBits;
  SetItemText(kSeedXId, x.Format(bits, true));
  SetItemText(kSeedYId, y.Format(bits, true));
  SetItemChecked(kDisplaySeedsId, displaySeeds);
}

void JuliaSeed::InvalidateMarkers() {
  // The board is brought up to date before the notice goes out, because listeners may read it
  // while handling the notice.
  PublishSeeds();
  Notices().Post({Notice::kSeedMarkers});
}

void JuliaSeed::OnControl(const framework::ui::ControlEvent& event) {
  using framework::ui::ControlNotification;
  if (event.notification == ControlNotification::kFocusOut) {
    if (event.controlId == kSeedXId) OnSeedTyped(0);
    if (event.controlId == kSeedYId) OnSeedTyped(1);
  } else if (event.notification == ControlNotification::kClicked &&
             event.controlId == kDisplaySeedsId) {
    // Markers go or come whichever way the box went: repaint them as if on.
    const bool shown = displaySeeds;
    displaySeeds = true;
    InvalidateMarkers();
    displaySeeds = shown;
    // Puts the box's real state on the board in place of the temporary true.
    PublishSeeds();
  }
}

void JuliaSeed::OnSeedTyped(int index) {
  if (!typed_[size_t(index)]) return;
  // Cleared before parsing, so text that cannot be parsed is dropped once and not tried again
  // until the user edits it. The seed then stays as it was.
  typed_[size_t(index)] = false;
  if (!document_) return;
  const std::string text =
      framework::ui::CutText(GetItemText(index == 0 ? kSeedXId : kSeedYId), kSeedTextLength);
  engine::FixedNumber value;
  if (value.Parse(text) != engine::FixedNumber::kParseOk) return;
  const engine::FractalLocation& location = document_->Location();
  engine::FixedNumber x, y;
  // The half that was not typed comes from the location rather than from its edit, whose text is
  // limited to the displayed precision.
  x.CopyFrom(index == 0 ? value : location.juliaX);
  y.CopyFrom(index == 1 ? value : location.juliaY);
  // Markers are announced on both sides of the change: first for the old seed position, then for
  // the new one.
  InvalidateMarkers();
  document_->SetJuliaSeed(x, y);
  InvalidateMarkers();
}

}  // namespace app::tools

/*
 * Edits a working copy of the print settings, held in the settings field. Refresh copies that
 * field to the controls; the check boxes are bound to it, and the magnification comes back when
 * its edit loses focus or its arrows are clicked. After such a change Refresh runs again, so the
 * text and the enabled controls follow the field. OnOK commits a pending edit before it stores the
 * field.
 */
#include "app/view/PrintSetup.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "framework/ui/EditValues.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/UpDownArrows.h"
#include "framework/ui/UserMessages.h"

namespace app::view {

namespace {

// The edit reads at most this many characters, a number of percent.
constexpr size_t kMagnificationTextLength = 49;
// One click of the arrows, in percent.
constexpr double kPercentStep = 10.0;

}  // namespace

void PrintSetup::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Print Setup"));
  auto* edit = new QLineEdit(window);
  auto* label = new QLabel(QStringLiteral("&Magnification:"), window);
  label->setBuddy(edit);
  Place(label, kMagnificationLabel, {7, 9, 60, 9});
  Place(edit, kMagnificationEdit, {70, 7, 44, 12});
  Place(new framework::ui::UpDownArrows(window), kMagnificationArrows, {115, 7, 11, 12});
  Place(new QCheckBox(QStringLiteral("&Center"), window), kCenter, {7, 26, 70, 10});
  Place(new QCheckBox(QStringLiteral("&Fit page"), window), kFillPage, {7, 40, 70, 10});

  auto* ok = new QPushButton(QStringLiteral("OK"), window);
  // Enter presses OK while the magnification edit may still have the focus, which is why OnOK
  // commits that edit first.
  ok->setDefault(true);
  Place(ok, framework::ui::IDOK, {136, 7, 48, 14});
  Place(new QPushButton(QStringLiteral("Cancel"), window), framework::ui::IDCANCEL,
        {136, 24, 48, 14});
  Place(new QPushButton(QStringLiteral("&Printer..."), window), kPrinter, {136, 41, 48, 14});
  Place(new QPushButton(QStringLiteral("&Help"), window), framework::ui::kHelpCommand,
        {84, 41, 48, 14});
}

bool PrintSetup::OnInitDialog() {
  using framework::ui::ControlNotification;
  AddHandler(new framework::ui::ControlCallback(ControlNotification::kFocusOut,
                                                [this](int) { OnMagnificationTyped(); }),
             kMagnificationEdit);
  AddHandler(
      new framework::ui::ControlCallback(ControlNotification::kStepped,
                                         [this](int delta) { OnMagnificationStepped(delta); }),
      kMagnificationArrows);
  const bool result = VarlowDialog::OnInitDialog();
  // Shows whatever the settings field holds; this method doesn't load it, so it must be filled
  // before the dialog starts.
  Refresh();
  return result;
}

void PrintSetup::Refresh() {
  SetItemChecked(kCenter, settings.center);
  framework::ui::BindCheckBox(*this, kCenter, &settings.center);
  SetItemChecked(kFillPage, settings.fillPage);
  framework::ui::BindCheckBox(*this, kFillPage, &settings.fillPage);
  // The field holds a fraction and the edit shows percent: 0.5 appears as 50.0%.
  SetItemTextF(kMagnificationEdit, "%3.1f%%", settings.magnification * 100);
  // A fitted page has its own magnification and is always centred.
  for (const int id : {kMagnificationLabel, kMagnificationEdit, kMagnificationArrows, kCenter})
    framework::ui::EnableControl(GetItem(id), !settings.fillPage);
}

void PrintSetup::OnMagnificationTyped() {
  const std::optional<double> percent =
      framework::ui::ParseEditNumber(GetItemText(kMagnificationEdit), kMagnificationTextLength);
  if (percent) {
    // A typed 75 becomes 0.75 before the limits, which are fractions too, are applied.
    settings.magnification = std::clamp(*percent / 100, PrintSettings::kMinMagnification,
                                        PrintSettings::kMaxMagnification);
  }
  // Text that is no number gives way to the value kept.
  Refresh();
}

void PrintSetup::OnMagnificationStepped(int delta) {
  // A negative delta raises the value: within the limits, -1 on 50.0% passes +10 and leaves 0.6 in
  // the field. The step and both limits are in percent here, hence the division at the end.
  settings.magnification =
      StepEditDouble(-delta * kPercentStep, PrintSettings::kMinMagnification * 100,
                     PrintSettings::kMaxMagnification * 100) /
      100;
  Refresh();
  // Comes after Refresh, which rewrites the text and would lose the selection.
  SelectItemText(kMagnificationEdit);
}

void PrintSetup::OnCommand(int id) {
  switch (id) {
    // The bound box must have updated settings.fillPage by now, since Refresh ticks the box again
    // from that field.
    case kFillPage:
      Refresh();
      return;
    case kPrinter:
      RunPrinterSetup(GetWindow());
      return;
    default:
      VarlowDialog::OnCommand(id);
  }
}

void PrintSetup::OnOK() {
  // A magnification typed and left with Enter still counts.
  CommitFocusedEdit();
  // A failed write brings a warning but doesn't stop OK: the base method still runs, and the
  // chosen values remain in settings.
  if (!StorePrintSettings(settings)) {
    framework::ui::ShowMessage(
        "Couldn't keep the print settings: the settings file cannot be written.",
        framework::ui::MessageIcon::kWarning, GetWindow());
  }
  VarlowDialog::OnOK();
}

}  // namespace app::view

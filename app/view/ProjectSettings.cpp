/*
 * Edits calculation and picture settings held in the dialog's own fields. OnInitDialog splits the
 * antialias amount into a check box and a size, and OnOK joins them again. Refresh copies the
 * fields to the controls and sets which of them are enabled; the edits come back on focus loss, on
 * an arrow click or through ReadEdits. Make Default writes the current values, apart from
 * antialiasing, to the settings file and leaves the dialog open.
 */
#include "app/view/ProjectSettings.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "engine/PluginInfo.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/UpDownArrows.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/WidgetDialogProcessor.h"

namespace app::view {

namespace {

// These limits hold for both width and height, whether typed or stepped.
constexpr int kMinVirtualSide = 15;
constexpr int kMaxVirtualSide = 30000;
constexpr int kVirtualStep = 20;

// Runs an action on one notification of its control.
class ControlAction : public framework::ui::MessageHandlers {
 public:
  ControlAction(framework::ui::ControlNotification notification, std::function<void(int)> action)
      : notification_(notification), action_(std::move(action)) {}
  void OnMessage(const framework::ui::ControlEvent& event) override {
    // The argument is the step count for kStepped; the focus-out actions ignore it.
    if (IsMine(event, notification_)) action_(event.argument);
  }

 private:
  framework::ui::ControlNotification notification_;
  std::function<void(int)> action_;
};

}  // namespace

void ProjectSettings::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Advanced Settings"));
  // Returns the edit so that a label can take it as its buddy, which lets the label's Alt shortcut
  // move the focus there.
  const auto edit = [&](int id, int x, int y, int w) {
    auto* line = new QLineEdit(window);
    Place(line, id, {x, y, w, 12});
    return line;
  };
  const auto label = [&](const char* text, QWidget* buddy, int x, int y, int w) {
    auto* control = new QLabel(QString::fromUtf8(text), window);
    control->setBuddy(buddy);
    // These labels get id 0 because no later code looks them up. The "by" label has its own id, as
    // Refresh enables and disables it.
    Place(control, 0, {x, y, w, 9});
  };
  label("&Extra precision bits:", edit(kExtraBitsEdit, 100, 7, 36), 7, 9, 90);
  Place(new framework::ui::UpDownArrows(window), kExtraBitsArrows, {137, 7, 11, 12});
  label("&Overflow point:", edit(kOverflowEdit, 100, 23, 36), 7, 25, 90);

  Place(new QCheckBox(QStringLiteral("&Guessing"), window), kGuessing, {7, 42, 90, 10});
  Place(new QCheckBox(QStringLiteral("Save &iteration data"), window), kSaveIterationData,
        {100, 42, 100, 10});

  Place(new QCheckBox(QStringLiteral("&Virtual screen:"), window), kVirtualScreen, {7, 60, 80, 10});
  edit(kWidthEdit, 88, 59, 36);
  Place(new framework::ui::UpDownArrows(window), kWidthArrows, {125, 59, 11, 12});
  Place(new QLabel(QStringLiteral("by"), window), kBy, {140, 61, 12, 9});
  edit(kHeightEdit, 154, 59, 36);
  Place(new framework::ui::UpDownArrows(window), kHeightArrows, {191, 59, 11, 12});

  Place(new QCheckBox(QStringLiteral("&Antialiasing"), window), kAntialiasing, {7, 78, 80, 10});
  const char* sizes[] = {"&2x2", "&3x3", "&4x4"};
  // The three sizes need consecutive ids starting at kTwoByTwo: Refresh and OnCommand convert
  // between id and amount by arithmetic.
  for (int k = 0; k < 3; ++k) {
    Place(new QRadioButton(QString::fromUtf8(sizes[k]), window), kTwoByTwo + k,
          {88 + 38 * k, 78, 34, 10});
  }

  Place(new QPushButton(QStringLiteral("Make &Default"), window), kMakeDefault, {7, 100, 60, 14});
  auto* ok = new QPushButton(QStringLiteral("OK"), window);
  ok->setDefault(true);
  Place(ok, framework::ui::IDOK, {74, 100, 40, 14});
  Place(new QPushButton(QStringLiteral("Cancel"), window), framework::ui::IDCANCEL,
        {118, 100, 40, 14});
  Place(new QPushButton(QStringLiteral("&Help"), window), framework::ui::kHelpCommand,
        {162, 100, 40, 14});
}

bool ProjectSettings::OnInitDialog() {
  using framework::ui::ControlNotification;
  // An amount of 1 means no antialiasing. The flag is taken first, because the next line replaces
  // 1 with 2 so that a size is already chosen if the user ticks the box. An amount of 3 gives true
  // and 3; an amount of 1 gives false and 2.
  antialiasing = antialiasAmount != 1;
  if (antialiasAmount == 1) antialiasAmount = 2;
  for (const int id : {kExtraBitsEdit, kOverflowEdit, kWidthEdit, kHeightEdit}) {
    // The id is captured by value, as the handler runs long after this loop has ended.
    AddHandler(
        new ControlAction(ControlNotification::kFocusOut, [this, id](int) { OnFocusOut(id); }), id);
  }
  for (const int id : {kExtraBitsArrows, kWidthArrows, kHeightArrows}) {
    AddHandler(new ControlAction(ControlNotification::kStepped,
                                 [this, id](int delta) { OnStep(id, delta); }),
               id);
  }
  const bool result = VarlowDialog::OnInitDialog();
  // Needs the antialiasing flag and amount as split above, since it shows both.
  Refresh();
  return result;
}

void ProjectSettings::Refresh() {
  const struct {
    int id;
    // Points at a field of the dialog, so the binding made below stays valid after this local
    // table is gone.
    bool* value;
  } boxes[] = {{kGuessing, &guessing},
               {kSaveIterationData, &saveIterationData},
               {kVirtualScreen, &virtualScreen},
               {kAntialiasing, &antialiasing}};
  for (const auto& box : boxes) {
    SetItemChecked(box.id, *box.value);
    framework::ui::BindCheckBox(*this, box.id, box.value);
  }
  // Overwrites the edits from the fields, so text that hasn't been read back yet is lost.
  // MakeDefault therefore calls ReadEdits before Refresh.
  SetItemInt(kExtraBitsEdit, extraBits);
  SetItemTextF(kOverflowEdit, "%3.1f", overflowPoint);
  SetItemInt(kWidthEdit, virtualWidth);
  SetItemInt(kHeightEdit, virtualHeight);
  for (const int id : {kWidthEdit, kWidthArrows, kHeightEdit, kHeightArrows, kBy}) {
    framework::ui::EnableControl(GetItem(id), virtualScreen);
  }
  // The virtual screen and antialiasing exclude each other.
  framework::ui::EnableControl(GetItem(kAntialiasing), !virtualScreen);
  framework::ui::EnableControl(GetItem(kVirtualScreen), !antialiasing);
  // The sizes stay visible but disabled while antialiasing is off, and keep the last choice.
  for (int k = 0; k < 3; ++k) framework::ui::EnableControl(GetItem(kTwoByTwo + k), antialiasing);
  // An amount of 3 selects kTwoByTwo + 1, the 3x3 button. An amount outside 2 to 4 has no button,
  // so the selection is left alone.
  if (antialiasAmount >= 2 && antialiasAmount <= 4)
    CheckRadioButton(kTwoByTwo + antialiasAmount - 2);
}

// Takes over the one edit that lost the focus. The limits must match those in OnStep and
// ReadEdits, or the same number would be accepted in one way and changed in another.
void ProjectSettings::OnFocusOut(int id) {
  switch (id) {
    case kExtraBitsEdit:
      extraBits =
          framework::ui::ReadEditIntClamped(GetItem(id), 0, engine::PluginInfo::kMaxExtraBits);
      break;
    case kOverflowEdit:
      overflowPoint =
          framework::ui::ReadEditDouble(GetItem(id), 0.0, engine::PluginInfo::kMaxOverflowPoint);
      // Shows the number in the one-decimal form again: a typed 4 within the limits reappears as
      // 4.0.
      Refresh();
      break;
    case kWidthEdit:
      virtualWidth =
          framework::ui::ReadEditIntClamped(GetItem(id), kMinVirtualSide, kMaxVirtualSide);
      break;
    case kHeightEdit:
      virtualHeight =
          framework::ui::ReadEditIntClamped(GetItem(id), kMinVirtualSide, kMaxVirtualSide);
      break;
  }
}

void ProjectSettings::OnStep(int id, int delta) {
  switch (id) {
    case kExtraBitsArrows:
      // The sign is turned round because a negative delta means up: -1 adds one bit.
      extraBits = StepEditInt(kExtraBitsEdit, -delta, 0, engine::PluginInfo::kMaxExtraBits);
      break;
    case kWidthArrows:
      // One click moves a side by kVirtualStep: a delta of -1 turns 640 into 660, and 2 turns it
      // into 600.
      virtualWidth =
          StepEditInt(kWidthEdit, -delta * kVirtualStep, kMinVirtualSide, kMaxVirtualSide);
      break;
    case kHeightArrows:
      virtualHeight =
          StepEditInt(kHeightEdit, -delta * kVirtualStep, kMinVirtualSide, kMaxVirtualSide);
      break;
  }
}

// Reads the four edits whichever has the focus, so that text still being typed counts as well.
void ProjectSettings::ReadEdits() {
  extraBits = framework::ui::ReadEditIntClamped(GetItem(kExtraBitsEdit), 0,
                                                engine::PluginInfo::kMaxExtraBits);
  virtualWidth =
      framework::ui::ReadEditIntClamped(GetItem(kWidthEdit), kMinVirtualSide, kMaxVirtualSide);
  virtualHeight =
      framework::ui::ReadEditIntClamped(GetItem(kHeightEdit), kMinVirtualSide, kMaxVirtualSide);
  overflowPoint = framework::ui::ReadEditDouble(GetItem(kOverflowEdit), 0.0,
                                                engine::PluginInfo::kMaxOverflowPoint);
}

void ProjectSettings::TellNotStored() {
  framework::ui::ShowMessage(
      "Couldn't make these settings the default: the settings file cannot be written.",
      framework::ui::MessageIcon::kWarning, GetWindow());
}

void ProjectSettings::MakeDefault() {
  // The button can be used before a typed value was taken over, so the edits are read first;
  // Refresh then shows the values that are about to be stored.
  ReadEdits();
  Refresh();
  const auto key = framework::CreateSettingsKey("ProjectSettings");
  // The antialias amount is never made a default: new documents start
  // without antialiasing unless the value was set outside the program.
  if (!key) {
    TellNotStored();
    return;
  }
  bool stored = framework::WriteSettingInt(key.get(), "ExtraBits", extraBits);
  // The write stands before "&& stored" so that it runs even after an earlier one failed; the
  // other way round, the first failure would skip the rest. Values written before or after a
  // failure stay written, and the user gets one message in the end.
  stored = framework::WriteSettingDouble(key.get(), "OverflowPoint", overflowPoint) && stored;
  stored = framework::WriteSettingBool(key.get(), "Guessing", guessing) && stored;
  stored = framework::WriteSettingBool(key.get(), "SaveIterationData", saveIterationData) && stored;
  stored = framework::WriteSettingBool(key.get(), "VirtualScreen", virtualScreen) && stored;
  stored = framework::WriteSettingInt(key.get(), "VirtualWidth", virtualWidth) && stored;
  stored = framework::WriteSettingInt(key.get(), "VirtualHeight", virtualHeight) && stored;
  if (!stored) TellNotStored();
}

void ProjectSettings::OnCommand(int id) {
  switch (id) {
    // The bound flag must already hold the new state here, because Refresh sets the box from it
    // and then enables or disables the controls that depend on it.
    case kVirtualScreen:
    case kAntialiasing:
      Refresh();
      return;
    case kTwoByTwo:
    case kThreeByThree:
    case kFourByFour:
      // Turns the id back into an amount: kTwoByTwo gives 2 and kFourByFour, two ids further,
      // gives 4.
      antialiasAmount = id - kTwoByTwo + 2;
      return;
    case kMakeDefault:
      MakeDefault();
      return;
    default:
      VarlowDialog::OnCommand(id);
  }
}

void ProjectSettings::OnOK() {
  // An edit left with Enter still counts.
  CommitFocusedEdit();
  // Restores the value that means no antialiasing, since the amount still holds a size of 2 or
  // more while the box is unticked. It has to happen before the base method completes the OK.
  if (!antialiasing) antialiasAmount = 1;
  VarlowDialog::OnOK();
}

}  // namespace app::view

/*
 * Runs a modal dialog that edits a live settings block in place. A typed code is read when the
 * edit loses the focus, parsed into a temporary block and copied over the live one only if a
 * coefficient differs; a random draw is copied over without that comparison. Both take the same
 * write path, which brackets the copy with the record's callbacks. The block as it stood at
 * construction is kept for Cancel, so it has to be saved before the first edit.
 */
#include "plugins/quadrix/PluginSetup.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>

#include "plugins/quadrix/QuadrixDescription.h"

namespace quadrix {
namespace {

// The code is read up to one character more than it may have.
constexpr std::size_t kReadLength = 13;

// Reads the code edit when it loses the focus.
class CodeEditHandler : public framework::ui::MessageHandlers {
 public:
  explicit CodeEditHandler(PluginSetup* setup) : setup_(setup) {}
  void OnMessage(const framework::ui::ControlEvent& event) override {
    if (IsMine(event, framework::ui::ControlNotification::kFocusOut)) setup_->ReadCode();
  }

 private:
  PluginSetup* setup_;
};

// Exact comparison without a tolerance, and of the coefficients alone.
bool SameCoefficients(const QuadrixSettings& a, const QuadrixSettings& b) {
  for (int i = 0; i < kCoefficientCount; ++i) {
    if (a.coefficient[i] != b.coefficient[i]) return false;
  }
  return true;
}

}  // namespace

PluginSetup::PluginSetup(engine::CustomRecord* record)
    : VarlowDialogBase(kTemplateId, nullptr),
      record_(record),
      block_(static_cast<QuadrixSettings*>(record->settings)) {
  // Every new dialog reseeds the random draws.
  QuadrixDefaults(start_);
  // Replaces the defaults just written, so start_ holds the block as the dialog found it;
  // RestoreStart compares with it later.
  std::memcpy(&start_, block_, sizeof start_);
}

void PluginSetup::CreateContent(QDialog* window) {
  window->setWindowTitle("Auto Quadratic Setup");
  auto* label = new QLabel("&Parameters:");
  auto* code = new QLineEdit;
  label->setBuddy(code);
  Place(window, label, -1, 7, 10, 38, 8);
  Place(window, code, kCode, 49, 7, 72, 14);
  auto* ok = new QPushButton("OK");
  // Enter presses the default button without taking the focus from the edit, so OnOK has to move
  // the focus itself.
  ok->setDefault(true);
  Place(window, ok, framework::ui::IDOK, 126, 26, 50, 14);
  Place(window, new QPushButton("Cancel"), framework::ui::IDCANCEL, 126, 43, 50, 14);
  Place(window, new QPushButton("&About"), kAbout, 67, 43, 50, 14);
  Place(window, new QPushButton("&Randomize"), kRandomize, 7, 43, 50, 14);
  Place(window, new QLabel, kStatus, 7, 27, 113, 8);
  SizeWindow(window, 183, 63, false);
}

void PluginSetup::ShowLetters() {
  SetItemTextIfChanged(kCode, Letters(*block_));
  if (!GetItemText(kStatus).empty()) SetItemTextIfChanged(kStatus, "");
}

void PluginSetup::Change(const QuadrixSettings& settings) {
  // Either callback may be null and is tested on its own. The copy stands between them, so
  // beforeChange runs while the block still holds the old values and afterChange once it holds the
  // new ones.
  if (record_->beforeChange) record_->beforeChange(record_->user);
  std::memcpy(block_, &settings, sizeof settings);
  if (record_->afterChange) record_->afterChange(record_->user);
}

void PluginSetup::ReadCode() {
  if (cancelling_) return;
  // One character over the limit is enough to tell a long code: 20 letters are cut to 13, still
  // more than 12.
  const std::string code = GetItemText(kCode).substr(0, kReadLength);
  QuadrixSettings typed;
  switch (ParseCode(code, typed)) {
    case CodeResult::kTooLong:
      SetItemTextIfChanged(kStatus, "Error: Maximum of 12 characters");
      return;
    case CodeResult::kNotLetters:
      SetItemTextIfChanged(kStatus, "Error: All parameters must be letters");
      return;
    case CodeResult::kAccepted:
      break;
  }
  if (!SameCoefficients(typed, *block_)) Change(typed);
  SetItemTextIfChanged(kStatus, "");
}

void PluginSetup::RestoreStart() {
  if (!SameCoefficients(start_, *block_)) Change(start_);
}

bool PluginSetup::OnInitDialog() {
  AddHandler(new CodeEditHandler(this), kCode);
  ShowLetters();
  return VarlowDialogBase::OnInitDialog();
}

void PluginSetup::OnOK() {
  // The focus leaves the edit first, so that a code still being typed is taken.
  if (QWidget* ok = GetItem(framework::ui::IDOK)) ok->setFocus();
  // ReadCode returns no result, so a refused code does not hold OK back; the live block then keeps
  // its last coefficients.
  VarlowDialogBase::OnOK();
}

void PluginSetup::OnCancel() {
  // Raised before anything else, since a later focus loss would write the typed code over the
  // restored block. A code taken before this point is undone by RestoreStart.
  cancelling_ = true;
  RestoreStart();
  VarlowDialogBase::OnCancel();
}

void PluginSetup::OnCommand(int id) {
  switch (id) {
    case kRandomize: {
      // Drawn into a copy, so that the live block changes only between the callbacks.
      QuadrixSettings drawn = *block_;
      QuadrixRandomize(drawn);
      Change(drawn);
      ShowLetters();
      break;
    }
    case kAbout:
      pluginshell::ShowPluginAbout(kAboutText, 0, 0, 0, GetWindow());
      break;
    default:
      VarlowDialogBase::OnCommand(id);
      break;
  }
}

int ShowPluginSetup(int query, void* parent, engine::CustomRecord* record) {
  if (query != 0) return 1;
  // The constructor copies from settings without a test, so a null block has to be turned away
  // here.
  if (record == nullptr || record->settings == nullptr) return 1;
  try {
    PluginSetup setup(record);
    setup.RunModal(parent);
  } catch (...) {
    // Not shown; the answer stays the same.
  }
  return 1;
}

}  // namespace quadrix

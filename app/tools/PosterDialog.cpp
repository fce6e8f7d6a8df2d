/*
 * Runs the poster settings dialog on plain members that the caller reads afterwards. The
 * constructor loads them from the settings, OnInitDialog keeps a copy and binds the controls to
 * them, and OnBoundValueChanged adjusts what depends on a changed value. OnCancel puts the copy
 * back, and the destructor stores whatever the members then hold.
 */
#include "app/tools/PosterDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "framework/SettingsKeys.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/WidgetDialogProcessor.h"

namespace app::tools {

namespace {

constexpr const char* kSection = "PosterSettings";

}  // namespace

// The product is taken in 64 bits, since a width of 1000000 times a view height of 3000 overflows
// an int. The division drops the fraction: width 1000 for an 800 x 600 view gives 750. A view
// without width gives the smallest side.
int PosterHeightForWidth(int width, int viewWidth, int viewHeight) {
  if (viewWidth <= 0) return PosterDialog::kMinSide;
  const int64_t height = int64_t(viewHeight) * width / viewWidth;
  return int(std::clamp<int64_t>(height, PosterDialog::kMinSide, PosterDialog::kMaxSide));
}

PosterDialog::PosterDialog(QWidget* parent, int viewWidth, int viewHeight)
    : VarlowDialog(kTemplateId, parent),
      name_(outputFileName_.path),
      viewWidth_(viewWidth),
      viewHeight_(viewHeight) {
  const auto key = framework::OpenSettingsKey(kSection);
  width = framework::ReadSettingInt(key.get(), "Width", kMinSide, kMaxSide, 1000);
  height = framework::ReadSettingInt(key.get(), "Height", kMinSide, kMaxSide, 750);
  antiAliasing = framework::ReadSettingBool(key.get(), "AntiAliasing", true);
  compressed = framework::ReadSettingBool(key.get(), "Compressed", true);
}

PosterDialog::~PosterDialog() {
  // The window goes first, while the members its handlers point to still exist.
  DestroyWindow();
  if (const auto key = framework::CreateSettingsKey(kSection)) {
    framework::WriteSettingInt(key.get(), "Width", width);
    framework::WriteSettingInt(key.get(), "Height", height);
    framework::WriteSettingBool(key.get(), "AntiAliasing", antiAliasing);
    framework::WriteSettingBool(key.get(), "Compressed", compressed);
  }
  // The output name writes itself as its member goes.
  outputFileName_.path = name_;
}

void PosterDialog::SetBaseName(const std::string& documentPath) {
  // The dialog edits name_ alone, so path is brought up to date before the new base name is put
  // into it.
  outputFileName_.path = name_;
  outputFileName_.SetBaseName(documentPath.c_str());
  name_ = outputFileName_.path;
}

void PosterDialog::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Render Poster"));
  Place(new QLabel(QStringLiteral("&File:"), window), 0, {7, 9, 24, 8});
  auto* file = new QLineEdit(window);
  Place(file, kFileName, {33, 7, 174, 12});
  // The first label found is the right one only because no other has been created yet; this must
  // stay ahead of the width label.
  window->findChild<QLabel*>()->setBuddy(file);
  Place(new QPushButton(QStringLiteral("&..."), window), kBrowse, {211, 7, 18, 12});

  auto* widthLabel = new QLabel(QStringLiteral("&Width:"), window);
  Place(widthLabel, 0, {7, 27, 24, 8});
  auto* widthEdit = new QLineEdit(window);
  Place(widthEdit, kWidth, {33, 25, 44, 12});
  widthLabel->setBuddy(widthEdit);
  auto* heightLabel = new QLabel(QStringLiteral("&Height:"), window);
  Place(heightLabel, 0, {84, 27, 26, 8});
  auto* heightEdit = new QLineEdit(window);
  Place(heightEdit, kHeight, {112, 25, 44, 12});
  heightLabel->setBuddy(heightEdit);

  Place(new QCheckBox(QStringLiteral("&Antialiasing"), window), kAntialiasing, {7, 44, 70, 10});
  Place(new QCheckBox(QStringLiteral("&Compressed"), window), kCompressed, {84, 44, 70, 10});

  auto* ok = new QPushButton(QStringLiteral("OK"), window);
  ok->setDefault(true);
  Place(ok, framework::ui::IDOK, {69, 65, 50, 14});
  Place(new QPushButton(QStringLiteral("Cancel"), window), framework::ui::IDCANCEL,
        {123, 65, 50, 14});
  Place(new QPushButton(QStringLiteral("&Help"), window), framework::ui::kHelpCommand,
        {179, 65, 50, 14});
  // 0 moves with the width, 1 stretches with it, anything else stays.
  layout = {{kBrowse, 0, 2}, {kFileName, 1, 2}};
}

bool PosterDialog::OnInitDialog() {
  // Copied before the height is recomputed, so Cancel brings back the stored height and not the
  // proposal.
  kept_ = {name_, width, height, antiAliasing, compressed};
  // The height kept from an earlier poster belongs to another view's shape:
  // the proposal is the present view's, unstretched.
  if (viewWidth_ > 0 && viewHeight_ > 0)
    height = PosterHeightForWidth(width, viewWidth_, viewHeight_);
  using namespace framework::ui;
  MessageHandlers* edit =
      AddHandler(new EditTextHandler(&name_, framework::OutputFileName::kPathSize), kFileName);
  MessageHandlers* browse =
      AddHandler(new BrowseButtonHandler(
                     &name_, framework::OutputFileName::kPathSize, false, "bmp", kOverwritePrompt,
                     "Windows Bitmap Files (*.bmp)|*.bmp|All Files(*.*)|*.*||", "Save Poster As"),
                 kBrowse);
  browse->linked = edit;
  AddHandler(new EditBoxHandler<int>(&width, kMinSide, kMaxSide), kWidth);
  AddHandler(new EditBoxHandler<int>(&height, kMinSide, kMaxSide), kHeight);
  AddHandler(new CheckBoxHandler(&antiAliasing), kAntialiasing);
  AddHandler(new CheckBoxHandler(&compressed), kCompressed);
  const bool result = VarlowDialog::OnInitDialog();
  // Comes after the base call so that the compression box gets its final look last.
  ShowCompression();
  return result;
}

void PosterDialog::ShowCompression() {
  framework::ui::EnableControl(GetItem(kCompressed), !antiAliasing);
  SetItemChecked(kCompressed, compressed && !antiAliasing);
}

// There is no case for the height: a typed height stands until the width changes and replaces it.
void PosterDialog::OnBoundValueChanged(int controlId) {
  if (controlId == kWidth) {
    height = PosterHeightForWidth(width, viewWidth_, viewHeight_);
    UpdateAllControls();
    // The update can show the box by compressed alone, so its antialiasing look is applied again.
    ShowCompression();
  } else if (controlId == kAntialiasing) {
    ShowCompression();
  } else if (controlId == kBrowse) {
    // Only a name from the browse button is noted here; one typed later differs from it and
    // doesn't count as confirmed.
    confirmed_ = name_;
  }
}

void PosterDialog::OnOK() {
  // The box shows no check while antialiasing is on; that is not a choice.
  const bool keptCompressed = compressed;
  CommitFocusedEdit();
  // With antialiasing on, the value from before the commit goes back, so the unchecked box can't
  // clear the setting. With it off, the user's own check stands.
  if (antiAliasing) compressed = keptCompressed;
  VarlowDialog::OnOK();
}

void PosterDialog::OnCancel() {
  VarlowDialog::OnCancel();
  // Restored after the base call, so nothing done there can overwrite these values before the
  // destructor stores them.
  name_ = kept_.name;
  width = kept_.width;
  height = kept_.height;
  antiAliasing = kept_.antiAliasing;
  compressed = kept_.compressed;
}

}  // namespace app::tools

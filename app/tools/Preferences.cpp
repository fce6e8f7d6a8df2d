/*
 * Builds a tabbed settings window whose controls change program-wide values directly. The sheet
 * makes a plain widget for each tab and passes it to a page object, which creates its controls,
 * registers them by id and fills them from the stored values. Later commands reach the page by id,
 * and a reset reloads the values and fills the controls again. The arrows work differently: they
 * signal Step, which keeps a position of its own because the stored value may lie outside their
 * range. The sheet itself deals with closing and with passing help requests to the page in front.
 */
#include "app/tools/Preferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/VariousSettings.h"
#include "framework/ui/UpDownArrows.h"

namespace app::tools {

namespace {

// The null at the end of each name list marks where it stops, since BindComboBox is given no
// length.
constexpr const char* kClickActionNames[] = {"Scroll Fractal", "Scale Fractal",  "Rotate Fractal",
                                             "Set Julia Seed", "Show Calc Path", "Nothing",
                                             nullptr};
constexpr const char* kDoubleClickActionNames[] = {
    "Zoom in two",    "Zoom in three", "Zoom in four",  "Zoom in five", "Zoom out two",
    "Zoom out three", "Zoom out four", "Zoom out five", "Nothing",      nullptr};
constexpr const char* kZoomSpeedNames[] = {"Smoothest", "Smooth",    "Medium", "Quick",
                                           "Fast",      "Lightning", nullptr};

// The labels of the mouse pages' combo boxes, by table entry.
constexpr const char* kMouseLabels[10] = {
    "&Click:",        "&Shift-click:",      "C&trl-click:",    "Ctrl+Shift-click:",
    "&Alt-click:",    "Alt+Shift-click:",   "Ctrl+Alt-click:", "Ctrl+Shift+Alt-click:",
    "&Double-click:", "Shift-double-click:"};
// The order the rows are shown in: the click entries as the modifiers grow,
// then the double-clicks.
constexpr int kMouseRowOrder[10] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9};

// Without an installed callback a help request does nothing.
void ShowHelp(const char* topic) {
  if (framework::ui::DialogHelpCallback) framework::ui::DialogHelpCallback(topic);
}

}  // namespace

std::string BlockSizeText(int level) {
  // Shifting by a negative count is undefined and 1 << 31 does not fit an int, hence the clamp.
  // Level 3 gives 1 << 3 = 8, shown as "8x8".
  const int side = 1 << std::clamp(level, 0, 30);
  return std::to_string(side) + "x" + std::to_string(side);
}

std::string FrameRateText(int framesPerSecond) {
  return std::to_string(framesPerSecond) + " fps";
}

void PreferencesPage::Build(QWidget* page) {
  // The order matters: Place reads the font of page_ while the controls are made, and Fill looks
  // them up by the ids registered there.
  page_ = page;
  CreateControls(page);
  Fill();
}

void PreferencesPage::Place(QWidget* control, int id, int x, int y, int width, int height) {
  // Dialog units scale with the font, so they are measured against the page's own.
  const QFontMetrics metrics(page_->font());
  control->setGeometry(framework::ui::DialogUnitsToPixels(metrics, x, y, width, height));
  // Captions and group boxes come with id 0: they are positioned but cannot be looked up, and
  // several may share the 0.
  if (id == 0) return;
  control->setObjectName(QString::number(id));
  RegisterItem(id, control);
}

// The mouse pages.

void SundryPage::CreateControls(QWidget* page) {
  for (int row = 0; row < 10; ++row) {
    const int entry = kMouseRowOrder[row];
    // Rows are 17 units apart, and the double-click rows sit 6 lower to set them off from the
    // clicks. Row 3 is at 8 + 51 = 59, and row 8, the first double-click, at 8 + 136 + 6 = 150.
    const int y = 8 + row * 17 + (entry >= kDoubleClickEntry ? 6 : 0);
    auto* label = new QLabel(QString::fromUtf8(kMouseLabels[entry]), page);
    Place(label, 0, 8, y + 2, 82, 9);
    auto* combo = new QComboBox(page);
    Place(combo, kComboIds[entry], 92, y, 110, 13);
    // The buddy makes the label's underlined letter move the focus to the combo box.
    label->setBuddy(combo);
  }
  Place(new QPushButton(QStringLiteral("&Reset"), page), kReset, 92, 186, 50, 14);
  Place(new QPushButton(QStringLiteral("&Help"), page), framework::ui::kHelpCommand, 152, 186, 50,
        14);
}

void SundryPage::Fill() {
  for (int entry = 0; entry < 10; ++entry) {
    // Goes by table entry, not by row on screen, so that each id meets its own slot in the
    // actions. The box keeps a pointer into the table, which must therefore outlive the page's
    // controls.
    framework::ui::BindComboBox(
        *this, kComboIds[entry],
        entry < kDoubleClickEntry ? kClickActionNames : kDoubleClickActionNames,
        &table_->actions[entry]);
  }
}

void SundryPage::OnCommand(int id) {
  if (id == kReset) {
    // Loading changes the table without the combo boxes knowing, so they are filled again to
    // match.
    LoadMouseActions(left_ ? kResetLeftButtonSection : kResetRightButtonSection, table_);
    Fill();
  } else if (id == framework::ui::kHelpCommand) {
    ShowHelp(left_ ? "html/PreferenceswindowLeftButton.htm"
                   : "html/PreferenceswindowRightButton.htm");
  }
}

// The "Miscellaneous" page.

void Misc2Dialog::CreateControls(QWidget* page) {
  Place(new QGroupBox(QStringLiteral("&Julia Seed Dragging"), page), 0, 7, 4, 200, 44);
  Place(new QLabel(QStringLiteral("Max block size:"), page), 0, 15, 17, 60, 9);
  auto* blockArrows = new framework::ui::UpDownArrows(page);
  Place(blockArrows, kBlockSizeArrows, 78, 15, 11, 13);
  Place(new QLabel(page), kBlockSizeLabel, 94, 17, 40, 9);
  Place(new QLabel(QStringLiteral("Frame rate:"), page), 0, 15, 32, 60, 9);
  auto* rateArrows = new framework::ui::UpDownArrows(page);
  Place(rateArrows, kFrameRateArrows, 78, 30, 11, 13);
  Place(new QLabel(page), kFrameRateLabel, 94, 32, 40, 9);
  // The page widget is the connection's context, so the connection ends with the window, while
  // this object stays for the next opening.
  QObject::connect(blockArrows, &framework::ui::UpDownArrows::stepped, page,
                   [this](int delta) { Step(kBlockSizeArrows, delta); });
  QObject::connect(rateArrows, &framework::ui::UpDownArrows::stepped, page,
                   [this](int delta) { Step(kFrameRateArrows, delta); });

  Place(new QCheckBox(QStringLiteral("Ad&vanced"), page), kAdvanced, 7, 54, 95, 10);
  Place(new QCheckBox(QStringLiteral("&Custom zoom code"), page), kCustomZoom, 7, 66, 95, 10);
  Place(new QCheckBox(QStringLiteral("Show startup screen"), page), kShowSplash, 107, 54, 100, 10);
  Place(new QCheckBox(QStringLiteral("Check for &updates"), page), kCheckForUpdates, 107, 66, 100,
        10);

  Place(new QGroupBox(QStringLiteral("Palette loading"), page), 0, 7, 82, 95, 52);
  // All five radio buttons of this page have the same parent, as the group boxes are only siblings
  // drawn around them. Without separate button groups Qt would treat the five as one set and let
  // just one be chosen.
  auto* palette = new QButtonGroup(page);
  const char* paletteNames[] = {"Always", "Query", "Never"};
  for (int k = 0; k < 3; ++k) {
    auto* radio = new QRadioButton(QString::fromUtf8(paletteNames[k]), page);
    palette->addButton(radio, k);
    // Relies on the three palette ids being consecutive, as does the range test in OnCommand.
    Place(radio, kPaletteAlways + k, 15, 94 + 12 * k, 80, 10);
  }
  Place(new QGroupBox(QStringLiteral("Zoom to"), page), 0, 107, 82, 100, 40);
  auto* zoom = new QButtonGroup(page);
  const char* zoomNames[] = {"Mouse position", "Center of window"};
  for (int k = 0; k < 2; ++k) {
    auto* radio = new QRadioButton(QString::fromUtf8(zoomNames[k]), page);
    zoom->addButton(radio, k);
    Place(radio, kZoomToMouse + k, 115, 94 + 12 * k, 88, 10);
  }

  auto* speedLabel = new QLabel(QStringLiteral("&Zoom speed:"), page);
  Place(speedLabel, 0, 7, 145, 55, 9);
  auto* speed = new QComboBox(page);
  Place(speed, kZoomSpeed, 64, 143, 80, 13);
  speedLabel->setBuddy(speed);

  Place(new QPushButton(QStringLiteral("&Reset"), page), kReset, 92, 186, 50, 14);
  Place(new QPushButton(QStringLiteral("&Help"), page), framework::ui::kHelpCommand, 152, 186, 50,
        14);
}

void Misc2Dialog::Fill() {
  engine::VariousSettings& settings = engine::ProgramSettings();
  // The arrows show what they can: a stored value beyond their range is not
  // written back until the user steps them.
  blockSize_ = std::clamp(settings.maxDragCalcSize, 0, 3);
  // A stored rate of 60 shows as 20 fps and stays 60 in the settings; a step with delta 1 then
  // stores 19.
  frameRate_ = std::clamp(settings.maxDragFrameRate, 1, kMaxFrameRateArrows);
  ShowLabels();
  const struct {
    int id;
    bool* value;
  } boxes[] = {{kAdvanced, &settings.advanced},
               {kCustomZoom, &settings.customZoom},
               {kShowSplash, &settings.showSplash},
               {kCheckForUpdates, &settings.checkForUpdates}};
  // The array is gone after this call, but the pointers in it lead to the program-wide settings,
  // so the bindings stay valid.
  for (const auto& box : boxes) {
    SetItemChecked(box.id, *box.value);
    framework::ui::BindCheckBox(*this, box.id, box.value);
  }
  framework::ui::SetRadioIndex(*this, kPaletteAlways, kPaletteNever, settings.paletteLoading);
  framework::ui::SetRadioIndex(*this, kZoomToMouse, kZoomToCentre, settings.zoomDest);
  framework::ui::BindComboBox(*this, kZoomSpeed, kZoomSpeedNames, &settings.zoomSpeed);
}

void Misc2Dialog::ShowLabels() {
  SetItemTextIfChanged(kBlockSizeLabel, BlockSizeText(blockSize_));
  SetItemTextIfChanged(kFrameRateLabel, FrameRateText(frameRate_));
}

void Misc2Dialog::Step(int id, int delta) {
  engine::VariousSettings& settings = engine::ProgramSettings();
  if (id == kBlockSizeArrows) {
    // The delta is subtracted, so a negative one raises the value. At either end the clamp holds
    // it: at 3, a delta of -1 leaves 3, and the label stays "8x8".
    blockSize_ = std::clamp(blockSize_ - delta, 0, 3);
    settings.maxDragCalcSize = blockSize_;
  } else {
    frameRate_ = std::clamp(frameRate_ - delta, 1, kMaxFrameRateArrows);
    settings.maxDragFrameRate = frameRate_;
  }
  ShowLabels();
}

void Misc2Dialog::OnCommand(int id) {
  engine::VariousSettings& settings = engine::ProgramSettings();
  if (id >= kPaletteAlways && id <= kPaletteNever) {
    // Radio buttons are not bound to their value as the check boxes are, so the choice is read
    // back and stored here.
    settings.paletteLoading = framework::ui::GetRadioIndex(*this, kPaletteAlways);
  } else if (id == kZoomToMouse || id == kZoomToCentre) {
    settings.zoomDest = framework::ui::GetRadioIndex(*this, kZoomToMouse);
  } else if (id == kReset) {
    engine::LoadVariousSettings(kResetVariousSection);
    // Also brings the arrows' own positions back in line with the reloaded values.
    Fill();
  } else if (id == framework::ui::kHelpCommand) {
    ShowHelp("html/PreferenceswindowMiscellaneous.htm");
  }
}

// The sheet.

Preferences::Preferences(QWidget* parent) : VarlowDialog(0, parent) {
  // Qt tells the main Return key from Enter on the keypad, so both are listed.
  accelerators = {{QKeySequence(Qt::Key_Escape), kCloseCommand},
                  {QKeySequence(Qt::Key_Return), kCloseCommand},
                  {QKeySequence(Qt::Key_Enter), kCloseCommand},
                  {QKeySequence(Qt::Key_F1), framework::ui::kHelpCommand}};
}

void Preferences::Open() {
  // An open window is only brought forward, which keeps the tab the user was on.
  if (QDialog* window = GetWindow()) {
    window->raise();
    window->activateWindow();
    return;
  }
  modeless = true;
  Create();
}

void Preferences::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Preferences"));
  auto* layout = new QVBoxLayout(window);
  auto* tabs = new QTabWidget(window);
  layout->addWidget(tabs);
  const QFontMetrics metrics(window->font());
  // Room for the lowest controls, the buttons that end at 186 + 14 = 200 units.
  const QSize pageSize = framework::ui::DialogUnitsToPixels(metrics, 0, 0, 212, 208).size();
  tabs_ = tabs;
  const struct {
    PreferencesPage* page;
    const char* caption;
  } pages[] = {{&misc_, "Miscellaneous"}, {&left_, "Left Button"}, {&right_, "Right Button"}};
  for (const auto& entry : pages) {
    auto* page = new QWidget(tabs);
    // The pages have no layout to report a size, since their controls are placed by hand; without
    // this minimum the sheet would come out too small.
    page->setMinimumSize(pageSize);
    entry.page->Build(page);
    tabs->addTab(page, QString::fromUtf8(entry.caption));
  }
  // Comes last, as the size hint takes in the tabs added above.
  window->setFixedSize(window->sizeHint());
}

void Preferences::OnCommand(int id) {
  if (id == kCloseCommand) {
    DestroyWindow();
    return;
  }
  if (id == framework::ui::kHelpCommand && tabs_) {
    // Must list the pages in the order CreateContent adds their tabs, because the tab index picks
    // from it. The index is -1 when there is no current tab.
    PreferencesPage* pages[] = {&misc_, &left_, &right_};
    const int shown = tabs_->currentIndex();
    if (shown >= 0 && shown < 3) pages[shown]->OnCommand(id);
    return;
  }
  VarlowDialog::OnCommand(id);
}

}  // namespace app::tools

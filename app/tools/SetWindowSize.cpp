/*
 * Lets the user choose a picture size and then resizes windows until the view has it. Typed
 * numbers, arrow steps and preset buttons all end up in the public width and height, which start
 * from the constructor's values. No window is resized until OnOK, which reads the fields once more
 * and calls SizeFrameToClient. That function decides whether the view, the main window or the
 * maximised state of both has to change.
 */
#include "app/tools/SetWindowSize.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <array>

#include "app/ExploredView.h"
#include "app/MainWindow.h"
#include "framework/ui/ChildFrame.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/UpDownArrows.h"
#include "framework/ui/WidgetDialogProcessor.h"

namespace app::tools {

namespace {

// CreateContent places the buttons by their index here, so a new or moved entry also shifts the
// columns and the OpenGL range below. The id links a button to its entry in OnCommand, and a width
// of 0 stands for the screen's size.
constexpr std::array kPresets{
    WindowSizePreset{1210, "100 x 75", 100, 75},
    WindowSizePreset{1211, "&160 x 120", 160, 120},
    WindowSizePreset{1005, "&200 x 150", 200, 150},
    WindowSizePreset{1166, "&320 x 240", 320, 240},
    WindowSizePreset{1208, "&400 x 300", 400, 300},
    WindowSizePreset{1153, "&640 x 480", 640, 480},
    WindowSizePreset{1209, "&800 x 600", 800, 600},
    WindowSizePreset{1182, "&Desktop", 0, 0},
    WindowSizePreset{1218, "128 x 96", 128, 96},
    WindowSizePreset{1219, "256 * 1&92", 256, 192},
    WindowSizePreset{1220, "&512 x 384", 512, 384},
    WindowSizePreset{1212, "1280 x &720", 1280, 720},
    WindowSizePreset{1154, "1920 x 1080", 1920, 1080},
};
// The presets that sit under the "OpenGL sizes:" label.
constexpr int kFirstOpenGlPreset = 8;
constexpr int kLastOpenGlPreset = 10;

}  // namespace

std::span<const WindowSizePreset> WindowSizePresets() {
  return kPresets;
}

QSize PresetSize(const WindowSizePreset& preset, QSize screen) {
  return preset.width == 0 ? screen : QSize(preset.width, preset.height);
}

// Works without a frame or main window too, by leaving the size to the view. A size equal to the
// whole primary screen is met by maximising instead.
void SizeFrameToClient(ExploredView& view, int width, int height) {
  framework::ui::ChildFrame* frame = view.Widget().GetParentFrame();
  QWidget* main = MainWindowWidget();
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen && QSize(width, height) == screen->size()) {
    if (frame) frame->showMaximized();
    if (main) main->showMaximized();
    return;
  }
  // With both windows maximised neither can change size, so the frame is released and the view
  // sized inside the main window.
  if (frame && main && frame->isMaximized() && main->isMaximized()) frame->showNormal();
  if (frame && frame->isMaximized() && main) {
    // The frame fills the main window: the main window grows or shrinks.
    main->resize(main->size() + (QSize(width, height) - view.Widget().size()));
    return;
  }
  view.SetViewClientSize(width, height);
}

SetWindowSize::SetWindowSize(ExploredView* view, int width, int height, QWidget* parent)
    : VarlowDialog(kTemplateId, parent), width(width), height(height), view_(view) {}

// Without a screen the answer is 1 x 1, so that the limits from 1 to the screen's size stay a
// valid range.
QSize SetWindowSize::Screen() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1, 1);
}

void SetWindowSize::CreateContent(QDialog* window) {
  window->setWindowTitle("Fractal Size");
  const auto edit = [&](const char* text, int id, int spinId, int y) {
    auto* label = new QLabel(text, window);
    Place(label, 0, {7, y + 2, 62, 9});
    auto* line = new QLineEdit(window);
    label->setBuddy(line);
    Place(line, id, {70, y, 40, 13});
    Place(new framework::ui::UpDownArrows(window), spinId, {110, y, 10, 13});
  };
  edit("Fractal &width:", kWidthId, kWidthSpinId, 7);
  edit("Fractal h&eight:", kHeightId, kHeightSpinId, 23);
  auto* ok = new QPushButton("OK", window);
  ok->setDefault(true);
  Place(ok, framework::ui::IDOK, {186, 7, 50, 14});
  Place(new QPushButton("Cancel", window), framework::ui::IDCANCEL, {186, 24, 50, 14});
  Place(new QPushButton("&Help", window), framework::ui::kHelpCommand, {186, 41, 50, 14});
  // Two columns of common sizes, the wide ones beside them, and the sizes
  // for texture hardware under their own label.
  for (int i = 0; i < int(kPresets.size()); ++i) {
    // Indexes 0 to 3 fill the left column, 4 to 7 the middle one, 8 to 10 the OpenGL group and the
    // rest the top of the right column. Index 9 lands at x 125, y 84 + 14 = 98.
    const WindowSizePreset& preset = kPresets[size_t(i)];
    int x = 0, y = 0;
    if (i < 4) {
      x = 7, y = 44 + 14 * i;
    } else if (i < kFirstOpenGlPreset) {
      x = 66, y = 44 + 14 * (i - 4);
    } else if (i <= kLastOpenGlPreset) {
      x = 125, y = 84 + 14 * (i - kFirstOpenGlPreset);
    } else {
      x = 125, y = 44 + 14 * (i - kLastOpenGlPreset - 1);
    }
    Place(new QPushButton(preset.text, window), preset.id, {x, y, 56, 12});
  }
  Place(new QLabel("OpenGL sizes:", window), kOpenGlLabelId, {125, 74, 60, 9});
}

// The numbers go in after the base class has initialised the dialog.
bool SetWindowSize::OnInitDialog() {
  AddHandler(
      new framework::ui::ControlEventHandler([this](const auto& event) { OnControl(event); }), 0);
  const bool built = VarlowDialog::OnInitDialog();
  SetItemInt(kWidthId, width);
  SetItemInt(kHeightId, height);
  return built;
}

// Catches a number whose field still has the focus when the dialog is accepted.
void SetWindowSize::ReadEdits() {
  const QSize screen = Screen();
  width = framework::ui::ReadEditIntClamped(GetItem(kWidthId), 1, screen.width());
  height = framework::ui::ReadEditIntClamped(GetItem(kHeightId), 1, screen.height());
}

// Keeps width and height in step with the fields as each is left or stepped. The arrows' argument
// is negated, as they count the opposite way to the value.
void SetWindowSize::OnControl(const framework::ui::ControlEvent& event) {
  using framework::ui::ControlNotification;
  const QSize screen = Screen();
  if (event.notification == ControlNotification::kFocusOut) {
    if (event.controlId == kWidthId)
      width = framework::ui::ReadEditIntClamped(GetItem(kWidthId), 1, screen.width());
    if (event.controlId == kHeightId)
      height = framework::ui::ReadEditIntClamped(GetItem(kHeightId), 1, screen.height());
  } else if (event.notification == ControlNotification::kStepped) {
    if (event.controlId == kWidthSpinId)
      width = StepEditInt(kWidthId, -event.argument, 1, screen.width());
    if (event.controlId == kHeightSpinId)
      height = StepEditInt(kHeightId, -event.argument, 1, screen.height());
  }
}

// A preset fills in the numbers and leaves the dialog open; the resize waits for OK. Preset ids
// stop here, others go on to the base class.
void SetWindowSize::OnCommand(int id) {
  for (const WindowSizePreset& preset : kPresets) {
    if (preset.id != id) continue;
    const QSize size = PresetSize(preset, Screen());
    width = size.width();
    height = size.height();
    SetItemInt(kWidthId, width);
    SetItemInt(kHeightId, height);
    return;
  }
  VarlowDialog::OnCommand(id);
}

// Without a view the dialog still leaves the chosen size in width and height for its caller.
void SetWindowSize::OnOK() {
  ReadEdits();
  if (view_) {
    // Twice: the first resize may change the frame's borders, the second
    // settles the size.
    SizeFrameToClient(*view_, width, height);
    SizeFrameToClient(*view_, width, height);
  }
  VarlowDialog::OnOK();
}

}  // namespace app::tools

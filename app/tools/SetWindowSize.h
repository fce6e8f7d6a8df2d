// The "Fractal Size" dialog: sets the size of a view's picture from typed
// numbers or from a list of common sizes, and sizes the view's frame so that
// the view gets exactly that size.
#pragma once

#include <span>

#include <QSize>

#include "framework/ui/VarlowDialog.h"

namespace app {
class ExploredView;
}  // namespace app

namespace app::tools {

struct WindowSizePreset {
  int id;
  const char* text;
  int width, height;  // 0 x 0: the whole screen
};

// The preset buttons, in the order they are laid out: the common sizes, the
// whole screen, then the sizes that suit texture hardware.
std::span<const WindowSizePreset> WindowSizePresets();
// What a preset sets on a screen of that size.
QSize PresetSize(const WindowSizePreset& preset, QSize screen);

// Sizes the view's frame (or the main window, while the frame fills it) so
// that the view's client area becomes width x height; the screen's size
// maximises both windows instead.
void SizeFrameToClient(ExploredView& view, int width, int height);

class SetWindowSize : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 161;
  static constexpr int kWidthId = 1164;
  static constexpr int kWidthSpinId = 1165;
  static constexpr int kHeightId = 1107;
  static constexpr int kHeightSpinId = 1108;
  static constexpr int kOpenGlLabelId = 1221;

  // width, height: the view's picture size to start from.
  SetWindowSize(ExploredView* view, int width, int height, QWidget* parent = nullptr);

  const char* GetPositionName() const override { return "SetWindowSize"; }
  bool AppendOwnerTitle() const override { return true; }

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id) override;

  int width, height;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {243, 130}; }

 private:
  void OnControl(const framework::ui::ControlEvent& event);
  QSize Screen() const;
  void ReadEdits();

  ExploredView* view_;
};

}  // namespace app::tools

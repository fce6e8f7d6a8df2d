// Remembered window places on real windows: the window-geometry interface
// over a top-level QWidget, so that the rules of WindowPositions (nearest
// monitor, size limits, maximised state) apply to the program's windows.
#pragma once

#include "framework/WindowPositions.h"

class QWidget;

namespace framework::ui {

// Edges are those of the window frame; sizes are those of the client area.
// A window manager tells the frame's thickness only once a window is on the
// screen, while windows are placed before they are shown: measured by the
// frame, a window would come back larger by its frame each time. A window
// counts as resizable when its minimum and maximum sizes differ.
class QtWindowGeometry : public WindowGeometry {
 public:
  explicit QtWindowGeometry(QWidget* window) : window_(window) {}
  WindowRect FrameRect() const override;
  WindowRect NormalRect() const override;
  bool IsMaximised() const override;
  bool IsMinimised() const override;
  bool IsResizable() const override;
  std::vector<WindowRect> WorkAreas() const override;
  void SetFrameRect(const WindowRect& rect) override;

 private:
  QWidget* window_;
};

// The window's remembered place under the program's key; true when it should
// now be shown maximised, or when its size was scaled. The window is moved
// and sized only; showing it (maximised or not) is the caller's.
bool RestoreWindowPosition(QWidget* window, const char* name, double widthScale = 1.0,
                           double heightScale = 1.0, const char* program = kProgramKey);
void SaveWindowPosition(QWidget* window, const char* name, const char* program = kProgramKey);

}  // namespace framework::ui

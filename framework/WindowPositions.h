// Remembered window places: each named window's position and size under
// "WindowPositions\<name>" in a program's settings key, brought back onto a
// monitor that still exists. The rules work on a small geometry interface, so
// that the dialog kit adapts its windows to it and tests need no display.
#pragma once

#include <vector>

#include "framework/SettingsKeys.h"

namespace framework {

// Screen coordinates; right and bottom exclusive.
struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const WindowRect&) const = default;
};

class WindowGeometry {
 public:
  virtual ~WindowGeometry() = default;
  // The window's rectangle as it is now, frame included.
  virtual WindowRect FrameRect() const = 0;
  // The rectangle the window has when neither maximised nor minimised.
  virtual WindowRect NormalRect() const = 0;
  virtual bool IsMaximised() const = 0;
  virtual bool IsMinimised() const = 0;
  // Whether the user can resize the window.
  virtual bool IsResizable() const = 0;
  // The work area of every monitor (the screen less task bars and docks).
  virtual std::vector<WindowRect> WorkAreas() const = 0;
  // Moves and sizes the window, frame included, without repainting it.
  virtual void SetFrameRect(const WindowRect& rect) = 0;
};

// Moves the rectangle, size kept, into the work area of the monitor nearest
// to it (the largest overlap, else the shortest distance); a rectangle larger
// than the work area is aligned with its left or top edge. Unchanged without
// monitors.
void FitRectToMonitor(WindowRect* rect, const std::vector<WindowRect>& workAreas);

// Restores the window's remembered place under the program's key. True when
// the window should now be shown maximised (resizable and remembered
// maximised), or when, with no place remembered, its size was multiplied by
// the scales (truncated).
bool RestoreWindowPosition(WindowGeometry& window, const char* name, double widthScale,
                           double heightScale, const char* program = kProgramKey);

// Remembers the window's normal place (nothing while minimised): its edges,
// not left of or above -499, and for resizable windows its size and whether it
// is maximised.
void SaveWindowPosition(const WindowGeometry& window, const char* name,
                        const char* program = kProgramKey);

}  // namespace framework

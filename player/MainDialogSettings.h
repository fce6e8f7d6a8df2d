// The main window's settings in the "Settings" section of the player's key:
// read once at start, the start counted at once, the rest stored only by
// "&Save Settings".
#pragma once

namespace player {

struct MainDialogSettings {
  int usageCount = 0;           // "UsageCount": earlier starts, never negative
  double zoomSpeed = 1.2;       // "ZoomSpeed": 0.05..25
  double rotateSpeed = 120;     // "RotateSpeed": -360..360
  int sizeMultiplier = 2;       // "SizeMultiplier": 1..4
  bool clampFrameRate = true;   // "ClampFrameRate": kept, read by nothing
  bool vSync = true;            // "VSync"
  bool fullScreenHack = false;  // "FullScreenHack", held by the display window

  // The stored values, each clamped to its range; all defaults when the
  // section is missing. Creates nothing.
  static MainDialogSettings Read();
  // Counts this start: "UsageCount" becomes the value read plus one (it stays
  // at the largest int), creating the keys as needed.
  static void CountStart(int usageCountRead);
  // Writes the six values from "ZoomSpeed" on, creating the keys as needed;
  // false when they cannot be had.
  bool Save() const;
};

}  // namespace player

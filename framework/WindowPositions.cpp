/*
 * Stores a window's place as settings values and later turns them back into a rectangle that fits
 * the monitors present at that time. Restoring reads the edges and, for a resizable window, the
 * size and maximised state, then moves the rectangle into a work area before the window gets it.
 * Without a usable place it falls back to scaling the current size. Saving keeps the edges above
 * the value that restoring takes for a missing one.
 */
#include "framework/WindowPositions.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace framework {

namespace {

// The window's key inside the program's key, at most this long.
constexpr size_t kMaxPositionKeyLength = 199;
// An edge stored below this counts as no position.
constexpr int kNoEdge = -500;

// The limit covers the 16-character prefix too, which leaves 183 for the name. On false the
// callers go on without a key.
bool PositionSection(const char* name, std::string* section) {
  *section = std::string("WindowPositions\\") + name;
  return section->size() <= kMaxPositionKeyLength;
}

long long Overlap(const WindowRect& a, const WindowRect& b) {
  const long long width = std::min<long long>(a.right, b.right) - std::max(a.left, b.left);
  const long long height = std::min<long long>(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both sides are tested because two negative spans would multiply to a positive area.
  return width > 0 && height > 0 ? width * height : 0;
}

// Squared distance between the rectangles (0 when they touch or overlap).
long long Distance(const WindowRect& a, const WindowRect& b) {
  const long long dx = std::max({0LL, (long long)b.left - a.right, (long long)a.left - b.right});
  const long long dy = std::max({0LL, (long long)b.top - a.bottom, (long long)a.top - b.bottom});
  return dx * dx + dy * dy;
}

}  // namespace

void FitRectToMonitor(WindowRect* rect, const std::vector<WindowRect>& workAreas) {
  if (workAreas.empty()) return;
  const WindowRect* nearest = &workAreas.front();
  // Starting at -1 lets the first work area win even when it does not overlap the rectangle.
  long long bestOverlap = -1, bestDistance = LLONG_MAX;
  for (const WindowRect& area : workAreas) {
    const long long overlap = Overlap(*rect, area);
    const long long distance = Distance(*rect, area);
    if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
      nearest = &area;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  const int width = rect->Width(), height = rect->Height();
  // In a work area from 0 to 1920, a window 400 wide at 1800 moves to 1520; one 2000 wide gets -80
  // from the inner min and the outer max brings it back to 0.
  rect->left = std::max(nearest->left, std::min(rect->left, nearest->right - width));
  rect->top = std::max(nearest->top, std::min(rect->top, nearest->bottom - height));
  rect->right = rect->left + width;
  rect->bottom = rect->top + height;
}

bool RestoreWindowPosition(WindowGeometry& window, const char* name, double widthScale,
                           double heightScale, const char* program) {
  std::string section;
  const std::unique_ptr<SettingsKey> key =
      PositionSection(name, &section) ? OpenProgramSettingsKey(program, section.c_str()) : nullptr;
  const WindowRect current = window.FrameRect();
  if (key) {
    const int left = ReadSettingInt(key.get(), "LeftEdge", kNoEdge, 50000, kNoEdge);
    const int top = ReadSettingInt(key.get(), "TopEdge", kNoEdge, 50000, kNoEdge);
    const bool resizable = window.IsResizable();
    int width = current.Width(), height = current.Height();
    bool zoomed = false;
    if (resizable) {
      // A width read as 0 becomes 100 and one of 2000 becomes 1600.
      width = std::max(std::min(ReadSettingInt(key.get(), "Width", 0, INT_MAX, 0), 1600), 100);
      height = std::max(std::min(ReadSettingInt(key.get(), "Height", 0, INT_MAX, 0), 1200), 50);
      zoomed = ReadSettingBool(key.get(), "Zoomed", false);
    }
    // One missing edge is enough to drop the whole place. After the limits above, the size test
    // can fail only for a window that is not resizable.
    if (left != kNoEdge && top != kNoEdge && width > 0 && height > 0) {
      WindowRect rect{left, top, left + width, top + height};
      FitRectToMonitor(&rect, window.WorkAreas());
      window.SetFrameRect(rect);
      return resizable && zoomed;
    }
  }
  // Reached without a key or a usable place; two scales of exactly 1.0 leave the window as it is.
  if (widthScale == 1.0 && heightScale == 1.0) return false;
  const int width = int(current.Width() * widthScale);
  const int height = int(current.Height() * heightScale);
  window.SetFrameRect({current.left, current.top, current.left + width, current.top + height});
  return true;
}

void SaveWindowPosition(const WindowGeometry& window, const char* name, const char* program) {
  if (window.IsMinimised()) return;
  std::string section;
  if (!PositionSection(name, &section)) return;
  SettingsBatch batch;
  const std::unique_ptr<SettingsKey> key = CreateProgramSettingsKey(program, section.c_str());
  if (!key) return;
  const bool maximised = window.IsMaximised();
  // A maximised window's frame is not the size to go back to, so its normal rectangle is stored
  // and the state goes into Zoomed.
  const WindowRect rect = maximised ? window.NormalRect() : window.FrameRect();
  // An edge of -500 would be read back as no position, so a window at -800 is stored at -499.
  WriteSettingInt(key.get(), "LeftEdge", std::max(rect.left, -499));
  WriteSettingInt(key.get(), "TopEdge", std::max(rect.top, -499));
  if (window.IsResizable()) {
    WriteSettingInt(key.get(), "Width", rect.Width());
    WriteSettingInt(key.get(), "Height", rect.Height());
    WriteSettingBool(key.get(), "Zoomed", maximised);
  }
}

}  // namespace framework

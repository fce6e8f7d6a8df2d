/*
 * Checks how window places are saved to the settings store, read back, limited and moved onto a
 * monitor. A FakeWindow stands in for the real window and a TestSettingsStore for the program's
 * settings, so each case goes from stored text to a final frame, or from a frame to stored text.
 * The store object must be alive while positions are saved or restored, because it is the one the
 * program's settings calls reach. Rectangles are given as left, top, right and bottom.
 */
#include "framework/WindowPositions.h"

#include <gtest/gtest.h>

#include "TestSettingsStore.h"

namespace framework {

namespace {

// Two monitors side by side; the left one has a 40-pixel panel at its top.
const std::vector<WindowRect> kWorkAreas = {{0, 40, 1920, 1080}, {1920, 0, 3200, 1024}};

// Plain fields let a test set any window state directly. SetFrameRect changes only the frame, so
// the normal rectangle stays as the test set it, and moves counts the calls.
class FakeWindow : public WindowGeometry {
 public:
  WindowRect FrameRect() const override { return frame; }
  WindowRect NormalRect() const override { return normal; }
  bool IsMaximised() const override { return maximised; }
  bool IsMinimised() const override { return minimised; }
  bool IsResizable() const override { return resizable; }
  std::vector<WindowRect> WorkAreas() const override { return kWorkAreas; }
  void SetFrameRect(const WindowRect& rect) override {
    frame = rect;
    ++moves;
  }

  WindowRect frame{100, 100, 500, 400};
  WindowRect normal{100, 100, 500, 400};
  bool maximised = false, minimised = false, resizable = true;
  int moves = 0;
};

// Puts the values under the key that the window name "Test" maps to, so tests using this text must
// save and restore under that name.
std::string Positions(const std::string& values) {
  return "KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\WindowPositions\\Test]\n" + values;
}

// A rectangle keeps its size and is only shifted. The one from 1800 to 2200 has 120 pixels on the
// left monitor and 280 on the right, so it goes right, to 1920. One too large for the area is
// aligned to the top left corner and hangs over the other edges.
TEST(FitRectToMonitor, MovesOntoTheNearestWorkArea) {
  const struct {
    const char* what;
    WindowRect in, out;
  } cases[] = {
      {"inside stays", {100, 100, 500, 400}, {100, 100, 500, 400}},
      {"under the panel", {100, 0, 500, 300}, {100, 40, 500, 340}},
      {"far left", {-1000, 500, -600, 800}, {0, 500, 400, 800}},
      {"mostly on the right monitor", {1800, 500, 2200, 800}, {1920, 500, 2320, 800}},
      {"beyond the right monitor", {4000, 2000, 4400, 2300}, {2800, 724, 3200, 1024}},
      {"larger than the work area", {-50, -50, 2050, 1350}, {0, 40, 2100, 1440}},
  };
  for (const auto& c : cases) {
    WindowRect rect = c.in;
    FitRectToMonitor(&rect, kWorkAreas);
    EXPECT_EQ(rect, c.out) << c.what;
  }
  WindowRect rect{-5000, 0, -4000, 10};
  // With no work areas there is nothing to fit to, and the rectangle stays as it is.
  FitRectToMonitor(&rect, {});
  EXPECT_EQ(rect, (WindowRect{-5000, 0, -4000, 10}));
}

// Sizes are limited to 100 to 1600 wide and 50 to 1200 high before the fit. A height of 5000
// becomes 1200, which is more than the 1040 pixels of the left work area, so the top moves from
// 100 to 40 and the bottom lands at 1240. A fixed-size window takes only the edges: its own 400 by
// 300 at 10, 100 gives 410, 400.
TEST(WindowPositions, RestoresAStoredPlace) {
  const struct {
    const char* what;
    std::string values;
    bool resizable;
    WindowRect expected;
    bool result;
  } cases[] = {
      {"all values",
       "\"LeftEdge\"=dword:00000032\n\"TopEdge\"=dword:00000064\n"
       "\"Width\"=dword:00000258\n\"Height\"=dword:00000190\n",
       true,
       {50, 100, 650, 500},
       false},
      {"width 20 becomes 100, height 5000 becomes 1200",
       "\"LeftEdge\"=dword:00000000\n\"TopEdge\"=dword:00000064\n"
       "\"Width\"=dword:00000014\n\"Height\"=dword:00001388\n",
       true,
       {0, 40, 100, 1240},
       false},  // height capped at 1200, then moved up
      {"width 5000 becomes 1600, height 20 becomes 50",
       "\"LeftEdge\"=dword:00000000\n\"TopEdge\"=dword:00000064\n"
       "\"Width\"=dword:00001388\n\"Height\"=dword:00000014\n",
       true,
       {0, 100, 1600, 150},
       false},
      {"missing and negative sizes become the minimum",
       "\"LeftEdge\"=dword:00000000\n\"TopEdge\"=dword:00000064\n\"Height\"=dword:ffffffff\n",
       true,
       {0, 100, 100, 150},
       false},
      {"zoomed",
       "\"LeftEdge\"=dword:00000000\n\"TopEdge\"=dword:00000064\n"
       "\"Width\"=dword:00000258\n\"Height\"=dword:00000190\n\"Zoomed\"=\"TRUE\"\n",
       true,
       {0, 100, 600, 500},
       true},
      {"saved far left comes back on screen",
       "\"LeftEdge\"=dword:fffffe0d\n\"TopEdge\"=dword:fffffe0d\n"
       "\"Width\"=dword:00000190\n\"Height\"=dword:0000012c\n",
       true,
       {0, 40, 400, 340},
       false},
      {"fixed-size window keeps its size and is never zoomed",
       "\"LeftEdge\"=dword:0000000a\n\"TopEdge\"=dword:00000064\n"
       "\"Width\"=dword:00000258\n\"Zoomed\"=\"true\"\n",
       false,
       {10, 100, 410, 400},
       false},
  };
  for (const auto& c : cases) {
    TestSettingsStore store(Positions(c.values));
    FakeWindow window;
    window.resizable = c.resizable;
    EXPECT_EQ(RestoreWindowPosition(window, "Test", 1.0, 1.0), c.result) << c.what;
    EXPECT_EQ(window.frame, c.expected) << c.what;
    // Limits and monitor fit are worked out first, so the window moves once and does not jump
    // through intermediate places.
    EXPECT_EQ(window.moves, 1) << c.what;
  }
}

// An edge of the wrong type, the wrong length or below -500 counts as no place at all, even if the
// other edge is good. The frame then keeps its corner, and only its size is scaled: 400 by 300 at
// 1.5 and 0.5 becomes 600 by 150. A height of 300 times 0.999 is 299.7, cut to 299. Scaling makes
// the result true.
TEST(WindowPositions, WithoutAPlaceOnlyTheScalesApply) {
  const struct {
    const char* what;
    std::string store;
    double widthScale, heightScale;
    bool result;
    WindowRect expected;
  } cases[] = {
      {"no key", "", 1.0, 1.0, false, {100, 100, 500, 400}},
      {"left edge stored as text",
       Positions("\"LeftEdge\"=\"10\"\n\"TopEdge\"=dword:00000064\n"),
       1.0,
       1.0,
       false,
       {100, 100, 500, 400}},
      {"edge below -500",
       Positions("\"LeftEdge\"=dword:fffffe00\n\"TopEdge\"=dword:00000000\n"),
       1.0,
       1.0,
       false,
       {100, 100, 500, 400}},
      {"three-byte edge",
       Positions("\"LeftEdge\"=hex(4):0a,00,00\n\"TopEdge\"=dword:00000000\n"),
       1.0,
       1.0,
       false,
       {100, 100, 500, 400}},
      {"scaled", "", 1.5, 0.5, true, {100, 100, 700, 250}},
      {"scaled, truncated", "", 1.0, 0.999, true, {100, 100, 500, 399}},
  };
  for (const auto& c : cases) {
    TestSettingsStore store(c.store);
    FakeWindow window;
    EXPECT_EQ(RestoreWindowPosition(window, "Test", c.widthScale, c.heightScale), c.result)
        << c.what;
    EXPECT_EQ(window.frame, c.expected) << c.what;
  }
}

TEST(WindowPositions, SavesTheNormalPlace) {
  {
    TestSettingsStore store;
    FakeWindow window;
    // Both edges are stored as -499, the dword fffffe0d, which restoring still accepts; the real
    // values would be rejected as below -500.
    window.frame = {-1000, -2000, -600, -1700};
    SaveWindowPosition(window, "Test");
    const std::string saved = Positions(
        "\"LeftEdge\"=dword:fffffe0d\n\"TopEdge\"=dword:fffffe0d\n"
        "\"Width\"=dword:00000190\n\"Height\"=dword:0000012c\n\"Zoomed\"=\"False\"\n");
    // Dropping eight characters removes the "KVREG 1" line with its newline, so the file may hold
    // other text between that header and this section.
    EXPECT_TRUE(store.Text().ends_with(saved.substr(8))) << store.Text();
    // And it comes back on the nearest monitor.
    FakeWindow restored;
    RestoreWindowPosition(restored, "Test", 1.0, 1.0);
    // The stored -499, -499 with size 400 by 300 is shifted to 0, 40, the corner of the left work
    // area.
    EXPECT_EQ(restored.frame, (WindowRect{0, 40, 400, 340}));
  }
  {
    TestSettingsStore store;
    FakeWindow window;
    // For a maximised window the normal rectangle is stored, not the screen-filling frame, so that
    // leaving the maximised state later gives a sensible size. The true result tells the caller
    // about the stored zoom.
    window.maximised = true;
    window.frame = {0, 0, 1920, 1080};
    window.normal = {30, 60, 830, 660};
    SaveWindowPosition(window, "Test");
    FakeWindow restored;
    EXPECT_TRUE(RestoreWindowPosition(restored, "Test", 1.0, 1.0));
    EXPECT_EQ(restored.frame, window.normal);
  }
  {
    TestSettingsStore store;
    FakeWindow dialog;
    dialog.resizable = false;
    SaveWindowPosition(dialog, "Test");
    auto key = OpenSettingsKey("WindowPositions\\Test");
    ASSERT_NE(key, nullptr);
    // Width, height and zoom are left out, matching the restore side, which ignores them for
    // fixed-size windows.
    EXPECT_EQ(key->Values().size(), 2u);  // the two edges only
  }
  {
    TestSettingsStore store;
    FakeWindow minimised;
    minimised.minimised = true;
    SaveWindowPosition(minimised, "Test");
    // A minimised window writes nothing, not even an empty key.
    EXPECT_EQ(store.Text(), "");
  }
}

// Saving and restoring both give up quietly on such a name: the store stays empty and the result
// is false.
TEST(WindowPositions, OverlongNamesAreIgnored) {
  TestSettingsStore store;
  FakeWindow window;
  const std::string longName(200, 'n');
  SaveWindowPosition(window, longName.c_str());
  EXPECT_EQ(store.Text(), "");
  EXPECT_FALSE(RestoreWindowPosition(window, longName.c_str(), 1.0, 1.0));
}

TEST(WindowPositions, OtherProgramsKeepTheirOwnPlaces) {
  TestSettingsStore store;
  FakeWindow window;
  // This frame lies wholly inside the left work area, so the fit leaves it alone and the
  // comparison below can be exact.
  window.frame = {10, 50, 210, 250};
  SaveWindowPosition(window, "ReelplayDialog", "Reelplay");
  // The same window name under the default program must find nothing, which shows that the program
  // name is part of the key.
  EXPECT_EQ(OpenSettingsKey("WindowPositions\\ReelplayDialog"), nullptr);
  FakeWindow restored;
  RestoreWindowPosition(restored, "ReelplayDialog", 1.0, 1.0, "Reelplay");
  EXPECT_EQ(restored.frame, window.frame);
}

}  // namespace

}  // namespace framework

/*
 * Checks that a window's place survives from one showing to the next through the settings store.
 * Tests either save a live widget and read the stored values back, or start from hand-written
 * store text and look where the restored widget lands. The store object comes first in those
 * tests, because saving, restoring and PositionKey all work on it. Tests whose expected values
 * depend on a second monitor skip themselves where there is one screen.
 */
#include "framework/ui/QtWindowGeometry.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "TestSettingsStore.h"

namespace framework::ui {
namespace {

constexpr const char* kName = "GeometryTest";

std::string Stored(const std::string& values) {
  return "KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\WindowPositions\\GeometryTest]\n" + values;
}

// A negative value is written as its 32-bit two's complement, so -400 becomes fffffe70.
std::string Dword(const char* name, int value) {
  char text[64];
  snprintf(text, sizeof text, "\"%s\"=dword:%08x\n", name, unsigned(value));
  return text;
}

std::unique_ptr<SettingsKey> PositionKey() {
  return OpenSettingsKey("WindowPositions\\GeometryTest");
}

TEST(QtWindowGeometry, SeesBothScreens) {
  if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "one screen here";
  QWidget window;
  // Edges are left, top, right, bottom, not sizes: the 800 wide right screen runs from 1024 to
  // 1824.
  const std::vector<WindowRect> expected = {{0, 0, 1024, 768}, {1024, 0, 1824, 600}};
  EXPECT_EQ(QtWindowGeometry(&window).WorkAreas(), expected);
}

// The test platform draws a frame round every window, known only once the
// window is shown, as under a window manager.
TEST(QtWindowGeometry, AWindowComesBackWhereItWasAndNoLarger) {
  TestSettingsStore store;
  QRect first;
  int frameLeft = 0;
  for (int showing = 0; showing < 3; ++showing) {
    QWidget window;
    window.resize(200, 100);
    // The result tells whether to show the window maximised, not whether a place was found, so it
    // is false in all three rounds.
    const bool restored = RestoreWindowPosition(&window, kName);
    EXPECT_FALSE(restored);
    if (showing == 0) window.setGeometry(100, 120, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (showing == 0) {
      first = window.geometry();
      frameLeft = window.frameGeometry().x();
    }
    EXPECT_EQ(window.geometry(), first) << showing;
    SaveWindowPosition(&window, kName);
  }
  auto key = PositionKey();
  ASSERT_TRUE(key);
  // The stored edge is that of the frame, while width and height are those of the inside. Mixing
  // the two up would shift the window by the frame margin at each showing, which is why there are
  // three rounds.
  EXPECT_EQ(ReadSettingInt(key.get(), "LeftEdge", -500, 50000, -500), frameLeft);
  EXPECT_EQ(ReadSettingInt(key.get(), "Width", 0, 5000, 0), 400);
  EXPECT_EQ(ReadSettingInt(key.get(), "Height", 0, 5000, 0), 300);
  EXPECT_FALSE(ReadSettingBool(key.get(), "Zoomed", true));
}

TEST(QtWindowGeometry, PlacesOffScreenWindowsOnTheNearestScreen) {
  if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "one screen here";
  // The screen sharing most of the window wins: at 950 a 400 wide window has 74 pixels on the left
  // screen and 326 on the right, so it moves to 1024. At 800 it is 224 against 176, so it moves
  // back to 1024 - 400 = 624.
  const struct {
    const char* what;
    int left, top;
    QPoint expected;
  } cases[] = {
      {"far beyond both screens", 5000, 5000, {1424, 300}},
      {"below the right screen", 1300, 700, {1300, 300}},
      {"mostly on the right screen", 950, 100, {1024, 100}},
      {"mostly on the left screen", 800, 100, {624, 100}},
      {"left of the left screen", -400, 50, {0, 50}},
  };
  for (const auto& c : cases) {
    TestSettingsStore store(Stored(Dword("LeftEdge", c.left) + Dword("TopEdge", c.top) +
                                   Dword("Width", 400) + Dword("Height", 300)));
    QWidget window;
    RestoreWindowPosition(&window, kName);
    EXPECT_EQ(window.pos(), c.expected) << c.what;
    EXPECT_EQ(window.size(), QSize(400, 300)) << c.what;
  }
}

TEST(QtWindowGeometry, MaximisedWindowsKeepTheirNormalPlace) {
  TestSettingsStore store;
  QRect normal;
  {
    QWidget window;
    window.setGeometry(1100, 50, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    normal = window.geometry();
    window.showMaximized();
    QTRY_VERIFY(window.isMaximized());
    SaveWindowPosition(&window, kName);
  }
  auto key = PositionKey();
  ASSERT_TRUE(key);
  // The width is the one from before maximising; only the Zoomed flag records the maximised state.
  EXPECT_EQ(ReadSettingInt(key.get(), "Width", 0, 5000, 0), 300);
  EXPECT_TRUE(ReadSettingBool(key.get(), "Zoomed", false));

  QWidget again;
  EXPECT_TRUE(RestoreWindowPosition(&again, kName));  // to be shown maximised
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_EQ(again.geometry(), normal);
}

TEST(QtWindowGeometry, FixedWindowsKeepOnlyTheirEdgesAndMinimisedOnesNothing) {
  TestSettingsStore store;
  QWidget fixed;
  fixed.setFixedSize(250, 150);
  fixed.move(-800, 30);
  SaveWindowPosition(&fixed, kName);
  auto key = PositionKey();
  ASSERT_TRUE(key);
  // The window stands at -800 but -499 is stored. The range read here goes down to -1000, so the
  // limit comes from saving, not from reading.
  EXPECT_EQ(ReadSettingInt(key.get(), "LeftEdge", -1000, 50000, 0), -499);
  EXPECT_EQ(ReadSettingInt(key.get(), "Width", 0, 5000, -1), -1);  // not written

  QWidget minimised;
  minimised.setGeometry(10, 10, 300, 200);
  minimised.showMinimized();
  // Needs a name of its own, since the fixed window has already created the other key in this
  // store.
  SaveWindowPosition(&minimised, "Minimised");
  EXPECT_FALSE(OpenSettingsKey("WindowPositions\\Minimised"));
}

}  // namespace
}  // namespace framework::ui

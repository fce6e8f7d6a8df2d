// The explorer's windows as the user works them, on the offscreen platform,
// with keys through the main window's shortcuts and menus: the Show
// Locations commands, the Julia duplicate's text and the commands that start
// from the active document when there is none.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <utility>

#include "ShellTestFixture.h"
#include "engine/PluginInfo.h"
#include "framework/ui/ChildFrame.h"

namespace app {
namespace {

// Keys go to the main window, where the shortcuts and the menu bar see them
// as they see the user's.
void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(window, key, modifiers);
}

void Activate(QWidget* window) {
  window->activateWindow();
  QApplication::setActiveWindow(window);
}

// The menu that the last key opened, or null.
QMenu* OpenMenu() {
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

TEST_F(ExplorerTest, ShowLocationsAllAndNoneReachEveryDocument) {
  StartExplorer();
  App().FileNew();
  App().FileNew();
  Activate(frame_);
  const auto documents = App().Template()->GetDocuments();
  ASSERT_EQ(documents.size(), 3u);
  const auto showing = [&] {
    int count = 0;
    for (Document* document : documents)
      count += static_cast<CZephonDoc*>(document)->ShowsLocation();
    return count;
  };
  ASSERT_EQ(showing(), 0);
  const struct {
    Qt::Key key;
    int expected;
  } choices[] = {{Qt::Key_A, 3}, {Qt::Key_N, 0}};
  for (const auto& choice : choices) {
    Press(frame_, Qt::Key_F, Qt::AltModifier);
    ASSERT_NE(OpenMenu(), nullptr);
    Press(OpenMenu(), Qt::Key_L);  // Show &Locations
    ASSERT_NE(OpenMenu(), nullptr);
    Press(OpenMenu(), choice.key);
    EXPECT_EQ(showing(), choice.expected);
  }
}

TEST_F(ExplorerTest, DuplicateAsJuliaNamesTheFormItMakes) {
  StartExplorer();
  Activate(frame_);
  ASSERT_TRUE(Active()->GetCalculator().info->HasJulia());
  const auto menuText = [&] {
    Press(frame_, Qt::Key_F, Qt::AltModifier);
    QAction* action = App().Actions()->Action(+Cmd::kDuplicateAsJulia);
    const QString text = action->text();
    const bool enabled = action->isEnabled();
    if (QMenu* menu = OpenMenu()) menu->close();
    return std::make_pair(text.toStdString(), enabled);
  };
  EXPECT_EQ(menuText(), std::make_pair(std::string("Duplicate as &Julia\tCtrl+Shift+D"), true));
  Press(frame_, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(FrameCount(), 2);
  ASSERT_EQ(Active()->GetCalculator().info->mode, 1);
  EXPECT_EQ(menuText(), std::make_pair(std::string("Duplicate as Not &Julia\tCtrl+Shift+D"), true));
  for (QMdiSubWindow* frame : frame_->GetMdiArea()->subWindowList()) frame->close();
  EXPECT_FALSE(menuText().second);
}

// With no document to start from, Duplicate and View Location make a plain
// new one (no chooser), as New without its chooser would.
TEST_F(ExplorerTest, DuplicateAndViewLocationWithoutADocumentMakeAPlainOne) {
  int choosers = 0;
  StartExplorer({}, {.showSplash = {},
                     .chooseNewFractal = [&](QWidget*) { return ++choosers > 0; },
                     .showStartupTip = {}});
  ASSERT_EQ(FrameCount(), 1);
  Active()->ChangeZoomCount(3.0, true, true);
  frame_->GetActiveFrame()->close();
  ASSERT_EQ(FrameCount(), 0);
  Activate(frame_);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } plainNew[] = {{Qt::Key_D, Qt::ControlModifier},
                  {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier}};
  for (const auto& k : plainNew) {
    Press(frame_, k.key, k.modifiers);
    ASSERT_EQ(FrameCount(), 1);
    EXPECT_FALSE(Active()->ShowsLocation());
    EXPECT_LT(Active()->Location().zoomCount, 0.5);
    frame_->GetActiveFrame()->close();
  }
  EXPECT_EQ(choosers, 1);  // only the start-up's
  // A Julia duplicate needs a formula to take the form from.
  Press(frame_, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(FrameCount(), 0);
}

}  // namespace
}  // namespace app

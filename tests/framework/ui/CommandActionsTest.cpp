#include "framework/ui/CommandActions.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include "UiTestApplication.h"

namespace framework::ui {
namespace {

constexpr int kCmd = 32793;

// One target whose command availability the test switches.
struct Fixture {
  struct App : CommandTarget {
    bool available = false;
    int runs = 0;
    App() {
      OnCommand(kCmd, [this] { ++runs; });
      OnUpdate(kCmd, [this](CommandState& state) {
        state.Enable(available);
        state.SetCheck(available ? 1 : 0);
        state.SetText(available ? "&Duplicate\tCtrl+D" : "&Duplicate (none)\tCtrl+D");
      });
    }
  } app;
  CommandRouter router{[this] { return std::vector<CommandTarget*>{&app}; }};
  CommandActions actions{router};
};

TEST(CommandActions, AMenuAboutToShowBringsItsActionsUpToDate) {
  UiTestApplication();
  Fixture f;
  QAction* action = f.actions.Add(kCmd, "&Duplicate\tCtrl+D");
  EXPECT_EQ(f.actions.Add(kCmd, "other"), action);
  QMenu menu;
  menu.addAction(action);
  f.actions.WatchMenu(&menu);

  f.app.available = false;
  emit menu.aboutToShow();
  EXPECT_FALSE(action->isEnabled());
  EXPECT_TRUE(action->isCheckable());
  EXPECT_FALSE(action->isChecked());
  EXPECT_EQ(action->text(), "&Duplicate (none)\tCtrl+D");

  f.app.available = true;
  emit menu.aboutToShow();
  EXPECT_TRUE(action->isEnabled());
  EXPECT_TRUE(action->isChecked());
  EXPECT_EQ(action->text(), "&Duplicate\tCtrl+D");
}

TEST(CommandActions, TheIdleTimerBringsEveryActionUpToDate) {
  UiTestApplication();
  Fixture f;
  QAction* action = f.actions.Add(kCmd, "&Duplicate\tCtrl+D");
  f.app.available = true;
  EXPECT_TRUE(QTest::qWaitFor([&] { return action->isEnabled() && action->isChecked(); },
                              10 * CommandActions::kIdleUpdateMs));
  f.app.available = false;
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !action->isEnabled(); }, 10 * CommandActions::kIdleUpdateMs));
}

TEST(CommandActions, TriggeringAStaleActionAsksAgain) {
  UiTestApplication();
  Fixture f;
  QAction* action = f.actions.Add(kCmd, "&Duplicate\tCtrl+D");
  f.app.available = true;
  f.actions.UpdateAll();
  f.app.available = false;  // the menu still shows it enabled
  action->trigger();
  EXPECT_EQ(f.app.runs, 0);
  EXPECT_FALSE(action->isEnabled());  // and it shows so at once
  f.app.available = true;
  f.actions.UpdateAll();
  action->trigger();
  EXPECT_EQ(f.app.runs, 1);
}

// Qt flips a checkable action's mark when it is clicked; the mark must show
// what the update handler says once the command has run, not the click.
TEST(CommandActions, ACheckMarkShowsTheCommandsStateAfterAClick) {
  UiTestApplication();
  Fixture f;
  QAction* action = f.actions.Add(kCmd, "&Duplicate\tCtrl+D");
  f.app.available = true;  // checked, and running it changes nothing
  f.actions.UpdateAll();
  ASSERT_TRUE(action->isChecked());
  action->trigger();
  EXPECT_EQ(f.app.runs, 1);
  EXPECT_TRUE(action->isChecked());
}

TEST(CommandActions, AShortcutActsOnlyWhenItsCommandIsAvailableWhenPressed) {
  UiTestApplication();
  Fixture f;
  QWidget window;
  f.actions.Add(kCmd, "&Duplicate\tCtrl+D");
  f.actions.AddShortcut(kCmd, QKeySequence("Ctrl+D"), &window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // The action was last seen disabled, but the command is available now.
  f.app.available = false;
  f.actions.UpdateAll();
  f.app.available = true;
  QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(f.app.runs, 1);

  // And the other way round: shown enabled, not available now.
  f.actions.UpdateAll();
  f.app.available = false;
  QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(f.app.runs, 1);
}

TEST(CommandActions, AFocusedTextFieldKeepsItsEditingKeys) {
  UiTestApplication();
  Fixture f;
  QWidget window;
  auto* edit = new QLineEdit("2.5", &window);
  f.actions.AddShortcut(kCmd, QKeySequence(Qt::Key_Home), &window);
  f.app.available = true;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_Home);
  EXPECT_EQ(f.app.runs, 1);
  edit->setFocus();
  edit->setCursorPosition(3);
  QTest::keyClick(edit, Qt::Key_Home);
  EXPECT_EQ(f.app.runs, 1);
  EXPECT_EQ(edit->cursorPosition(), 0);
}

}  // namespace
}  // namespace framework::ui

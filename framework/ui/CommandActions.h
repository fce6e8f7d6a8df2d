// The commands on the screen: one QAction per command number for menus and
// tool bars, and shortcuts that carry commands out through the router.
// Actions are brought up to date when a watched menu is about to show and
// on a short timer (for tool bars); a shortcut asks the router at the moment
// it is pressed, so it acts only when its command is available then.
#pragma once

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QTimer>

#include "framework/ui/CommandRouter.h"

class QMenu;
class QWidget;

namespace framework::ui {

class CommandActions : public QObject {
 public:
  // How often the actions are brought up to date while nothing else asks.
  static constexpr int kIdleUpdateMs = 150;

  // Actions and shortcuts live as long as this object, which parents them.
  CommandActions(CommandRouter& router, QObject* parent = nullptr);

  // The action of a command. The text goes in as it stands: what follows a
  // tab shows as the shortcut text of the menu item. Adding a number twice
  // gives the existing action.
  QAction* Add(int id, const QString& text);
  // The action of the command, or null.
  QAction* Action(int id) const { return actions_.value(id); }

  // A key for the command, active while host (or, with
  // Qt::WidgetWithChildrenShortcut, something inside it) has the focus, or
  // anywhere in host's window with Qt::WindowShortcut.
  void AddShortcut(int id, const QKeySequence& key, QWidget* host,
                   Qt::ShortcutContext context = Qt::WindowShortcut);

  // Brings the menu's command actions up to date each time it opens, and
  // shows the prompt of a greyed item the pointer is on (which a menu leaves
  // out), so that the prompt can say why it is off.
  void WatchMenu(QMenu* menu);

  // Brings one action, or all, up to date from the router.
  void UpdateAction(int id);
  void UpdateAll();

  // Runs the command through the router; true when a handler ran.
  bool Execute(int id) { return router_.Execute(id); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(QAction* action, const CommandState& state);

  CommandRouter& router_;
  QHash<int, QAction*> actions_;
  QTimer idleTimer_;
};

}  // namespace framework::ui

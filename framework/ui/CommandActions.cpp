#include "framework/ui/CommandActions.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace framework::ui {

CommandActions::CommandActions(CommandRouter& router, QObject* parent)
    : QObject(parent), router_(router) {
  idleTimer_.setInterval(kIdleUpdateMs);
  connect(&idleTimer_, &QTimer::timeout, this, [this] { UpdateAll(); });
  idleTimer_.start();
}

QAction* CommandActions::Add(int id, const QString& text) {
  if (QAction* existing = actions_.value(id)) return existing;
  auto* action = new QAction(text, this);
  action->setData(id);
  // Menus and buttons were brought up to date when shown, but Execute asks
  // again: the state may have changed since. Qt has already flipped the
  // check mark of a checkable action; the update handler, not the click,
  // decides what it shows, so it is asked once the command has run (which
  // may have closed the window that owns these actions).
  connect(action, &QAction::triggered, this, [this, id] {
    const QPointer<CommandActions> alive(this);
    router_.Execute(id);
    if (alive) UpdateAction(id);
  });
  actions_.insert(id, action);
  return action;
}

void CommandActions::AddShortcut(int id, const QKeySequence& key, QWidget* host,
                                 Qt::ShortcutContext context) {
  // A shortcut of its own rather than the action's: a disabled action's key
  // would do nothing until the next timer update, even when the command has
  // become available meanwhile.
  auto* shortcut = new QShortcut(key, host);
  shortcut->setContext(context);
  connect(shortcut, &QShortcut::activated, this, [this, id] { router_.Execute(id); });
  connect(this, &QObject::destroyed, shortcut, &QObject::deleteLater);
}

void CommandActions::WatchMenu(QMenu* menu) {
  menu->installEventFilter(this);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    for (QAction* action : menu->actions()) {
      bool isCommand = false;
      const int id = action->data().toInt(&isCommand);
      if (isCommand && actions_.value(id) == action) Apply(action, router_.Update(id));
    }
  });
}

bool CommandActions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    auto* menu = qobject_cast<QMenu*>(watched);
    QAction* action =
        menu ? menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint()) : nullptr;
    if (action && !action->isEnabled() && !action->isSeparator()) {
      // The menu's own handling first: it clears the prompt of the item it
      // leaves.
      static_cast<QObject*>(menu)->event(event);
      // A prompt does not leave the menu's own window: it goes to what the
      // menu hangs from (the menu bar), as the menu's own prompts do.
      QWidget* shown = menu;
      while (qobject_cast<QMenu*>(shown) && shown->parentWidget()) shown = shown->parentWidget();
      action->showStatusText(shown);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void CommandActions::UpdateAction(int id) {
  if (QAction* action = actions_.value(id)) Apply(action, router_.Update(id));
}

void CommandActions::UpdateAll() {
  for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
    Apply(it.value(), router_.Update(it.key()));
  }
}

void CommandActions::Apply(QAction* action, const CommandState& state) {
  if (action->isEnabled() != state.enabled) action->setEnabled(state.enabled);
  if (action->isVisible() != state.visible) action->setVisible(state.visible);
  const bool checkable = state.checked >= 0;
  if (action->isCheckable() != checkable) action->setCheckable(checkable);
  if (checkable && action->isChecked() != (state.checked != 0)) {
    action->setChecked(state.checked != 0);
  }
  // Like the check mark, a text stays as last set until a handler sets another.
  if (state.textSet) {
    const QString text = QString::fromUtf8(state.text);
    if (action->text() != text) action->setText(text);
  }
  if (state.promptSet) {
    const QString prompt = QString::fromUtf8(state.prompt);
    if (action->statusTip() != prompt) action->setStatusTip(prompt);
  }
}

}  // namespace framework::ui

// The player's commands as tables: the menu of the main window with each
// item's text, and the keys of both windows.
#pragma once

#include <QKeySequence>
#include <span>

namespace player::ui {

// One row of the menu, read in order: a popup opens, items and separators
// go into the innermost open popup, an end closes it.
struct MenuRow {
  enum Kind { kPopup, kEnd, kItem, kSeparator } kind;
  int id;            // of an item
  const char* text;  // of a popup or an item; after a tab, the item's key
};
std::span<const MenuRow> MenuRows();

// Every key of both windows and the command it runs.
struct CommandKey {
  int id;
  QKeySequence key;
};
std::span<const CommandKey> CommandKeys();

}  // namespace player::ui

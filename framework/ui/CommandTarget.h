// Commands: every menu item, tool-bar button and shortcut names a command by
// its number. An object that can carry out commands is a CommandTarget with a
// table from command numbers to handlers, and update handlers that say
// whether a command is available now (enabled, checked, its text).
//
// No widgets here, so that routing and update rules can be tried headless.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace framework::ui {

// What an update handler says about a command. It starts enabled and
// unchecked with its text unchanged.
struct CommandState {
  bool enabled = true;
  // 0 unchecked, 1 checked, 2 indeterminate; -1 when the command never
  // shows a check mark.
  int checked = -1;
  bool textSet = false;
  std::string text;
  // What the status bar says of the command; kept as last set, like the text.
  bool promptSet = false;
  std::string prompt;
  // Whether menus show the command at all (the unused recent-file entries).
  bool visible = true;

  void Enable(bool on = true) { enabled = on; }
  void Show(bool on = true) { visible = on; }
  void SetCheck(int check = 1) { checked = check; }
  void SetText(std::string newText) {
    text = std::move(newText);
    textSet = true;
  }
  void SetPrompt(std::string newPrompt) {
    prompt = std::move(newPrompt);
    promptSet = true;
  }
};

class CommandTarget {
 public:
  using Handler = std::function<void()>;
  using UpdateHandler = std::function<void(CommandState&)>;

  CommandTarget() = default;
  CommandTarget(const CommandTarget&) = delete;
  CommandTarget& operator=(const CommandTarget&) = delete;
  virtual ~CommandTarget() = default;

  // Runs this target's handler of the command; false when it has none. A
  // target that passes commands on to another object overrides the three
  // together.
  virtual bool HandleCommand(int id);
  // Runs this target's update handler into state; false when it has none.
  virtual bool HandleUpdate(int id, CommandState& state);
  // Whether HandleCommand would run something.
  virtual bool HasHandler(int id) const;

 protected:
  void OnCommand(int id, Handler handler);
  void OnUpdate(int id, UpdateHandler handler);
  // One handler for the commands first to last, told which one ran.
  void OnCommandRange(int first, int last, std::function<void(int id)> handler);
  void OnUpdateRange(int first, int last, std::function<void(int id, CommandState&)> handler);

 private:
  std::unordered_map<int, Handler> handlers_;
  std::unordered_map<int, UpdateHandler> updates_;
};

}  // namespace framework::ui

// Where the engine's modal messages go: a message box in the program, a
// recorder in tests. The engine only formats the whole sentence.
#pragma once

#include <string>

namespace engine {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows the text and returns once the user has seen it (OK only).
  virtual void ShowMessage(const std::string& text) = 0;
};

// Routes messages to the notifier (not owned); null restores the default,
// which writes them to the standard error stream.
void SetNotifier(Notifier* notifier);
// User-interface thread only, like the message boxes it stands for.
void ShowMessage(const std::string& text);

}  // namespace engine

// Modal messages of the engine ("Iteration data was corrupt!"): the program
// shows them in a message box with one OK button; tests record them.
#pragma once

#include <string>

namespace engine {

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void ShowMessage(const std::string& text) = 0;
};

// The notifier in use, or null (messages are then dropped). User-interface
// thread only.
void SetNotifier(Notifier* notifier);
void Notify(const std::string& text);

}  // namespace engine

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

// Takes the engine's messages for as long as it lives, then gives them back to
// the notifier that was in use before.
class ScopedNotifier {
 public:
  explicit ScopedNotifier(Notifier* notifier);
  ~ScopedNotifier();
  ScopedNotifier(const ScopedNotifier&) = delete;
  ScopedNotifier& operator=(const ScopedNotifier&) = delete;

 private:
  Notifier* previous_;
};

}  // namespace engine

/*
 * Passes each message to one global notifier, or drops it while none is set; nested
 * ScopedNotifiers must end in reverse order of creation.
 */
#include "engine/Notifier.h"

namespace engine {

namespace {

Notifier* currentNotifier = nullptr;

}  // namespace

void SetNotifier(Notifier* notifier) {
  currentNotifier = notifier;
}

void Notify(const std::string& text) {
  if (currentNotifier) currentNotifier->ShowMessage(text);
}

ScopedNotifier::ScopedNotifier(Notifier* notifier) : previous_(currentNotifier) {
  currentNotifier = notifier;
}

ScopedNotifier::~ScopedNotifier() {
  currentNotifier = previous_;
}

}  // namespace engine

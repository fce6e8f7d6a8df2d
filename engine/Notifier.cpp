#include "engine/Notifier.h"

#include <cstdio>

namespace engine {

namespace {
Notifier* current = nullptr;
}  // namespace

void SetNotifier(Notifier* notifier) {
  current = notifier;
}

void ShowMessage(const std::string& text) {
  if (current != nullptr) {
    current->ShowMessage(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

}  // namespace engine

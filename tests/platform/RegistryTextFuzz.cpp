// Fuzz entry point for the settings store's text parser: whatever it accepts
// must write back to a text that reads as the same store and writes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/RegistryText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::RegistryTree tree;
  if (!platform::ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size),
                                   &tree)) {
    return 0;
  }
  const std::string text = platform::FormatRegistryText(tree);
  platform::RegistryTree again;
  if (!platform::ParseRegistryText(text, &again) || !(again == tree) ||
      platform::FormatRegistryText(again) != text) {
    std::abort();
  }
  return 0;
}

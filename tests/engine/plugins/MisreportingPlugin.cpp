// A plug-in that misreports what it hands over: a 16-byte settings block
// whose length it gives as 1 GiB ("Huge") or as -1 ("Negative"), and counts
// of INT_MAX (left of the imaginary axis) and INT_MIN (right of it) whatever
// the limit. The explorer must read no further than the block and do no
// arithmetic with a count before it is clamped.
#include <climits>
#include <cstdlib>

#include "engine/PluginExport.h"

KELVANE_PLUGIN_EXPORT const char* GetEquationLabel(int index) {
  static const char* const labels[] = {"Huge", "Negative"};
  return index >= 0 && index < 2 ? labels[index] : nullptr;
}

KELVANE_PLUGIN_EXPORT int Constructor(int index, void** settings, int* length) {
  void* block = std::calloc(1, 16);
  if (block == nullptr) return 0;
  *settings = block;
  *length = index == 0 ? 1 << 30 : -1;
  return 1;
}

KELVANE_PLUGIN_EXPORT void Destructor(int /*index*/, void* settings) {
  std::free(settings);
}

KELVANE_PLUGIN_EXPORT int CalcPointFloat(int /*index*/, engine::CalcFloatRecord* request) {
  return request->x < 0.0 ? INT_MAX : INT_MIN;
}

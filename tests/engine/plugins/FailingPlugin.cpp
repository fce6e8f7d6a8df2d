// A plug-in whose Constructor always fails.
#include "engine/PluginExport.h"

KELVANE_PLUGIN_EXPORT int CalcPointFloat(int /*index*/, engine::CalcFloatRecord* /*request*/) {
  return 0;
}

KELVANE_PLUGIN_EXPORT int Constructor(int /*index*/, void** /*settings*/, int* /*length*/) {
  return 0;
}

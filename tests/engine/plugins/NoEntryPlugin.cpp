// A library that looks like a plug-in but lacks CalcPointFloat.
#include "engine/PluginExport.h"

KELVANE_PLUGIN_EXPORT const char* GetFractalName(int /*index*/) {
  return "No entry";
}

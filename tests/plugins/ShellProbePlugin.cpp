// A plug-in built by kelvane_add_plugin, for the tests of what the shared rule
// makes of one.
#include "engine/PluginExport.h"
#include "plugins/shell/PluginShell.h"

// Not an export: stays hidden although it has external linkage.
int ProbeIterationLimit(const engine::CalcFloatRecord& request) {
  return request.maxIterations;
}

KELVANE_PLUGIN_EXPORT int CalcJuliaFloat(int /*index*/, engine::CalcFloatRecord* request) {
  return ProbeIterationLimit(*request);
}
KELVANE_PLUGIN_ALIAS(CalcPointFloat, CalcJuliaFloat)

KELVANE_PLUGIN_EXPORT const char* GetFractalName(int /*index*/) {
  return "Probe";
}

// Calls another export of the plug-in, which must be the plug-in's own even
// where the program that loads it exports the same name.
KELVANE_PLUGIN_EXPORT const char* GetFractalDescription(int index) {
  return GetFractalName(index);
}

KELVANE_PLUGIN_EXPORT void GetSettings(int /*index*/, int /*mode*/,
                                       engine::PluginModeSettings* settings) {
  pluginshell::SetCommonSettings(settings);
}

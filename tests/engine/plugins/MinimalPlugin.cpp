// A plug-in with nothing but the one required export: every point escapes
// after 7 steps.
#include "engine/PluginExport.h"

KELVANE_PLUGIN_EXPORT int CalcPointFloat(int /*index*/, engine::CalcFloatRecord* request) {
  return request->maxIterations < 7 ? request->maxIterations : 7;
}

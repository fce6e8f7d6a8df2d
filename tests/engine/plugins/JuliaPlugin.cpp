// A plug-in with a Julia form and fixed point for it alone: counts come from
// the point (mode 0) or the seed (mode 1) so that stamps and requests show
// which was used. Requests are recorded.
#include <cstring>

#include "TestPluginProbe.h"
#include "engine/PluginExport.h"

namespace {

testplugin::Probe probe;

// A count that no mirror image of the stamp's point grid shares by accident.
int CountOf(double x, double y, int limit) {
  const int count = int((x + 2.0) * 7.0) + 3 * int((2.0 - y) * 5.0);
  return count % (limit + 1);
}

}  // namespace

KELVANE_PLUGIN_EXPORT testplugin::Probe* JuliaProbe() {
  return &probe;
}

KELVANE_PLUGIN_EXPORT int CalcPointFloat(int /*index*/, engine::CalcFloatRecord* request) {
  probe.lastFloat = *request;
  return CountOf(request->x, request->y, request->maxIterations);
}

KELVANE_PLUGIN_EXPORT int CalcJuliaFloat(int /*index*/, engine::CalcFloatRecord* request) {
  probe.lastFloat = *request;
  return CountOf(request->seedX + request->x, request->seedY + request->y, request->maxIterations);
}

KELVANE_PLUGIN_EXPORT int CalcJuliaFixed(int /*index*/, engine::CalcFixedRecord* request) {
  probe.lastFixed = *request;
  const int g = request->byteLength / 8;
  std::memcpy(probe.fixedX, request->x, size_t(g) * 8);
  std::memcpy(probe.fixedY, request->y, size_t(g) * 8);
  std::memcpy(probe.fixedSeedX, request->seedX, size_t(g) * 8);
  std::memcpy(probe.fixedSeedY, request->seedY, size_t(g) * 8);
  return 1;
}

KELVANE_PLUGIN_EXPORT int GetReflectType(int /*index*/, int mode) {
  return mode == 0 ? 1 : 4;
}

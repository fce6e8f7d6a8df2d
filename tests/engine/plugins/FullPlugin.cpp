// A plug-in with every export and two formulas, "Cubed" and "Squared", each
// with a settings block {int32 version 1, pad, double answer}: every point's
// count is the answer (negative or past the limit on purpose), so that the
// host's handling of the count shows. Fixed-point requests are recorded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "TestPluginProbe.h"
#include "engine/PluginExport.h"

namespace {

struct Block {
  std::int32_t version = 1;
  std::int32_t pad = 0;
  double answer = 5.0;
};
static_assert(sizeof(Block) == 16);

testplugin::Probe probe;
// Several calculation workers ask at once: each request is recorded whole.
std::mutex probeLock;

int Answer(const void* settings) {
  return settings != nullptr ? int(static_cast<const Block*>(settings)->answer) : -1;
}

}  // namespace

KELVANE_PLUGIN_EXPORT testplugin::Probe* FullProbe() {
  return &probe;
}

KELVANE_PLUGIN_EXPORT const char* GetEquationLabel(int index) {
  static const char* const labels[] = {"Cubed", "Squared"};
  return index >= 0 && index < 2 ? labels[index] : nullptr;
}

KELVANE_PLUGIN_EXPORT int Constructor(int /*index*/, void** settings, int* length) {
  ++probe.constructorCalls;
  Block fresh;
  if (*settings != nullptr) {
    probe.lastConstructorLength = *length;
    Block saved;
    std::memcpy(&saved, *settings, *length < 16 ? size_t(*length) : sizeof saved);
    if (saved.version > 1) return 0;
    fresh.answer = saved.answer;
  }
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block)));
  if (block == nullptr) return 0;
  *block = fresh;
  *settings = block;
  *length = sizeof(Block);
  ++probe.liveBlocks;
  return 1;
}

KELVANE_PLUGIN_EXPORT void Destructor(int /*index*/, void* settings) {
  std::free(settings);
  --probe.liveBlocks;
}

KELVANE_PLUGIN_EXPORT int CalcPointFloat(int /*index*/, engine::CalcFloatRecord* request) {
  {
    std::lock_guard<std::mutex> hold(probeLock);
    probe.lastFloat = *request;
  }
  return Answer(request->settings);
}

KELVANE_PLUGIN_EXPORT int CalcPointFixed(int /*index*/, engine::CalcFixedRecord* request) {
  {
    std::lock_guard<std::mutex> hold(probeLock);
    probe.lastFixed = *request;
    const int g = request->byteLength / 8;
    std::memcpy(probe.fixedX, request->x, size_t(request->byteLength));
    std::memcpy(probe.fixedY, request->y, size_t(request->byteLength));
    std::memcpy(probe.fixedSeedX, request->seedX, size_t(g) * 8);
    std::memcpy(probe.fixedSeedY, request->seedY, size_t(g) * 8);
  }
  return Answer(request->settings);
}

KELVANE_PLUGIN_EXPORT void GetSettings(int /*index*/, int mode, engine::PluginModeSettings* s) {
  s->startIterations = 1000 + mode;
  s->stampIterations = 60;
  s->maxZoomCount = 300;
  if (mode == 0) s->bailoutRadius = 3.0;
}

KELVANE_PLUGIN_EXPORT int GetReflectType(int index, int /*mode*/) {
  return index == 0 ? 4 : 2;
}
KELVANE_PLUGIN_EXPORT int GetMaxFloatPixelAccuracy(int /*index*/, int /*mode*/) {
  return 40;
}
KELVANE_PLUGIN_EXPORT int GetMaxFixedPixelAccuracy(int /*index*/, int /*mode*/) {
  return 900;
}

KELVANE_PLUGIN_EXPORT int DescribeCurrentPrecision(int /*index*/, int /*mode*/, int useFloat,
                                                   int bits, char* text, int textSize) {
  return std::snprintf(text, size_t(textSize), "%s %d", useFloat ? "float" : "fixed", bits);
}

KELVANE_PLUGIN_EXPORT const char* GetFractalName(int index) {
  return index == 0 ? "Full Cubed" : nullptr;
}

KELVANE_PLUGIN_EXPORT const char* GetFractalDescription(int /*index*/) {
  return "Every export";
}

// An about box for both formulas; a setup dialog for "Cubed" only, which
// writes the answer 7 into the block as one change.
KELVANE_PLUGIN_EXPORT int OnAbout(int /*index*/, int /*mode*/, int query, void* parent,
                                  int /*reserved*/) {
  if (query == 1) return 1;
  ++probe.aboutShown;
  probe.lastParent = parent;
  return 1;
}

KELVANE_PLUGIN_EXPORT int OnCustom(int index, int /*mode*/, int query, void* parent,
                                   int /*reserved*/, engine::CustomRecord* record) {
  if (query == 1) return index == 0 ? 1 : 0;
  ++probe.customShown;
  probe.lastParent = parent;
  if (record == nullptr || record->settings == nullptr) return 0;
  record->beforeChange(record->user);
  static_cast<Block*>(record->settings)->answer = 7.0;
  record->afterChange(record->user);
  return 1;
}

// The exports of Quadrix.so: one formula with a point variant only, its
// twelve coefficients in a settings block. The formula index and the mode are
// ignored everywhere.
#include "engine/PluginExport.h"
#include "plugins/quadrix/PluginSetup.h"
#include "plugins/quadrix/QuadrixDescription.h"
#include "plugins/quadrix/QuadrixFixed.h"
#include "plugins/quadrix/QuadrixFloat.h"
#include "plugins/quadrix/QuadrixSettings.h"
#include "plugins/shell/PluginAbout.h"
#include "plugins/shell/PluginFixedRequest.h"
#include "plugins/shell/PluginShell.h"

namespace {

constexpr const char kName[] = "Auto Quadratic";

constexpr double kBailoutRadius = 100.0;

}  // namespace

KELVANE_PLUGIN_EXPORT const char* GetFractalName(int /*index*/) {
  // Points to a constant that lives as long as the library stays loaded; the caller must not free
  // it.
  return kName;
}

KELVANE_PLUGIN_EXPORT const char* GetFractalDescription(int /*index*/) {
  return quadrix::kDescription;
}

KELVANE_PLUGIN_EXPORT void GetSettings(int /*index*/, int /*mode*/,
                                       engine::PluginModeSettings* settings) {
  pluginshell::SetCommonSettings(settings);
  // Written after the common settings, so that this radius stands whatever the shared call has put
  // there.
  if (settings != nullptr) settings->bailoutRadius = kBailoutRadius;
}

KELVANE_PLUGIN_EXPORT int CalcPointFloat(int /*index*/, engine::CalcFloatRecord* request) {
  // The record becomes a reference without a test, so the caller must pass one; CalcPointFixed has
  // the same precondition.
  return quadrix::QuadrixCalcFloat(*request);
}

KELVANE_PLUGIN_EXPORT int CalcPointFixed(int /*index*/, engine::CalcFixedRecord* request) {
  return quadrix::QuadrixCalcFixed(*request);
}

KELVANE_PLUGIN_EXPORT int Constructor(int /*index*/, void** settings, int* length) {
  return quadrix::ConstructSettings(settings, length);
}

KELVANE_PLUGIN_EXPORT void Destructor(int /*index*/, void* settings) {
  quadrix::DestroySettings(settings);
}

KELVANE_PLUGIN_EXPORT int DescribeSetupInfo(int /*index*/, const void* settings, char* text,
                                            int textSize) {
  return quadrix::DescribeSettings(settings, text, textSize);
}

KELVANE_PLUGIN_EXPORT int DescribeCurrentPrecision(int /*index*/, int /*mode*/, int useFloat,
                                                   int bits, char* text, int textSize) {
  // The word figure is worked out from bits even when useFloat is set; DescribePrecision receives
  // both.
  return pluginshell::DescribePrecision(useFloat, pluginshell::FixedWordFigure(bits), text,
                                        textSize);
}

KELVANE_PLUGIN_EXPORT int OnAbout(int index, int mode, int query, void* parent, int /*reserved*/) {
  // Index and mode are handed on here, while the other exports drop them; the setup dialog's own
  // About button passes zeros instead.
  return pluginshell::ShowPluginAbout(quadrix::kAboutText, index, mode, query, parent);
}

KELVANE_PLUGIN_EXPORT int OnCustom(int /*index*/, int /*mode*/, int query, void* parent,
                                   int /*reserved*/, engine::CustomRecord* record) {
  // The answer is 1 on every path, so it does not tell a change from a cancel or a dialog that
  // failed to open; changes are announced through the record's callbacks. A query is answered
  // before the record is looked at, so the record may be null then.
  return quadrix::ShowPluginSetup(query, parent, record);
}

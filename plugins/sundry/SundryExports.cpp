// The exports of Sundry.so: three formulas, each with a point and a Julia
// variant served by one function, no settings.
#include "engine/PluginExport.h"
#include "plugins/shell/PluginAbout.h"
#include "plugins/shell/PluginFixedRequest.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/sundry/SundryFixed.h"
#include "plugins/sundry/SundryFloat.h"

namespace {

// The labels are also the display names, and what documents store.
constexpr const char* kLabels[sundry::kFormulaCount] = {"Barnsley1", "Barnsley2", "Barnsley3"};

constexpr const char kDescription[] =
    "These three equations, with their associated Mandelbrot and Julia variants, are based on "
    "formulae found in a published book on fractals.";

constexpr int kNone = 0, kMirrorRealAxis = 1, kMirrorImaginaryAxis = 2, kPointSymmetry = 4;

struct Symmetry {
  int point, julia;
};
// Rows follow the order of kLabels, since one formula index selects from both tables.
constexpr Symmetry kSymmetry[sundry::kFormulaCount] = {{kMirrorRealAxis, kPointSymmetry},
                                                       {kMirrorImaginaryAxis, kPointSymmetry},
                                                       {kMirrorRealAxis, kNone}};

constexpr int kMaxFloatBits = 45;

// Guards the table lookups below; negative indexes are refused as well as those past the last
// formula.
bool Known(int index) {
  return index >= 0 && index < sundry::kFormulaCount;
}

}  // namespace

// An unknown index gives null here, whereas GetFractalDescription gives an empty string.
KELVANE_PLUGIN_EXPORT const char* GetFractalName(int index) {
  return Known(index) ? kLabels[index] : nullptr;
}
KELVANE_PLUGIN_ALIAS(GetEquationLabel, GetFractalName)

KELVANE_PLUGIN_EXPORT const char* GetFractalDescription(int index) {
  return Known(index) ? kDescription : "";
}

// Mode 0 is the point variant and any other value counts as Julia: index 1 gives 2 in mode 0 and 4
// in mode 1.
KELVANE_PLUGIN_EXPORT int GetReflectType(int index, int mode) {
  if (!Known(index)) return kNone;
  return mode == 0 ? kSymmetry[index].point : kSymmetry[index].julia;
}

KELVANE_PLUGIN_EXPORT int GetMaxFloatPixelAccuracy(int /*index*/, int /*mode*/) {
  return kMaxFloatBits;
}

KELVANE_PLUGIN_EXPORT void GetSettings(int /*index*/, int /*mode*/,
                                       engine::PluginModeSettings* settings) {
  pluginshell::SetCommonSettings(settings);
}

KELVANE_PLUGIN_EXPORT int CalcJuliaFloat(int index, engine::CalcFloatRecord* request) {
  return sundry::CountFloat(index, *request);
}
KELVANE_PLUGIN_ALIAS(CalcPointFloat, CalcJuliaFloat)

KELVANE_PLUGIN_EXPORT int CalcJuliaFixed(int index, engine::CalcFixedRecord* request) {
  return sundry::SundryCalcFixed(index, *request);
}
// No mode is passed: a point request has its seed equal to the pixel, so the Julia code serves it
// unchanged.
KELVANE_PLUGIN_ALIAS(CalcPointFixed, CalcJuliaFixed)

KELVANE_PLUGIN_EXPORT int DescribeCurrentPrecision(int /*index*/, int /*mode*/, int useFloat,
                                                   int bits, char* text, int textSize) {
  // The default figures apply: 100 bits give (12 + 59) / 60 + 3 = 4 words, shown as "256 bit
  // calcs"; up to 88 bits the text stays at 192.
  return pluginshell::DescribePrecision(useFloat, pluginshell::FixedWordFigure(bits), text,
                                        textSize);
}

KELVANE_PLUGIN_EXPORT int OnAbout(int index, int mode, int query, void* parent, int /*reserved*/) {
  // The title must keep its exact "- Version 2.00" ending, because AboutTitle matches it and the
  // box then shows "Version 2.25"; with another ending the title appears as written here. The
  // description is a string constant, so the pointer stays valid while the dialog runs.
  return pluginshell::ShowPluginAbout(
      {"About Sundry Plug-In", "Kel Vane Sundry Plug-In - Version 2.00",
       GetFractalDescription(index)},
      index, mode, query, parent);
}

// The exports of Quadrix.so: one formula with a point variant only, its
// twelve coefficients in a settings block. The formula index and the mode are
// ignored everywhere.
#include "engine/PluginExport.h"
#include "plugins/quadrix/QuadrixFixed.h"
#include "plugins/quadrix/QuadrixFloat.h"
#include "plugins/quadrix/QuadrixSettings.h"
#include "plugins/shell/PluginAbout.h"
#include "plugins/shell/PluginFixedRequest.h"
#include "plugins/shell/PluginShell.h"

namespace {

constexpr const char kName[] = "Auto Quadratic";

constexpr const char kDescription[] =
    "The idea for this fractal generator comes from the work of J. C. Sprott and "
    "C. A. Pickover on the automatic generation of strange attractors and of quadratic map "
    "basins.\r\n"
    "\r\n"
    "To generate a new and unique fractal, choose Plug-In Setup from the Options menu, then "
    "click the Randomize button.\r\n"
    "\r\n"
    "This fractal uses the general two dimensional quadratic iterated map:\r\n"
    "\r\n"
    "Xnew = a + bx + cx^2 + dxy + ey + fy^2\r\n"
    "Ynew = g + hx + ix^2 + jxy + ky + ly^2\r\n"
    "\r\n"
    "The constants a through l are chosen at random, or typed in as letters from A to Y. The "
    "letters stand for evenly spaced numbers from -1.2 (A) through zero (M) to 1.2 (Y), so a "
    "code of twelve letters records a whole set of constants. Randomize tries constants until "
    "the number of iterations at the point (0,0) lies between one hundred and one "
    "thousand.\r\n"
    "\r\n"
    "Try typing a name, or any word of twelve letters, and see what it looks like.\r\n"
    "\r\n"
    "Reference: J. C. Sprott and C. A. Pickover, \"Automatic Generation of General Quadratic "
    "Map Basins\", Computers & Graphics, Vol. 19, No. 2, pp. 309-313, 1995.";

constexpr double kBailoutRadius = 100.0;

}  // namespace

KELVANE_PLUGIN_EXPORT const char* GetFractalName(int /*index*/) {
  return kName;
}

KELVANE_PLUGIN_EXPORT const char* GetFractalDescription(int /*index*/) {
  return kDescription;
}

KELVANE_PLUGIN_EXPORT void GetSettings(int /*index*/, int /*mode*/,
                                       engine::PluginModeSettings* settings) {
  pluginshell::SetCommonSettings(settings);
  if (settings != nullptr) settings->bailoutRadius = kBailoutRadius;
}

KELVANE_PLUGIN_EXPORT int CalcPointFloat(int /*index*/, engine::CalcFloatRecord* request) {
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
  return pluginshell::DescribePrecision(useFloat, pluginshell::FixedWordFigure(bits), text,
                                        textSize);
}

KELVANE_PLUGIN_EXPORT int OnAbout(int index, int mode, int query, void* parent, int /*reserved*/) {
  return pluginshell::ShowPluginAbout(
      {"About Quadrix Plug-In", "Kel Vane Auto Quadratic Plug-In - Version 2.00",
       GetFractalDescription(index)},
      index, mode, query, parent);
}

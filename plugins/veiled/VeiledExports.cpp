// The exports of Veiled.so: one formula (index and mode are never read), its
// point and Julia variants served by one function, no settings, no symmetry.
#include "engine/PluginExport.h"
#include "plugins/shell/PluginAbout.h"
#include "plugins/shell/PluginFixedRequest.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/veiled/VeiledFixed.h"
#include "plugins/veiled/VeiledFloat.h"

namespace {

constexpr const char kDescription[] =
    "This fractal uses a more complex variation on the traditional Mandelbrot formula to produce "
    "something which initially seems to have no relationship to the original Mandelbrot set. "
    "However, a bit of exploration will turn up distorted copies of the familiar shape hidden "
    "amongst the draperies. And no, that horizontal black line is not an error in the program. "
    "That line marks where the imaginary coordinate goes to zero and there, as in the original "
    "Mandelbrot set, a very consistent straight black line is properly produced.";

}  // namespace

KELVANE_PLUGIN_EXPORT const char* GetFractalName(int /*index*/) {
  return "Hidden Mandelbrot";
}

KELVANE_PLUGIN_EXPORT const char* GetFractalDescription(int /*index*/) {
  return kDescription;
}

KELVANE_PLUGIN_EXPORT void GetSettings(int /*index*/, int /*mode*/,
                                       engine::PluginModeSettings* settings) {
  pluginshell::SetCommonSettings(settings);
}

KELVANE_PLUGIN_EXPORT int CalcJuliaFloat(int /*index*/, engine::CalcFloatRecord* request) {
  return veiled::CountFloat(*request);
}
KELVANE_PLUGIN_ALIAS(CalcPointFloat, CalcJuliaFloat)

KELVANE_PLUGIN_EXPORT int CalcJuliaFixed(int /*index*/, engine::CalcFixedRecord* request) {
  return veiled::VeiledCalcFixed(*request);
}
KELVANE_PLUGIN_ALIAS(CalcPointFixed, CalcJuliaFixed)

KELVANE_PLUGIN_EXPORT int DescribeCurrentPrecision(int /*index*/, int /*mode*/, int useFloat,
                                                   int bits, char* text, int textSize) {
  return pluginshell::DescribePrecision(useFloat, pluginshell::FixedWordFigure(bits), text,
                                        textSize);
}

// Veiled shows the classic set's caption and title on purpose: it is the
// classic set with a veil, not a plug-in of a name of its own.
KELVANE_PLUGIN_EXPORT int OnAbout(int index, int mode, int query, void* parent, int /*reserved*/) {
  return pluginshell::ShowPluginAbout(
      {"About Mandelbrot Plug-In", "Kel Vane Mandelbrot Plug-In - Version 2.00",
       GetFractalDescription(index)},
      index, mode, query, parent);
}

// The exports of Mandelbrot.so: one formula (the index is never read), no
// settings block, a Julia variant, and fixed-point point functions.
#include "engine/PluginExport.h"
#include "plugins/mandelbrot/MandelbrotFixed.h"
#include "plugins/mandelbrot/MandelbrotFloat.h"
#include "plugins/shell/PluginAbout.h"
#include "plugins/shell/PluginShell.h"

namespace {

// Serves both GetFractalDescription and the about box, so an edit here changes both texts.
constexpr const char kDescription[] =
    "The Mandelbrot set is probably the most famous of all fractals. Its distinctive spiny pear "
    "shape is what many people think of when they think of fractals. It is an extremely complex "
    "and beautiful fractal, yet it is one of the simplest to calculate. Its formula, expressed in "
    "complex numbers, is simply \"Z = Z * Z + C\".\r\n\r\n"
    "Yet this simple formula, applied iteratively to every pixel in the image, produces an image "
    "so complex and detailed that the length of its boundary is infinite. An image so complex "
    "that within just a few minutes of starting to zoom in on its tendrils, explorers almost "
    "invariably find themselves seeing a part of the set which no person has ever seen before.";

// Requests of up to this many precision bits come in doubles.
constexpr int kMaxFloatBits = 49;

// Conjugating C conjugates each Z of its orbit, so the Mandelbrot set mirrors across the real
// axis. A Julia set instead maps onto itself when Z becomes -Z, because squaring drops the sign.
constexpr int kMirrorRealAxis = 1;
constexpr int kPointSymmetry = 4;

}  // namespace

// The text is a literal that lives as long as the plug-in is loaded; the caller must not free it.
KELVANE_PLUGIN_EXPORT const char* GetFractalName(int /*index*/) {
  return "Mandelbrot";
}

KELVANE_PLUGIN_EXPORT const char* GetFractalDescription(int /*index*/) {
  return kDescription;
}

// Mode 0 gets the mirror and any other mode the point symmetry, with no check for unknown modes.
KELVANE_PLUGIN_EXPORT int GetReflectType(int /*index*/, int mode) {
  return mode == 0 ? kMirrorRealAxis : kPointSymmetry;
}

// The same limit holds for every mode. It lies four bits below the 53 significant bits of an IEEE
// double.
KELVANE_PLUGIN_EXPORT int GetMaxFloatPixelAccuracy(int /*index*/, int /*mode*/) {
  return kMaxFloatBits;
}

KELVANE_PLUGIN_EXPORT void GetSettings(int /*index*/, int /*mode*/,
                                       engine::PluginModeSettings* settings) {
  pluginshell::SetCommonSettings(settings);
}

// The word count is worked out from bits even when useFloat is set; both go on to
// DescribePrecision.
KELVANE_PLUGIN_EXPORT int DescribeCurrentPrecision(int /*index*/, int /*mode*/, int useFloat,
                                                   int bits, char* text, int textSize) {
  return pluginshell::DescribePrecision(useFloat, mandelbrot::WorkingWordCount(bits), text,
                                        textSize);
}

// Like the three entries after it, this dereferences the request unchecked, so it must not be
// null, and returns the count function's result unchanged.
KELVANE_PLUGIN_EXPORT int CalcPointFloat(int /*index*/, engine::CalcFloatRecord* request) {
  return mandelbrot::CountPointFloat(*request);
}

KELVANE_PLUGIN_EXPORT int CalcJuliaFloat(int /*index*/, engine::CalcFloatRecord* request) {
  return mandelbrot::CountJuliaFloat(*request);
}

// The fixed-point entries serve requests beyond kMaxFloatBits, so from 50 bits on.
KELVANE_PLUGIN_EXPORT int CalcPointFixed(int /*index*/, engine::CalcFixedRecord* request) {
  return mandelbrot::CountPointFixed(*request);
}

KELVANE_PLUGIN_EXPORT int CalcJuliaFixed(int /*index*/, engine::CalcFixedRecord* request) {
  return mandelbrot::CountJuliaFixed(*request);
}

// The description comes through the export, so the box shows the text the plug-in reports for that
// index. The temporary holding the three texts lives until the call returns.
KELVANE_PLUGIN_EXPORT int OnAbout(int index, int mode, int query, void* parent, int /*reserved*/) {
  return pluginshell::ShowPluginAbout(
      {"About Mandelbrot Plug-In", "Kel Vane Mandelbrot Plug-In - Version 2.00",
       GetFractalDescription(index)},
      index, mode, query, parent);
}

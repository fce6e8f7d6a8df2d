/*
 * Loads the library named by MANDELBROT_PLUGIN and binds its four entry points, once, on first
 * use.
 */
#include "MandelbrotPlugin.h"

#include <cstdio>
#include <cstdlib>

MandelbrotPlugin::MandelbrotPlugin()
    : library(MANDELBROT_PLUGIN),
      calcPointFloat(library.Bind<engine::CalcPointFloatFn>("CalcPointFloat")),
      calcJuliaFloat(library.Bind<engine::CalcJuliaFloatFn>("CalcJuliaFloat")),
      calcPointFixed(library.Bind<engine::CalcPointFixedFn>("CalcPointFixed")),
      calcJuliaFixed(library.Bind<engine::CalcJuliaFixedFn>("CalcJuliaFixed")) {
  // A failed bind ends the whole test process, so callers can use the pointers without a null
  // test.
  if (!calcPointFloat || !calcJuliaFloat || !calcPointFixed || !calcJuliaFixed) {
    std::fprintf(stderr, "cannot bind %s: %s\n", MANDELBROT_PLUGIN, library.error().c_str());
    std::abort();
  }
}

const MandelbrotPlugin& Mandelbrot() {
  static const MandelbrotPlugin plugin;
  return plugin;
}

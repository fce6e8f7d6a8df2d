// Mandelbrot.so as the explorer loads it, with its point functions bound.
#pragma once

#include "LoadedPlugin.h"

struct MandelbrotPlugin {
  MandelbrotPlugin();

  LoadedPlugin library;
  CalcPointFloatFn calcPointFloat;
  CalcJuliaFloatFn calcJuliaFloat;
  CalcPointFixedFn calcPointFixed;
  CalcJuliaFixedFn calcJuliaFixed;
};

// Loaded once per test process.
const MandelbrotPlugin& Mandelbrot();

// Mandelbrot.so as the explorer loads it, with its point functions bound.
#pragma once

#include "engine/PluginInterface.h"
#include "platform/SharedLibrary.h"

struct MandelbrotPlugin {
  MandelbrotPlugin();

  platform::SharedLibrary library;
  engine::CalcPointFloatFn calcPointFloat;
  engine::CalcJuliaFloatFn calcJuliaFloat;
  engine::CalcPointFixedFn calcPointFixed;
  engine::CalcJuliaFixedFn calcJuliaFixed;
};

// Loaded once per test process.
const MandelbrotPlugin& Mandelbrot();

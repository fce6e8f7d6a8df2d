// The exports of Zpower.so: ten formulas (indexes 0 to 9), the last two with
// a settings block holding their exponent.
#include "engine/PluginExport.h"
#include "plugins/shell/PluginAbout.h"
#include "plugins/shell/PluginShell.h"
#include "plugins/zpower/FractalSetup.h"
#include "plugins/zpower/ZpowerFixed.h"
#include "plugins/zpower/ZpowerFloat.h"
#include "plugins/zpower/ZpowerFormulas.h"
#include "plugins/zpower/ZpowerSettings.h"

// Like most exports here, this only forwards: the choice by index is made in the zpower functions,
// which therefore have to cope with whatever index arrives.
KELVANE_PLUGIN_EXPORT const char* GetEquationLabel(int index) {
  return zpower::EquationLabel(index);
}

KELVANE_PLUGIN_EXPORT const char* GetFractalName(int index) {
  return zpower::DisplayName(index);
}

KELVANE_PLUGIN_EXPORT const char* GetFractalDescription(int index) {
  return zpower::Description(index);
}

KELVANE_PLUGIN_EXPORT int GetReflectType(int index, int mode) {
  return zpower::ReflectType(index, mode);
}

KELVANE_PLUGIN_EXPORT int GetMaxFloatPixelAccuracy(int index, int /*mode*/) {
  return zpower::MaxFloatBits(index);
}

// All ten formulas get the same settings, as neither index nor mode is read.
KELVANE_PLUGIN_EXPORT void GetSettings(int /*index*/, int /*mode*/,
                                       engine::PluginModeSettings* settings) {
  pluginshell::SetCommonSettings(settings);
}

KELVANE_PLUGIN_EXPORT int DescribeCurrentPrecision(int index, int /*mode*/, int useFloat, int bits,
                                                   char* text, int textSize) {
  // The text is written on both paths; only the returned length depends on useFloat.
  const int length = pluginshell::DescribePrecision(
      useFloat, zpower::PrecisionWordFigure(index, bits), text, textSize);
  // The fixed text is copied rather than formatted, and a copy reports 0.
  return useFloat != 0 ? 0 : length;
}

KELVANE_PLUGIN_EXPORT int Constructor(int index, void** settings, int* length) {
  return zpower::ConstructSettings(index, settings, length);
}

// Only the pointer is passed on, so releasing a block cannot depend on which formula it was
// constructed for.
KELVANE_PLUGIN_EXPORT void Destructor(int /*index*/, void* settings) {
  zpower::DestroySettings(settings);
}

KELVANE_PLUGIN_EXPORT int DescribeSetupInfo(int index, const void* settings, char* text,
                                            int textSize) {
  return zpower::DescribeSettings(index, settings, text, textSize);
}

// The double path has separate point and Julia functions, unlike the fixed path below, so a change
// to one does not reach the other.
KELVANE_PLUGIN_EXPORT int CalcPointFloat(int index, engine::CalcFloatRecord* request) {
  return zpower::CountPointFloat(index, *request);
}

KELVANE_PLUGIN_EXPORT int CalcJuliaFloat(int index, engine::CalcFloatRecord* request) {
  return zpower::CountJuliaFloat(index, *request);
}

// The record is taken as const further down, so the caller gets the step count and no final point.
KELVANE_PLUGIN_EXPORT int CalcJuliaFixed(int index, engine::CalcFixedRecord* request) {
  return zpower::ZpowerCalcFixed(index, *request);
}
// Both names stand for one function, so any change to CalcJuliaFixed changes the point variant as
// well.
KELVANE_PLUGIN_ALIAS(CalcPointFixed, CalcJuliaFixed)

KELVANE_PLUGIN_EXPORT int OnAbout(int index, int mode, int query, void* parent, int /*reserved*/) {
  // The text comes from this plug-in's own description export, so the about box and the
  // description cannot drift apart.
  return pluginshell::ShowPluginAbout(
      {"About Zpower Plug-In", "Kel Vane Zpower Plug-In - Version 2.00",
       GetFractalDescription(index)},
      index, mode, query, parent);
}

// Gives 0 for formulas without a settings block and 1 otherwise, even when the dialog is cancelled
// or cannot be shown; the result does not tell whether the exponent changed.
KELVANE_PLUGIN_EXPORT int OnCustom(int index, int /*mode*/, int query, void* parent,
                                   int /*reserved*/, engine::CustomRecord* record) {
  return zpower::ShowFractalSetup(index, query, parent, record);
}

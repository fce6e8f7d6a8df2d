// The exports a plug-in may define, declared once with C linkage, their
// undecorated names and default visibility; everything else in a plug-in is
// hidden. A plug-in includes this and defines the exports it offers, each
// with KELVANE_PLUGIN_EXPORT, in the sources of its kelvane_add_plugin (not in
// a static library); it leaves out the rest, and the explorer falls back to
// its default for a missing export. A definition whose signature differs from
// the contract then does not compile.
#pragma once

#include "engine/PluginInterface.h"

#define KELVANE_PLUGIN_EXPORT extern "C" [[gnu::visibility("default")]]

KELVANE_PLUGIN_EXPORT int CalcPointFloat(int index, engine::CalcFloatRecord* request);
KELVANE_PLUGIN_EXPORT int CalcJuliaFloat(int index, engine::CalcFloatRecord* request);
KELVANE_PLUGIN_EXPORT int CalcPointFixed(int index, engine::CalcFixedRecord* request);
KELVANE_PLUGIN_EXPORT int CalcJuliaFixed(int index, engine::CalcFixedRecord* request);
KELVANE_PLUGIN_EXPORT int Constructor(int index, void** settings, int* length);
KELVANE_PLUGIN_EXPORT void Destructor(int index, void* settings);
KELVANE_PLUGIN_EXPORT const char* GetEquationLabel(int index);
KELVANE_PLUGIN_EXPORT void GetSettings(int index, int mode, engine::PluginModeSettings* settings);
KELVANE_PLUGIN_EXPORT int GetReflectType(int index, int mode);
KELVANE_PLUGIN_EXPORT int GetMaxFloatPixelAccuracy(int index, int mode);
KELVANE_PLUGIN_EXPORT int GetMaxFixedPixelAccuracy(int index, int mode);
KELVANE_PLUGIN_EXPORT int DescribeCurrentPrecision(int index, int mode, int useFloat, int bits,
                                                   char* text, int textSize);
KELVANE_PLUGIN_EXPORT const char* GetFractalName(int index);
KELVANE_PLUGIN_EXPORT const char* GetFractalDescription(int index);
KELVANE_PLUGIN_EXPORT int OnAbout(int index, int mode, int query, void* parent, int reserved);
KELVANE_PLUGIN_EXPORT int OnCustom(int index, int mode, int query, void* parent, int reserved,
                                   engine::CustomRecord* record);
KELVANE_PLUGIN_EXPORT int DescribeSetupInfo(int index, const void* settings, char* text,
                                            int textSize);

// Exports one function under a second name (the same address for both), for a
// plug-in whose two exports are one function:
//   KELVANE_PLUGIN_ALIAS(CalcPointFloat, CalcJuliaFloat)
// makes CalcPointFloat another name of the CalcJuliaFloat defined in the same
// source file.
#define KELVANE_PLUGIN_ALIAS(secondName, function) \
  extern "C" decltype(function) secondName [[gnu::alias(#function)]];

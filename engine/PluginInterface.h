// The binary contract between the explorer and its formula plug-ins: the four
// records that cross the boundary byte for byte, and the signatures of the
// exports the explorer looks up by name. The records are a wire format (x86-64,
// little-endian); their sizes and offsets never change. This header depends on
// nothing, so that the explorer's plug-in host and every plug-in share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

// One double-precision point request, built by the explorer for one call.
struct CalcFloatRecord {
  std::int32_t version = 1;
  std::int32_t size = 72;
  std::int32_t mode = 0;        // 0 point (c is the pixel), 1 Julia (c is the seed)
  std::int32_t wantFinalZ = 0;  // nonzero: no shortcuts, and the final z goes into x, y
  double bailout = 4.0;         // the square of the escape radius
  std::int32_t maxIterations = 0;
  std::int32_t precisionBits = 0;
  double x = 0.0;
  double y = 0.0;
  double seedX = 0.0;        // in a point request equal to x
  double seedY = 0.0;        // in a point request equal to y
  void* settings = nullptr;  // the formula's settings block, or null
};

// One fixed-point point request. Each number is g = byteLength / 8 words, least
// significant first, one two's-complement integer N with value N / 2^(64g - 67):
// 1.0 is 0x2000000000000000 in word g - 2. The arrays are the explorer's; a
// plug-in reads them during the call and never writes them. In a point request
// seedX and seedY point to the arrays of x and y.
struct CalcFixedRecord {
  std::int32_t version = 1;
  std::int32_t size = 72;  // says 72 although the record is 80 bytes: never check it
  std::int32_t mode = 0;
  std::int32_t wantFinalZ = 0;
  double bailout = 4.0;
  std::int32_t maxIterations = 0;
  std::int32_t precisionBits = 0;
  std::int32_t byteLength = 0;
  std::int32_t integerBits = 67;
  const std::uint64_t* x = nullptr;
  const std::uint64_t* y = nullptr;
  const std::uint64_t* seedX = nullptr;
  const std::uint64_t* seedY = nullptr;
  void* settings = nullptr;
};

// One formula mode's settings, prefilled by the explorer with these defaults
// (the bailout radius with its overflow point) and handed to GetSettings, which
// may change any field. The reserved fields carry no meaning.
struct PluginModeSettings {
  std::int32_t version = 1;
  std::int32_t size = 80;
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 100000000;
  std::int32_t startIterations = 400;  // the first iteration limit of a new document
  std::int32_t stampIterations = 100;  // the iteration limit of the preview stamp
  std::int32_t reserved3 = -12;
  std::int32_t maxZoomCount = 47;  // the deepest zoom the views allow
  double bailoutRadius = 2.0;
  std::uint8_t reservedBytes[40] = {};
};

// Handed to OnCustom: the settings block the setup dialog edits in place, and
// the explorer's callbacks around every change the dialog writes into it.
struct CustomRecord {
  std::int32_t version = 1;
  std::int32_t size = 40;
  void* settings = nullptr;
  void (*beforeChange)(void* user) = nullptr;  // stops the document's calculation
  void (*afterChange)(void* user) = nullptr;   // resets and restarts it
  void* user = nullptr;
};

static_assert(std::is_standard_layout_v<CalcFloatRecord> &&
              std::is_trivially_copyable_v<CalcFloatRecord>);
static_assert(sizeof(CalcFloatRecord) == 72);
static_assert(offsetof(CalcFloatRecord, version) == 0);
static_assert(offsetof(CalcFloatRecord, size) == 4);
static_assert(offsetof(CalcFloatRecord, mode) == 8);
static_assert(offsetof(CalcFloatRecord, wantFinalZ) == 12);
static_assert(offsetof(CalcFloatRecord, bailout) == 16);
static_assert(offsetof(CalcFloatRecord, maxIterations) == 24);
static_assert(offsetof(CalcFloatRecord, precisionBits) == 28);
static_assert(offsetof(CalcFloatRecord, x) == 32);
static_assert(offsetof(CalcFloatRecord, y) == 40);
static_assert(offsetof(CalcFloatRecord, seedX) == 48);
static_assert(offsetof(CalcFloatRecord, seedY) == 56);
static_assert(offsetof(CalcFloatRecord, settings) == 64);

static_assert(std::is_standard_layout_v<CalcFixedRecord> &&
              std::is_trivially_copyable_v<CalcFixedRecord>);
static_assert(sizeof(CalcFixedRecord) == 80);
static_assert(offsetof(CalcFixedRecord, version) == 0);
static_assert(offsetof(CalcFixedRecord, size) == 4);
static_assert(offsetof(CalcFixedRecord, mode) == 8);
static_assert(offsetof(CalcFixedRecord, wantFinalZ) == 12);
static_assert(offsetof(CalcFixedRecord, bailout) == 16);
static_assert(offsetof(CalcFixedRecord, maxIterations) == 24);
static_assert(offsetof(CalcFixedRecord, precisionBits) == 28);
static_assert(offsetof(CalcFixedRecord, byteLength) == 32);
static_assert(offsetof(CalcFixedRecord, integerBits) == 36);
static_assert(offsetof(CalcFixedRecord, x) == 40);
static_assert(offsetof(CalcFixedRecord, y) == 48);
static_assert(offsetof(CalcFixedRecord, seedX) == 56);
static_assert(offsetof(CalcFixedRecord, seedY) == 64);
static_assert(offsetof(CalcFixedRecord, settings) == 72);

static_assert(std::is_standard_layout_v<PluginModeSettings> &&
              std::is_trivially_copyable_v<PluginModeSettings>);
static_assert(sizeof(PluginModeSettings) == 80);
static_assert(offsetof(PluginModeSettings, version) == 0);
static_assert(offsetof(PluginModeSettings, size) == 4);
static_assert(offsetof(PluginModeSettings, reserved1) == 8);
static_assert(offsetof(PluginModeSettings, reserved2) == 12);
static_assert(offsetof(PluginModeSettings, startIterations) == 16);
static_assert(offsetof(PluginModeSettings, stampIterations) == 20);
static_assert(offsetof(PluginModeSettings, reserved3) == 24);
static_assert(offsetof(PluginModeSettings, maxZoomCount) == 28);
static_assert(offsetof(PluginModeSettings, bailoutRadius) == 32);
static_assert(offsetof(PluginModeSettings, reservedBytes) == 40);

static_assert(std::is_standard_layout_v<CustomRecord> &&
              std::is_trivially_copyable_v<CustomRecord>);
static_assert(sizeof(CustomRecord) == 40);
static_assert(offsetof(CustomRecord, version) == 0);
static_assert(offsetof(CustomRecord, size) == 4);
static_assert(offsetof(CustomRecord, settings) == 8);
static_assert(offsetof(CustomRecord, beforeChange) == 16);
static_assert(offsetof(CustomRecord, afterChange) == 24);
static_assert(offsetof(CustomRecord, user) == 32);

// The exports, as the explorer binds them with dlsym. `index` names a formula of
// the plug-in (from 0); `mode` is 0 for the point form, 1 for the Julia form;
// `parent` carries the explorer's parent QWidget*. Point functions return the
// iteration count, maxIterations meaning inside.
using CalcPointFloatFn = int (*)(int index, CalcFloatRecord* request);
using CalcJuliaFloatFn = int (*)(int index, CalcFloatRecord* request);
using CalcPointFixedFn = int (*)(int index, CalcFixedRecord* request);
using CalcJuliaFixedFn = int (*)(int index, CalcFixedRecord* request);
using ConstructorFn = int (*)(int index, void** settings, int* length);
using DestructorFn = void (*)(int index, void* settings);
using GetEquationLabelFn = const char* (*)(int index);
using GetSettingsFn = void (*)(int index, int mode, PluginModeSettings* settings);
using GetReflectTypeFn = int (*)(int index, int mode);
using GetMaxFloatPixelAccuracyFn = int (*)(int index, int mode);
using GetMaxFixedPixelAccuracyFn = int (*)(int index, int mode);
using DescribeCurrentPrecisionFn = int (*)(int index, int mode, int useFloat, int bits, char* text,
                                           int textSize);
using GetFractalNameFn = const char* (*)(int index);
using GetFractalDescriptionFn = const char* (*)(int index);
using OnAboutFn = int (*)(int index, int mode, int query, void* parent, int reserved);
using OnCustomFn = int (*)(int index, int mode, int query, void* parent, int reserved,
                           CustomRecord* record);
using DescribeSetupInfoFn = int (*)(int index, const void* settings, char* text, int textSize);

}  // namespace engine

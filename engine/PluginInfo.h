// One formula of one plug-in made ready for calculation: the loaded module,
// its bound exports, the formula's names, settings records and settings block,
// and the binding's "CALC" chunk in documents. Also the plug-in folder and the
// rules by which a name in a document may reach a library there.
//
// User-interface thread only. Workers read the bound functions, the settings
// block, the mode and the precision values while the owning document
// calculates; nothing here changes while they do (the document stops first).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/PluginInterface.h"
#include "platform/SharedLibrary.h"

namespace framework {
class Bitmap;
class ChunkList;
}  // namespace framework

namespace engine {

// The plug-in folder: the program folder followed by "Plugins64/".
std::string GetPluginFolder();
// Puts the plug-in folder elsewhere (an absolute path ending in "/"); empty
// restores the program's own. For tests and tools that carry their plug-ins.
void SetPluginFolder(const std::string& folder);

// The file name after the last "/", without a final ".so".
std::string PluginNameFromPath(const std::string& path);

// The full path of the plug-in file that a bare name stands for: the plain
// file of the plug-in folder's listing equal to name + ".so" ignoring ASCII
// case.
// Empty for anything else: names with a folder part, "." or "..", control
// characters, or no such file. A document may name any text, and loading a
// library runs its code, so nothing outside the listing is ever loaded.
std::string ResolvePluginName(const std::string& name);

// What Bind loads for its argument: a bare plug-in name as above, or a path
// whose folder is the plug-in folder and whose file is listed there exactly.
// Empty when it names nothing loadable.
std::string ResolvePluginPath(const std::string& pathOrName);

// The message of a library that lacks CalcPointFloat.
void ReportInvalidPlugin(const std::string& path);

// The settings each mode record starts with.
PluginModeSettings DefaultModeSettings();

class PluginInfo {
 public:
  static constexpr const char* kBuiltInName = "Mandelbrot";
  static constexpr const char* kBuiltInDisplayName = "Internal Mandelbrot";
  static constexpr const char* kBuiltInDescription =
      "No fractal calculation DLLs were found.  Please check your install.  The built in "
      "calculations will be used.  They are substantially slower.";
  static constexpr const char* kUnnamed = "Unnamed fractal";
  static constexpr const char* kNoDescription = "No description";
  static constexpr int kMaxExtraBits = 100;
  static constexpr double kMaxOverflowPoint = 5000.0;
  static constexpr int kMaxBlockLength = 50000;
  static constexpr int kDefaultAccuracy = 50;

  // Unbound; ExtraBits and OverflowPoint from the project settings.
  PluginInfo();
  PluginInfo(const PluginInfo&) = delete;
  PluginInfo& operator=(const PluginInfo&) = delete;
  ~PluginInfo();

  // Binds formula `index` of the plug-in named by pathOrName: a bare name, or
  // a path into the plug-in folder; null binds the built-in formula. A null
  // label makes the plug-in name the label. False after a message; the
  // caller then binds the built-in formula or drops the binding.
  bool Bind(const char* pathOrName, int index, const char* label);
  // Binds the formula of the named plug-in whose label equals `label`
  // ignoring case, handing the saved settings block (the caller's) to its
  // Constructor. False when the plug-in or the label is not found.
  bool LoadByLabel(const char* name, const char* label, const void* savedBlock, int savedLength);
  void Unload();
  bool IsSame(const PluginInfo& other) const;

  void WriteCalcChunk(framework::ChunkList& list) const;
  void ReadCalcChunk(framework::ChunkList& list);

  // The settings block's bytes as documents keep them; empty without one.
  std::vector<std::uint8_t> SettingsBytes() const;

  bool IsBound() const { return floatFunctions[0] != nullptr; }
  bool HasJulia() const { return floatFunctions[1] != nullptr; }
  // The plug-in file, or the program file for the built-in formula; empty
  // while unbound.
  const std::string& ModulePath() const { return modulePath_; }
  // The bound plug-in's export of that name, looked up now; null for the
  // built-in formula, while unbound, or when the plug-in lacks it.
  void* FindExport(const char* name) const { return module_.Find(name); }

  // Indexed by mode: 0 point form, 1 Julia form.
  CalcPointFloatFn floatFunctions[2] = {};
  CalcPointFixedFn fixedFunctions[2] = {};
  DescribeCurrentPrecisionFn describeFunction = nullptr;
  std::string displayName;
  std::string description;
  std::string pluginName;
  std::string label;
  std::uint8_t mode = 0;
  std::unique_ptr<framework::Bitmap> stamps[2];
  int formulaIndex = 0;
  int maxFloatAccuracy[2] = {kDefaultAccuracy, kDefaultAccuracy};
  int maxFixedAccuracy[2] = {kDefaultAccuracy, kDefaultAccuracy};
  void* settingsBlock = nullptr;  // owned by the plug-in, freed by its Destructor
  // Within 0..kMaxBlockLength, 0 without a block: a plug-in that reports
  // anything else gets its block used but not kept in documents.
  int settingsLength = 0;
  PluginModeSettings modeSettings[2];
  int reflectTypes[2] = {};
  int extraBits = 0;           // ExtraBits, 0..100
  double overflowPoint = 2.0;  // OverflowPoint, the bailout radius, 0..5000

 private:
  bool BindBuiltIn();
  void ResetBoundValues();

  platform::SharedLibrary module_;
  std::string modulePath_;
};

}  // namespace engine

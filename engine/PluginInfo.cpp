/*
 * Turns a plug-in name, path or saved document chunk into a formula ready to calculate. A name is
 * first matched against the listing of the plug-in folder, and only the file found there is
 * opened. Bind then runs the Constructor, collects the exports and fills every missing one with a
 * default; LoadByLabel does the same after finding the formula's index by its label. Each binding
 * starts with Unload, which gives the settings block back to the plug-in before its library
 * closes. ReadCalcChunk falls back to the built-in formula when a document's plug-in can't be
 * bound.
 */
#include "engine/PluginInfo.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/InternalFormula.h"
#include "engine/Notifier.h"
#include "framework/Bitmap.h"
#include "framework/ChunkList.h"
#include "framework/FileHelpers.h"
#include "framework/SettingsKeys.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"

namespace engine {

namespace {

constexpr std::uint32_t kCalcTag = framework::MakeTag("CALC");
// The version written; ReadCalcChunk also accepts 1, which ends after the mode byte.
constexpr int kCalcChunkVersion = 2;
constexpr const char* kPluginSuffix = ".so";
// A plug-in that never answers null to GetEquationLabel is taken to have no
// more formulas than this.
constexpr int kMaxFormulas = 10000;

// A function-local static is built on first use, so calls made during static initialisation find
// it ready.
std::string& PluginFolderOverride() {
  static std::string folder;
  return folder;
}

bool IsBareFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The unsigned type matters: as signed char, the bytes of a UTF-8 name from 0x80 up would be
  // negative and fail the test for control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  }
  return true;
}

// The size test must come first, since the subtraction would wrap around for a text shorter than
// the tail.
bool EndsWithIgnoringCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         platform::EqualsIgnoreAsciiCase(std::string_view(text).substr(text.size() - tail.size()),
                                         tail);
}

// The listed file of the plug-in folder equal to fileName (ignoring ASCII case
// unless exact), as a full path; empty when there is none.
std::string FindListedPlugin(const std::string& fileName, bool exact) {
  // An exact match wins at once. Otherwise the smallest name in byte order is taken, so the result
  // doesn't depend on the order of the listing: for "foo.so", "FOO.so" is chosen over "Foo.so".
  if (!IsBareFileName(fileName)) return {};
  const std::string folder = GetPluginFolder();
  std::vector<platform::FolderEntry> entries;
  if (folder.empty() || !platform::ListFolder(folder, &entries)) return {};
  const platform::FolderEntry* match = nullptr;
  for (const platform::FolderEntry& entry : entries) {
    if (!entry.isRegularFile) continue;
    if (entry.name == fileName) return folder + entry.name;
    if (!exact && platform::EqualsIgnoreAsciiCase(entry.name, fileName) &&
        (match == nullptr || entry.name < match->name)) {
      match = &entry;
    }
  }
  return match != nullptr ? folder + match->name : std::string();
}

// The path a refused or missing name would have had, for the message.
std::string NominalPath(const std::string& pathOrName) {
  if (pathOrName.find('/') != std::string::npos) return pathOrName;
  return GetPluginFolder() + pathOrName + kPluginSuffix;
}

template <class Fn>
Fn Lookup(const platform::SharedLibrary& library, const char* name) {
  return library.Bind<Fn>(name);
}

}  // namespace

std::string GetPluginFolder() {
  if (!PluginFolderOverride().empty()) return PluginFolderOverride();
  const std::string programFolder = framework::GetProgramFolder();
  // Without a program folder the result stays empty rather than becoming a relative path;
  // FindListedPlugin then finds nothing.
  if (programFolder.empty()) return {};
  return programFolder + "Plugins64/";
}

void SetPluginFolder(const std::string& folder) {
  PluginFolderOverride() = folder;
}

std::string PluginNameFromPath(const std::string& path) {
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
  // "/p/Foo.SO" gives "Foo", while a file called just ".so" keeps its name.
  std::string name = path.substr(path.rfind('/') + 1);
  const std::string suffix = kPluginSuffix;
  if (name.size() > suffix.size() && EndsWithIgnoringCase(name, suffix)) {
    name.resize(name.size() - suffix.size());
  }
  return name;
}

std::string ResolvePluginName(const std::string& name) {
  // Tested before the suffix is added, because "" and ".." would become ".so" and "...so", which
  // FindListedPlugin's own test lets through.
  if (!IsBareFileName(name)) return {};
  return FindListedPlugin(name + kPluginSuffix, false);
}

std::string ResolvePluginPath(const std::string& pathOrName) {
  const size_t slash = pathOrName.rfind('/');
  if (slash == std::string::npos) return ResolvePluginName(pathOrName);
  // The folder is compared as plain text, so another spelling of the same folder, such as one with
  // "/./" in it, is refused.
  if (pathOrName.substr(0, slash + 1) != GetPluginFolder()) return {};
  return FindListedPlugin(pathOrName.substr(slash + 1), true);
}

void ReportInvalidPlugin(const std::string& path) {
  std::string text = "Couldn't find required entry point in the Kel\nVane plug-in '" + path +
                     "'.\nThis DLL is not a valid Kel Vane plug-in.\n\n";
  if (EndsWithIgnoringCase(path, "npsmlvdo.so")) {
    text +=
        "This DLL is usually installed in the Kel Vane\n'plugins' directory by a particular web "
        "browser. Please\ndelete the file from the Kel Vane plugins directory.\nYou should "
        "contact your browser's publisher if you want to\nhave this installer error corrected.";
  } else {
    text +=
        "Please delete the file from the Kel Vane 'plugins'\ndirectory to avoid seeing this "
        "message again.";
  }
  // The path stands near the start, so a very long one costs the message its closing advice.
  if (text.size() > 1999) text.resize(1999);
  Notify(text);
}

PluginModeSettings DefaultModeSettings() {
  return PluginModeSettings{};
}

PluginInfo::PluginInfo() {
  modeSettings[0] = modeSettings[1] = DefaultModeSettings();
  const auto key = framework::OpenSettingsKey("ProjectSettings");
  // Unload leaves these two values alone, so they carry over from one binding to the next; Bind
  // can replace the overflow point through GetSettings.
  extraBits = framework::ReadSettingInt(key.get(), "ExtraBits", 0, kMaxExtraBits, 0);
  overflowPoint =
      framework::ReadSettingDouble(key.get(), "OverflowPoint", 0.0, kMaxOverflowPoint, 2.0);
}

PluginInfo::~PluginInfo() {
  Unload();
}

// Run by Unload, because the function pointers lead into a library that is no longer open. The
// nulls also make IsBound and HasJulia false until the next binding.
void PluginInfo::ResetBoundValues() {
  floatFunctions[0] = floatFunctions[1] = nullptr;
  fixedFunctions[0] = fixedFunctions[1] = nullptr;
  describeFunction = nullptr;
  for (int m = 0; m < 2; ++m) {
    maxFloatAccuracy[m] = maxFixedAccuracy[m] = kDefaultAccuracy;
    reflectTypes[m] = 0;
    modeSettings[m] = DefaultModeSettings();
  }
}

// The Destructor has to run while the library is still open, as its code lives there. The settings
// block is cleared only if a module was loaded; LoadByLabel relies on this to carry a saved block
// through the Unload inside Bind.
void PluginInfo::Unload() {
  if (module_.loaded()) {
    if (settingsBlock != nullptr) {
      if (const auto destructor = Lookup<DestructorFn>(module_, "Destructor")) {
        destructor(formulaIndex, settingsBlock);
      }
    }
    settingsBlock = nullptr;
    settingsLength = 0;
    module_.Close();
  }
  displayName.clear();
  description.clear();
  pluginName.clear();
  label.clear();
  modulePath_.clear();
  stamps[0].reset();
  stamps[1].reset();
  mode = 0;
  ResetBoundValues();
}

// Expects the state Unload leaves: only the point function is set, so the built-in formula has no
// Julia form and no fixed-point functions.
bool PluginInfo::BindBuiltIn() {
  floatFunctions[0] = InternalCalcPointFloat;
  pluginName = kBuiltInName;
  label = kBuiltInName;
  displayName = kBuiltInDisplayName;
  description = kBuiltInDescription;
  modulePath_ = platform::ExecutablePath();
  return true;
}

bool PluginInfo::Bind(const char* pathOrName, int index, const char* labelText) {
  formulaIndex = index;
  Unload();
  // Null must be handled before the path is turned into a std::string, which can't be built from a
  // null pointer.
  if (pathOrName == nullptr) return BindBuiltIn();

  const std::string path = ResolvePluginPath(pathOrName);
  if (path.empty()) {
    Notify("Couldn't load Kel Vane plugin.\n" + NominalPath(pathOrName));
    return false;
  }
  module_ = platform::SharedLibrary(path);
  if (!module_.loaded()) {
    Notify("Couldn't load Kel Vane plugin.\n" + path);
    return false;
  }
  const auto pointFloat = Lookup<CalcPointFloatFn>(module_, "CalcPointFloat");
  if (pointFloat == nullptr) {
    ReportInvalidPlugin(path);
    return false;
  }
  pluginName = PluginNameFromPath(path);
  label = labelText != nullptr ? std::string(labelText) : pluginName;

  if (const auto constructor = Lookup<ConstructorFn>(module_, "Constructor")) {
    // The block pointer works both ways: LoadByLabel leaves the saved block in it for the
    // Constructor to read, and the Constructor puts its own block there. A result of 0 means
    // failure.
    if (constructor(index, &settingsBlock, &settingsLength) == 0) {
      Notify("Plugin failed to initialize properly.\n" + path);
      return false;
    }
    // Saves copy the block by this length: it must be one a document can
    // hold, and no larger than the plug-in's word, which is all we have.
    if (settingsBlock == nullptr) {
      settingsLength = 0;
    } else if (settingsLength < 0 || settingsLength > kMaxBlockLength) {
      Notify("The Kel Vane plug-in '" + path + "' reports a settings block of " +
             std::to_string(settingsLength) + " bytes, outside the 0 to " +
             std::to_string(kMaxBlockLength) +
             " bytes a document can keep.\nIts formula can be used, but documents will not keep "
             "its settings.");
      settingsLength = 0;
    }
  }

  // Set only once the Constructor has succeeded, so IsBound stays false on every failing path. A
  // library already open by then is closed by the next Unload.
  floatFunctions[0] = pointFloat;
  floatFunctions[1] = Lookup<CalcJuliaFloatFn>(module_, "CalcJuliaFloat");
  fixedFunctions[0] = Lookup<CalcPointFixedFn>(module_, "CalcPointFixed");
  fixedFunctions[1] = Lookup<CalcJuliaFixedFn>(module_, "CalcJuliaFixed");
  const int modes = HasJulia() ? 2 : 1;

  // The plug-in sees the current overflow point as its default radius. If GetSettings changes 2.0
  // to 10.0 for mode 0, the overflow point becomes 10.0; if it leaves the field alone, the user's
  // value stays.
  modeSettings[0].bailoutRadius = modeSettings[1].bailoutRadius = overflowPoint;
  if (const auto getSettings = Lookup<GetSettingsFn>(module_, "GetSettings")) {
    for (int m = 0; m < modes; ++m) getSettings(index, m, &modeSettings[m]);
    overflowPoint = modeSettings[0].bailoutRadius;
  }
  const auto reflect = Lookup<GetReflectTypeFn>(module_, "GetReflectType");
  const auto floatAccuracy =
      Lookup<GetMaxFloatPixelAccuracyFn>(module_, "GetMaxFloatPixelAccuracy");
  const auto fixedAccuracy =
      Lookup<GetMaxFixedPixelAccuracyFn>(module_, "GetMaxFixedPixelAccuracy");
  for (int m = 0; m < modes; ++m) {
    if (reflect != nullptr) reflectTypes[m] = reflect(index, m);
    if (floatAccuracy != nullptr) maxFloatAccuracy[m] = floatAccuracy(index, m);
  }
  if (fixedAccuracy != nullptr) {
    // Goes by the fixed-point functions themselves, not by the number of modes, which depends on
    // the floating-point Julia export.
    for (int m = 0; m < 2; ++m) {
      if (fixedFunctions[m] != nullptr) maxFixedAccuracy[m] = fixedAccuracy(index, m);
    }
  }
  describeFunction = Lookup<DescribeCurrentPrecisionFn>(module_, "DescribeCurrentPrecision");

  const auto name = Lookup<GetFractalNameFn>(module_, "GetFractalName");
  const char* nameText = name != nullptr ? name(index) : nullptr;
  // A null name falls back to "Foo - Bar" for plug-in Foo and label Bar, or to "Foo" without a
  // label; an empty name becomes kUnnamed below. The strings are copied, so they don't point into
  // the library.
  if (nameText != nullptr) {
    displayName = nameText;
  } else if (labelText != nullptr) {
    displayName = pluginName + " - " + label;
  } else {
    displayName = pluginName;
  }
  const auto describe = Lookup<GetFractalDescriptionFn>(module_, "GetFractalDescription");
  const char* descriptionText = describe != nullptr ? describe(index) : nullptr;
  description = descriptionText != nullptr ? descriptionText : "";
  if (displayName.empty()) displayName = kUnnamed;
  if (description.empty()) description = kNoDescription;
  modulePath_ = path;
  return true;
}

// Until a matching formula is found, every failure returns without a message and leaves the
// current binding untouched.
bool PluginInfo::LoadByLabel(const char* name, const char* labelText, const void* savedBlock,
                             int savedLength) {
  const std::string path = ResolvePluginName(name != nullptr ? name : "");
  if (path.empty()) return false;
  int index = 0;
  bool withLabel = false;
  {
    const platform::SharedLibrary lookup(path);
    if (!lookup.loaded()) return false;
    // A plug-in without this export has a single formula, index 0, and its label isn't compared.
    // With it, a null label matches nothing.
    if (const auto labels = Lookup<GetEquationLabelFn>(lookup, "GetEquationLabel")) {
      withLabel = true;
      index = -1;
      for (int i = 0; i < kMaxFormulas; ++i) {
        const char* text = labels(i);
        if (text == nullptr) break;
        if (labelText != nullptr && platform::EqualsIgnoreAsciiCase(text, labelText)) {
          index = i;
          break;
        }
      }
      if (index < 0) return false;
    }
  }
  // Must come before the saved block is stored: with a module still loaded, the Unload in Bind
  // would hand the caller's block to the old plug-in's Destructor.
  Unload();
  // The saved copy stays the caller's: the Constructor copies what it needs.
  settingsBlock = const_cast<void*>(savedBlock);
  settingsLength = savedBlock != nullptr ? savedLength : 0;
  const bool bound = Bind(path.c_str(), index, withLabel ? labelText : nullptr);
  // An unchanged pointer is still the caller's memory, for instance when there is no Constructor
  // or Bind failed early. It is forgotten here so that no Destructor receives it and it isn't used
  // after the caller frees it.
  if (settingsBlock == savedBlock) {
    settingsBlock = nullptr;
    settingsLength = 0;
  }
  return bound;
}

std::vector<std::uint8_t> PluginInfo::SettingsBytes() const {
  if (settingsBlock == nullptr || settingsLength <= 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(settingsBlock);
  return std::vector<std::uint8_t>(bytes, bytes + settingsLength);
}

// The mode isn't compared: the point and Julia forms of one formula count as the same.
bool PluginInfo::IsSame(const PluginInfo& other) const {
  if (pluginName != other.pluginName || label != other.label || extraBits != other.extraBits ||
      overflowPoint != other.overflowPoint) {
    return false;
  }
  if ((settingsBlock == nullptr) != (other.settingsBlock == nullptr)) return false;
  if (settingsBlock == nullptr) return true;
  // Equal lengths are checked first, which keeps memcmp within both blocks.
  return settingsLength == other.settingsLength &&
         std::memcmp(settingsBlock, other.settingsBlock, size_t(settingsLength)) == 0;
}

// The order of the writes is the format ReadCalcChunk expects, with both strings ending in a zero
// byte. The built-in formula takes 4 + 11 + 11 + 1 + 4 + 8 + 4 = 43 bytes.
void PluginInfo::WriteCalcChunk(framework::ChunkList& list) const {
  framework::Chunk* chunk = list.AddChunk(kCalcTag);
  if (chunk == nullptr) return;
  const std::int32_t version = kCalcChunkVersion;
  const std::int32_t bits = extraBits;
  const std::int32_t length = settingsBlock != nullptr ? settingsLength : 0;
  chunk->Write(&version, sizeof version);
  chunk->Write(pluginName.c_str(), pluginName.size() + 1);
  chunk->Write(label.c_str(), label.size() + 1);
  chunk->Write(&mode, 1);
  chunk->Write(&bits, sizeof bits);
  chunk->Write(&overflowPoint, sizeof overflowPoint);
  chunk->Write(&length, sizeof length);
  if (length > 0) chunk->Write(settingsBlock, size_t(length));
}

void PluginInfo::ReadCalcChunk(framework::ChunkList& list) {
  framework::Chunk* chunk = list.FindChunk(kCalcTag);
  if (chunk == nullptr) {
    // A plug-in file called Mandelbrot is preferred to the slower built-in formula.
    if (!LoadByLabel(kBuiltInName, kBuiltInName, nullptr, 0)) Bind(nullptr, 0, nullptr);
    return;
  }
  // Keeps the first error, so a later one can't hide the cause.
  auto markBad = [chunk](int code) {
    if (chunk->chunkError == framework::Chunk::kNoError) chunk->chunkError = code;
  };
  Unload();
  int version = 1;
  chunk->ReadInt(&version, 1, kCalcChunkVersion);
  const std::optional<std::string> name = chunk->ReadString();
  const std::optional<std::string> labelText = chunk->ReadString();
  if (!name || !labelText) markBad(framework::Chunk::kShortRead);
  bool julia = false;
  chunk->ReadBool(&julia);

  // A version 1 chunk holds neither value, so the current ones stay in force.
  int bits = extraBits;
  double overflow = overflowPoint;
  std::vector<std::uint8_t> block;
  if (version == 2 && chunk->chunkError == framework::Chunk::kNoError) {
    chunk->ReadInt(&bits, 0, kMaxExtraBits);
    if (!chunk->Read(&overflow, sizeof overflow)) overflow = 0.0;
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(overflow >= 0.0 && overflow <= kMaxOverflowPoint)) {
      overflow = 0.0;
      markBad(framework::Chunk::kBadValue);
    }
    int length = 0;
    chunk->ReadInt(&length, 0, kMaxBlockLength);
    block.resize(size_t(length));
    if (length > 0 && !chunk->Read(block.data(), block.size())) block.clear();
  }

  bool bound = false;
  // Also guards the two optionals: a missing string has set an error, so neither is dereferenced
  // while empty.
  if (chunk->chunkError == framework::Chunk::kNoError) {
    bound = LoadByLabel(name->c_str(), labelText->c_str(), block.empty() ? nullptr : block.data(),
                        int(block.size()));
  }
  if (!bound) Bind(nullptr, 0, nullptr);
  // These come after binding, since Unload resets the mode, HasJulia needs the bound functions,
  // and GetSettings may have replaced the overflow point; the document's value wins.
  mode = julia && HasJulia() ? 1 : 0;
  extraBits = bits;
  overflowPoint = overflow;
}

}  // namespace engine

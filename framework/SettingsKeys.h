// The program's settings in the per-user store: the key
// "Software\VarlowSoftware\<program>" holds one section key per group of
// settings. Values have fixed forms: integers as REG_DWORD, doubles as REG_SZ
// "%f" text, truth values as REG_SZ "True"/"False", texts as REG_SZ. Readers
// fall back to their default when the key or value is missing, of another
// type or size, or does not parse; writers do nothing without a key.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace framework {

// One opened key; null stands for a key that could not be opened.
using SettingsKey = platform::RegistryKey;
// While one lives on a thread, that thread's writes to the settings are
// gathered and stored together (one lock, one rewrite, one fsync) when it
// goes or commits: for code that saves many values at once, such as windows
// at exit.
using SettingsBatch = platform::RegistryBatch;

inline constexpr const char* kSettingsRoot = "Software\\VarlowSoftware";
// The main program's key under kSettingsRoot. The player and the plug-ins
// keep theirs under "Reelplay" and "KelvanePlugins".
inline constexpr const char* kProgramKey = "Kelvane";

// Opens kSettingsRoot\Kelvane, then the section when one is given ("a\b"
// paths allowed); null when any of them does not exist.
std::unique_ptr<SettingsKey> OpenSettingsKey(const char* section);
// The same, creating missing keys; null on failure.
std::unique_ptr<SettingsKey> CreateSettingsKey(const char* section);
// The same under another program's key.
std::unique_ptr<SettingsKey> OpenProgramSettingsKey(const char* program, const char* section);
std::unique_ptr<SettingsKey> CreateProgramSettingsKey(const char* program, const char* section);

// What a REG_DWORD outside min..max becomes.
enum class OutOfRange { kClamp, kDefault };

// A REG_DWORD of exactly 4 bytes, read signed; otherwise the default.
int ReadSettingInt(const SettingsKey* key, const char* name, int min, int max, int defaultValue,
                   OutOfRange outOfRange = OutOfRange::kClamp);
bool WriteSettingInt(SettingsKey* key, const char* name, int value);

// A REG_SZ of at most 30 bytes (its NUL counted) parsed by the "%lf" rules,
// then raised to min and lowered to max.
double ReadSettingDouble(const SettingsKey* key, const char* name, double min, double max,
                         double defaultValue);
// "%f" text with its NUL.
bool WriteSettingDouble(SettingsKey* key, const char* name, double value);

// A REG_SZ of at most 20 bytes reading "true" or "false" in any case.
bool ReadSettingBool(const SettingsKey* key, const char* name, bool defaultValue);
// "True" or "False".
bool WriteSettingBool(SettingsKey* key, const char* name, bool value);

// A REG_SZ of at most bufferSize bytes (its NUL counted), up to its first NUL.
std::string ReadSettingText(const SettingsKey* key, const char* name, size_t bufferSize,
                            std::string_view defaultValue);
// The text with its NUL.
bool WriteSettingText(SettingsKey* key, const char* name, std::string_view text);

}  // namespace framework

/*
 * Maps typed settings onto the two stored forms, numbers in four bytes and zero-terminated text.
 * The open and create functions build one key path and ask the shared registry for it; a null key
 * may then be handed straight to the readers and writers. Doubles, truth values and texts all pass
 * through QueryText and SetText, which hold the checks on key, type and size, while integers make
 * their own.
 */
#include "framework/SettingsKeys.h"

#include <algorithm>

#include "framework/NumberText.h"
#include "platform/AsciiCase.h"

namespace framework {

namespace {

std::string ProgramKeyPath(const char* program, const char* section) {
  std::string path = std::string(kSettingsRoot) + "\\" + program;
  // A null section gives the program's own key, without a trailing backslash.
  if (section) path += std::string("\\") + section;
  return path;
}

// The text of a REG_SZ value of at most maxBytes bytes, up to its first NUL.
bool QueryText(const SettingsKey* key, const char* name, size_t maxBytes, std::string* text) {
  if (!key) return false;
  const platform::RegistryValue* value = key->Query(name);
  if (!value || value->type != platform::kRegSz || value->data.size() > maxBytes) return false;
  // A text of no bytes at all (a damaged or foreign store) reads as empty.
  const auto end = std::find(value->data.begin(), value->data.end(), uint8_t(0));
  // Without a NUL in the data, end is the end of the data and all of it becomes the text.
  text->assign(value->data.begin(), end);
  return true;
}

bool SetText(SettingsKey* key, const char* name, std::string_view text) {
  if (!key) return false;
  // A string_view need not end in a zero; the copy supplies the one that is stored, so "abc" takes
  // 4 bytes.
  std::string bytes(text);
  return key->Set(name, platform::kRegSz, bytes.c_str(), bytes.size() + 1);
}

}  // namespace

std::unique_ptr<SettingsKey> OpenProgramSettingsKey(const char* program, const char* section) {
  return platform::Registry::Instance().OpenKey(ProgramKeyPath(program, section));
}

std::unique_ptr<SettingsKey> CreateProgramSettingsKey(const char* program, const char* section) {
  return platform::Registry::Instance().CreateKey(ProgramKeyPath(program, section));
}

std::unique_ptr<SettingsKey> OpenSettingsKey(const char* section) {
  return OpenProgramSettingsKey(kProgramKey, section);
}

std::unique_ptr<SettingsKey> CreateSettingsKey(const char* section) {
  return CreateProgramSettingsKey(kProgramKey, section);
}

int ReadSettingInt(const SettingsKey* key, const char* name, int min, int max, int defaultValue,
                   OutOfRange outOfRange) {
  if (!key) return defaultValue;
  const platform::RegistryValue* value = key->Query(name);
  if (!value || value->type != platform::kRegDword || value->data.size() != 4) return defaultValue;
  // The lowest byte comes first, whatever the machine's byte order. Each byte is widened to
  // unsigned before its shift, so that a high top byte does not shift into the sign of an int: FF
  // FF FF FF reads as -1.
  const uint8_t* b = value->data.data();
  const int read =
      int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  if (read >= min && read <= max) return read;
  // With the range 0 to 10, a stored 12 gives 10 under kClamp and defaultValue under kDefault. The
  // default itself is not checked against the range.
  if (outOfRange == OutOfRange::kDefault) return defaultValue;
  return read < min ? min : max;
}

bool WriteSettingInt(SettingsKey* key, const char* name, int value) {
  if (!key) return false;
  const uint32_t word = uint32_t(value);
  const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16),
                            uint8_t(word >> 24)};
  return key->Set(name, platform::kRegDword, bytes, 4);
}

double ReadSettingDouble(const SettingsKey* key, const char* name, double min, double max,
                         double defaultValue) {
  std::string text;
  double value = 0;
  if (!QueryText(key, name, 30, &text) || !ParseDouble(text, &value)) return defaultValue;
  value = std::max(value, min);
  return std::min(value, max);
}

bool WriteSettingDouble(SettingsKey* key, const char* name, double value) {
  // Six decimals are kept, so 0.1234567 reads back as 0.123457.
  return SetText(key, name, FormatFixed(value, 6));
}

bool ReadSettingBool(const SettingsKey* key, const char* name, bool defaultValue) {
  std::string text;
  if (!QueryText(key, name, 20, &text)) return defaultValue;
  if (platform::EqualsIgnoreAsciiCase(text, "true")) return true;
  if (platform::EqualsIgnoreAsciiCase(text, "false")) return false;
  return defaultValue;
}

bool WriteSettingBool(SettingsKey* key, const char* name, bool value) {
  return SetText(key, name, value ? "True" : "False");
}

std::string ReadSettingText(const SettingsKey* key, const char* name, size_t bufferSize,
                            std::string_view defaultValue) {
  std::string text;
  if (!QueryText(key, name, bufferSize, &text)) return std::string(defaultValue);
  return text;
}

bool WriteSettingText(SettingsKey* key, const char* name, std::string_view text) {
  return SetText(key, name, text);
}

}  // namespace framework

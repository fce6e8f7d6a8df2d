// The settings store's content and its text form: keys named by paths whose
// levels are separated by "\", each holding typed values (a type code and
// exact bytes), written as a REGEDIT4-style text file:
//
//   KVREG 1
//   [Software\VarlowSoftware\Kelvane\WindowPositions\MainWindow]
//   "LeftEdge"=dword:fffffe0d      REG_DWORD of exactly 4 bytes
//   "Zoomed"="False"               REG_SZ; the stored bytes end with one NUL
//   "Blob"=hex:01,02,03            REG_BINARY
//   "Odd"=hex(4):01,02,03          any other type code or size
//
// Names compare with ASCII case folding and keep the case they were created
// with. In quoted texts only \\ and \" are escapes; a REG_SZ that holds control
// bytes, an inner NUL or no final NUL is written in the hex(1) form.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Value type codes, numbered as the values' readers expect them.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

struct RegistryValue {
  std::string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;

  bool operator==(const RegistryValue&) const = default;
};

struct RegistryKeyData {
  std::string path;                   // the path as created
  std::vector<RegistryValue> values;  // in the order they were first set

  const RegistryValue* FindValue(std::string_view name) const;
  // Sets or replaces a value; false when the name is not valid. *changed
  // tells whether the stored type or bytes differ from before.
  bool SetValue(std::string_view name, uint32_t type, const uint8_t* data, size_t size,
                bool* changed);
  // True when a value of that name was there.
  bool DeleteValue(std::string_view name);

  bool operator==(const RegistryKeyData&) const = default;
};

// Every key of the store by its folded path; a key's parents always exist.
class RegistryTree {
 public:
  const RegistryKeyData* Find(std::string_view path) const;
  // Finds the key, creating it and its missing parents; null for an invalid path.
  RegistryKeyData* Create(std::string_view path);

  const std::map<std::string, RegistryKeyData>& Keys() const { return keys_; }
  bool operator==(const RegistryTree&) const = default;

 private:
  std::map<std::string, RegistryKeyData> keys_;
};

// The most levels a key path may have. Far above what the program uses; it
// bounds the work a damaged or hostile store can cause, since every level of
// a path is a key of its own.
inline constexpr int kMaxKeyDepth = 32;

// A key path is one to kMaxKeyDepth non-empty levels separated by single "\",
// without control bytes.
bool IsValidKeyPath(std::string_view path);
// A value name holds no control bytes (it may be empty).
bool IsValidValueName(std::string_view name);

// Reads the text form into an empty tree, in time linear in the text's length
// (times kMaxKeyDepth at most). False (the tree then undefined) when the text
// is malformed; an empty text is an empty store.
bool ParseRegistryText(std::string_view text, RegistryTree* tree);
std::string FormatRegistryText(const RegistryTree& tree);

}  // namespace platform

/*
 * Converts between the store's text and a tree of keys, and keeps the rules for paths, names and
 * values that both directions rely on. Parsing cuts the text into lines, lets each bracketed line
 * choose the current key through RegistryTree::Create, and adds the value lines that follow to
 * that key. Formatting walks the tree in map order and picks for each value a form that gives back
 * its exact type and bytes. Keys are looked up by folded path, while the spelling of first
 * creation is kept inside the key.
 */
#include "platform/RegistryText.h"

#include <algorithm>
#include <unordered_map>

#include "platform/AsciiCase.h"

namespace platform {
namespace {

constexpr std::string_view kHeader = "KVREG 1";

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

// Changes bytes in place, so a folded path is as long as the original, which Create relies on.
// ParseRegistryText folds value names with it too.
std::string FoldPath(std::string_view path) {
  std::string folded(path);
  for (char& c : folded) c = AsciiToLower(c);
  return folded;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiToLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendHexByte(std::string& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

// Escapes only backslash and quote, so C:\x is written as "C:\\x". Line breaks need no escape,
// since names and plain texts were checked for control bytes before.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// A REG_SZ can be written as a quoted text when it is one NUL-terminated run of
// printable bytes.
bool IsPlainText(const RegistryValue& value) {
  // An empty string, a lone NUL, still qualifies and is written as "". A value with no bytes at
  // all does not, and becomes hex(1): with nothing after it.
  if (value.type != kRegSz || value.data.empty() || value.data.back() != 0) return false;
  for (size_t i = 0; i + 1 < value.data.size(); ++i) {
    if (IsControl(value.data[i])) return false;  // NUL included
  }
  return true;
}

void AppendValue(std::string& out, const RegistryValue& value) {
  AppendQuoted(out, value.name);
  out += '=';
  if (IsPlainText(value)) {
    AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                       value.data.size() - 1));
  } else if (value.type == kRegDword && value.data.size() == 4) {
    out += "dword:";
    // Bytes are stored lowest first but written highest first: 0d fe ff ff becomes fffffe0d.
    for (int i = 3; i >= 0; --i) AppendHexByte(out, value.data[i]);
  } else {
    if (value.type == kRegBinary) {
      out += "hex:";
    } else {
      out += "hex(";
      char digits[9];
      int n = 0;
      uint32_t type = value.type;
      // Digits come out lowest first and are then written backwards: type 0x1a gives a, then 1,
      // and so 1a. The do loop makes type 0 yield one digit, which the parser requires; 32 bits
      // need at most eight.
      do {
        digits[n++] = "0123456789abcdef"[type & 15];
        type >>= 4;
      } while (type != 0);
      while (n > 0) out += digits[--n];
      out += "):";
    }
    for (size_t i = 0; i < value.data.size(); ++i) {
      if (i > 0) out += ',';
      AppendHexByte(out, value.data[i]);
    }
  }
  out += '\n';
}

// Reads a quoted text at the start of *line and removes it from *line.
bool TakeQuoted(std::string_view* line, std::string* text) {
  if (line->empty() || line->front() != '"') return false;
  text->clear();
  size_t i = 1;
  while (i < line->size()) {
    char c = (*line)[i];
    if (c == '"') {
      // Leaves what follows the closing quote to the caller: "Zoomed"="False" becomes ="False".
      line->remove_prefix(i + 1);
      return true;
    }
    if (IsControl(static_cast<unsigned char>(c))) return false;
    if (c == '\\') {
      if (i + 1 >= line->size()) return false;
      c = (*line)[i + 1];
      if (c != '\\' && c != '"') return false;
      ++i;
    }
    *text += c;
    ++i;
  }
  return false;
}

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (text.empty()) return true;
  // Each byte takes three places, two digits and a comma. For 01,02 the second round ends exactly
  // at size 5, while a trailing comma sends the next round past the end and is refused.
  for (size_t i = 0;; i += 3) {
    if (i + 2 > text.size()) return false;
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(uint8_t(high << 4 | low));
    if (i + 2 == text.size()) return true;
    if (text[i + 2] != ',') return false;
  }
}

bool ParseValueData(std::string_view text, RegistryValue* value) {
  if (!text.empty() && text.front() == '"') {
    std::string content;
    if (!TakeQuoted(&text, &content) || !text.empty()) return false;
    value->type = kRegSz;
    value->data.assign(content.begin(), content.end());
    // Puts back the final NUL that AppendValue left out.
    value->data.push_back(0);
    return true;
  }
  if (text.starts_with("dword:")) {
    text.remove_prefix(6);
    if (text.size() != 8) return false;
    uint32_t word = 0;
    for (char c : text) {
      const int digit = HexDigit(c);
      if (digit < 0) return false;
      word = word << 4 | uint32_t(digit);
    }
    value->type = kRegDword;
    value->data = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    return true;
  }
  if (text.starts_with("hex:")) {
    value->type = kRegBinary;
    return ParseHexBytes(text.substr(4), &value->data);
  }
  if (text.starts_with("hex(")) {
    text.remove_prefix(4);
    const size_t close = text.find("):");
    // One to eight digits are allowed, so the type fits 32 bits. hex(4): gives close 1; hex():
    // gives 0 and is refused.
    if (close == 0 || close == std::string_view::npos || close > 8) return false;
    uint32_t type = 0;
    for (char c : text.substr(0, close)) {
      const int digit = HexDigit(c);
      if (digit < 0) return false;
      type = type << 4 | uint32_t(digit);
    }
    value->type = type;
    return ParseHexBytes(text.substr(close + 2), &value->data);
  }
  return false;
}

// The value of that name in a key's values (const or not), or end().
template <typename Values>
auto FindByName(Values& values, std::string_view name) {
  return std::find_if(values.begin(), values.end(), [name](const RegistryValue& value) {
    return EqualsIgnoreAsciiCase(value.name, name);
  });
}

}  // namespace

const RegistryValue* RegistryKeyData::FindValue(std::string_view name) const {
  const auto found = FindByName(values, name);
  return found == values.end() ? nullptr : &*found;
}

bool RegistryKeyData::SetValue(std::string_view name, uint32_t type, const uint8_t* data,
                               size_t size, bool* changed) {
  if (!IsValidValueName(name)) return false;
  // The match ignores ASCII case, so a value set again keeps its place and first spelling.
  auto found = FindByName(values, name);
  if (found == values.end()) {
    values.push_back(RegistryValue{std::string(name), type, {}});
    found = values.end() - 1;
  } else if (found->type == type && found->data.size() == size &&
             std::equal(data, data + size, found->data.begin())) {
    *changed = false;
    return true;
  }
  found->type = type;
  found->data.assign(data, data + size);
  *changed = true;
  return true;
}

bool RegistryKeyData::DeleteValue(std::string_view name) {
  const auto found = FindByName(values, name);
  if (found == values.end()) return false;
  values.erase(found);
  return true;
}

const RegistryKeyData* RegistryTree::Find(std::string_view path) const {
  auto it = keys_.find(FoldPath(path));
  return it == keys_.end() ? nullptr : &it->second;
}

RegistryKeyData* RegistryTree::Create(std::string_view path) {
  if (!IsValidKeyPath(path)) return nullptr;
  RegistryKeyData* key = nullptr;
  // Each level from the root down, so that parents exist and keep the case
  // they were first created with.
  for (size_t end = 0; end != std::string_view::npos;) {
    // For A\B the levels are A and then A\B. The search can start at 1 because a valid path does
    // not begin with a separator.
    end = path.find('\\', end + 1);
    const std::string_view level = path.substr(0, end);
    auto [it, added] = keys_.try_emplace(FoldPath(level));
    if (added) {
      // Takes the parent's stored spelling and only the new level from path: with Software stored,
      // SOFTWARE\App becomes Software\App.
      it->second.path =
          key ? key->path + std::string(level.substr(key->path.size())) : std::string(level);
    }
    key = &it->second;
  }
  return key;
}

bool IsValidKeyPath(std::string_view path) {
  if (path.empty() || path.front() == '\\' || path.back() == '\\') return false;
  int levels = 1;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsControl(static_cast<unsigned char>(path[i]))) return false;
    if (path[i] != '\\') continue;
    // The next byte exists because the path does not end in a separator. A 32nd separator would
    // make 33 levels and is refused.
    if (path[i + 1] == '\\' || ++levels > kMaxKeyDepth) return false;
  }
  return true;
}

bool IsValidValueName(std::string_view name) {
  for (char c : name) {
    if (IsControl(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool ParseRegistryText(std::string_view text, RegistryTree* tree) {
  bool headerSeen = false;
  // Stays valid while further keys are created, because std::map does not move its nodes;
  // positions relies on this too.
  RegistryKeyData* key = nullptr;
  // Where each value of a key stands, by folded name, so that a key with many
  // values is read in linear time. Keys may come back in later sections.
  std::unordered_map<const RegistryKeyData*, std::unordered_map<std::string, size_t>> positions;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);

    if (!headerSeen) {
      // The first line must be the header; not even a blank line or a comment may precede it.
      if (line != kHeader) return false;
      headerSeen = true;
      continue;
    }
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.size() < 2 || line.back() != ']') return false;
      key = tree->Create(line.substr(1, line.size() - 2));
      if (!key) return false;
      continue;
    }
    RegistryValue value;
    if (!key || !TakeQuoted(&line, &value.name) || !IsValidValueName(value.name) || line.empty() ||
        line.front() != '=' || !ParseValueData(line.substr(1), &value)) {
      return false;
    }
    // Records the index the value will get rather than a pointer, since the vector may reallocate
    // as it grows.
    auto [at, added] = positions[key].try_emplace(FoldPath(value.name), key->values.size());
    if (added) {
      key->values.push_back(std::move(value));
    } else {
      // A later line of the same name wins, keeping the first line's spelling.
      key->values[at->second].type = value.type;
      key->values[at->second].data = std::move(value.data);
    }
  }
  return true;
}

std::string FormatRegistryText(const RegistryTree& tree) {
  std::string out(kHeader);
  out += '\n';
  // Map order makes the text the same for equal trees. Keys without values are written too, so
  // that they survive the next read.
  for (const auto& [folded, key] : tree.Keys()) {
    out += "\n[";
    out += key.path;
    out += "]\n";
    for (const RegistryValue& value : key.values) AppendValue(out, value);
  }
  return out;
}

}  // namespace platform

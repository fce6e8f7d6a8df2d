#include "app/ParameterFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/FixedNumber.h"
#include "framework/NumberText.h"

namespace app {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

// Further than any exponent a location can use; keeps the digit count small.
constexpr int64_t kMaxExponent = 1000000;
// The integer part a location holds has at most eight digits; a few more
// still give a clear refusal from the fixed-point reader.
constexpr int64_t kMaxIntegerDigits = 18;

// Calls take(token) for each token of body in order, until it returns true;
// whether one did. Only one token is held at a time.
template <typename Take>
bool ForEachToken(std::string_view body, Take take) {
  std::string token;
  bool joining = false;  // a "\" inside the token: white space does not end it
  for (const char c : body) {
    if (c == '\\') {
      if (!token.empty()) joining = true;
      continue;
    }
    if (IsSpace(c)) {
      if (!joining && !token.empty() && take(std::move(token))) return true;
      if (!joining) token.clear();
      continue;
    }
    joining = false;
    token += c;
  }
  return !token.empty() && take(std::move(token));
}

}  // namespace

std::vector<std::string> ParEntry::Tokens() const {
  std::vector<std::string> tokens;
  ForEachToken(body, [&tokens](std::string&& token) {
    tokens.push_back(std::move(token));
    return false;
  });
  return tokens;
}

std::optional<std::string> ParEntry::GetValue(std::string_view key) const {
  std::optional<std::string> value;
  ForEachToken(body, [&](std::string&& token) {
    if (token.size() <= key.size() || token[key.size()] != '=' ||
        !StartsWithIgnoringCase(token, key))
      return false;
    value = token.substr(key.size() + 1);
    return true;
  });
  return value;
}

std::optional<std::vector<std::string>> ParEntry::GetValueList(std::string_view key) const {
  const std::optional<std::string> value = GetValue(key);
  if (!value) return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < value->size()) {
    const size_t slash = value->find('/', start);
    if (slash == std::string::npos) {
      parts.push_back(value->substr(start));
      break;
    }
    parts.push_back(value->substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::vector<ParEntry> ReadParameterText(std::string_view text, bool* cutShort) {
  enum class State { kBetween, kName, kAfterName, kBody };
  State state = State::kBetween;
  std::vector<ParEntry> entries;
  ParEntry entry;
  if (cutShort) *cutShort = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ';') {
      // The line end itself stays: it may end a name.
      while (i + 1 < text.size() && text[i + 1] != '\n' && text[i + 1] != '\r') ++i;
      continue;
    }
    switch (state) {
      case State::kBetween:
        if (IsSpace(c)) break;
        if (entries.size() == kMaxParameterEntries) {
          if (cutShort) *cutShort = true;
          return entries;
        }
        entry = ParEntry();
        entry.name = c;
        state = State::kName;
        break;
      case State::kName:
        // "name{" is as common as "name {".
        if (c == '{') {
          state = State::kBody;
        } else if (IsSpace(c)) {
          state = State::kAfterName;
        } else {
          entry.name += c;
        }
        break;
      case State::kAfterName:
        // The "{" of a well-formed file, whatever it is.
        if (!IsSpace(c)) state = State::kBody;
        break;
      case State::kBody:
        if (c == '}') {
          entries.push_back(std::move(entry));
          entry = ParEntry();
          state = State::kBetween;
        } else {
          // The body up to its end or the next comment at once, so that it
          // is sized once, not grown character by character.
          const size_t stop = std::min(text.find_first_of("};", i), text.size());
          entry.body.append(text.substr(i, stop - i));
          i = stop - 1;
        }
        break;
    }
  }
  return entries;
}

ParameterFile LoadParameterFile(const std::string& path) {
  ParameterFile file;
  std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!stream) {
    file.problem = ParameterFile::Problem::kUnreadable;
    file.systemError = errno;
    return file;
  }
  std::string text;
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0) {
    text.append(buffer, got);
    if (int64_t(text.size()) > kMaxParameterFileBytes) {
      file.problem = ParameterFile::Problem::kTooLarge;
      return file;
    }
  }
  if (std::ferror(stream.get())) {
    file.problem = ParameterFile::Problem::kUnreadable;
    file.systemError = errno ? errno : EIO;
    return file;
  }
  return ReadParameterFile(text);
}

ParameterFile ReadParameterFile(std::string_view bytes) {
  ParameterFile file;
  if (int64_t(bytes.size()) > kMaxParameterFileBytes) {
    file.problem = ParameterFile::Problem::kTooLarge;
  } else if (bytes.find('\0') != std::string_view::npos) {
    file.problem = ParameterFile::Problem::kNotText;
  } else {
    file.entries = ReadParameterText(bytes, &file.cutShort);
  }
  return file;
}

std::optional<std::string> PlainDecimalText(std::string_view text) {
  size_t p = 0;
  const bool negative = p < text.size() && text[p] == '-';
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
  std::string digits;
  int64_t point = 0;  // digits before the decimal point
  while (p < text.size() && IsDigit(text[p])) digits += text[p++];
  point = int64_t(digits.size());
  bool anyDigit = !digits.empty();
  if (p < text.size() && text[p] == '.') {
    ++p;
    while (p < text.size() && IsDigit(text[p])) {
      digits += text[p++];
      anyDigit = true;
    }
  }
  if (!anyDigit) return std::nullopt;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    const bool down = p < text.size() && text[p] == '-';
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
    if (p == text.size() || !IsDigit(text[p])) return std::nullopt;
    int64_t exponent = 0;
    while (p < text.size() && IsDigit(text[p]))
      exponent = std::min(exponent * 10 + (text[p++] - '0'), kMaxExponent);
    point += down ? -exponent : exponent;
  }
  if (p != text.size()) return std::nullopt;

  // Zeros at either end say nothing the point's place does not.
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return std::string("0");
  digits.erase(0, first);
  point -= int64_t(first);
  digits.erase(digits.find_last_not_of('0') + 1);
  if (point > kMaxIntegerDigits) return std::nullopt;
  // Below the last bit of the widest number: that is 0, exactly as the
  // fixed-point reader truncates.
  if (-point >= engine::FixedNumber::kMaxFractionDigits) return std::string("0");

  std::string plain = negative ? "-" : "";
  if (point <= 0) {
    plain += "0." + std::string(size_t(-point), '0') + digits;
  } else if (point >= int64_t(digits.size())) {
    plain += digits + std::string(size_t(point) - digits.size(), '0');
  } else {
    plain += digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
  }
  return plain;
}

ParReading ReadParEntry(const ParEntry& entry) {
  ParReading reading;
  // The type decides whether the place matters at all.
  const std::optional<std::vector<std::string>> type = entry.GetValueList("type");
  if (type && type->size() == 1) {
    const std::string& name = type->front();
    if (name.size() != 6 || !StartsWithIgnoringCase(name, "mandel")) {
      reading.result = ParReading::Result::kUnsupportedType;
      reading.message = "Unsupported fractal type.";
      return reading;
    }
  }

  // An entry that gives its place otherwise ("corners", say) would open
  // nothing without a word.
  const std::optional<std::vector<std::string>> centreMag = entry.GetValueList("center-mag");
  if (!centreMag || centreMag->size() < 3) {
    reading.message = "The entry '" + entry.name +
                      "' has no \"center-mag\" with a centre and a magnification. Only entries "
                      "that give their place that way can be opened. Nothing was opened.";
    return reading;
  }

  const auto refuse = [&](const char* what, const std::string& value, const char* why) {
    reading.result = ParReading::Result::kBadNumber;
    reading.message = std::string("The ") + what + " '" + value + "' of the entry '" + entry.name +
                      "' " + why + " Nothing was opened.";
    return reading;
  };
  std::string* centre[2] = {&reading.place.centreX, &reading.place.centreY};
  for (int k = 0; k < 2; ++k) {
    const std::string& part = (*centreMag)[size_t(k)];
    const std::optional<std::string> plain = PlainDecimalText(part);
    engine::FixedNumber number;
    if (!plain || number.Parse(*plain) != engine::FixedNumber::kParseOk)
      return refuse("centre", part, "is not a number that a location can hold.");
    *centre[k] = *plain;
  }

  double magnification = 0.0;
  const std::string& magnificationText = (*centreMag)[2];
  if (!framework::ParseDouble(magnificationText, &magnification) || !(magnification > 0.0))
    return refuse("magnification", magnificationText, "is not a finite number above 0.");
  // Apart, so that the largest magnifications do not overflow.
  reading.place.zoomCount = std::log2(magnification) + std::log2(2.1);

  const std::optional<std::vector<std::string>> maxIter = entry.GetValueList("maxiter");
  int limit = 0;
  if (maxIter && maxIter->size() == 1 && framework::ParseInt(maxIter->front(), &limit))
    reading.place.maxIterations = limit;

  reading.result = ParReading::Result::kOk;
  return reading;
}

}  // namespace app

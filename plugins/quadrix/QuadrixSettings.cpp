/*
 * Converts the twelve coefficients between doubles and letters, and builds, randomizes, checks and
 * describes the settings block. The letter and the tenths of a double both come from LetterIndex,
 * so the text shown and the fixed-point factors agree. A saved block or a typed code is laid over
 * freshly written defaults.
 */
#include "plugins/quadrix/QuadrixSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/quadrix/QuadrixFloat.h"
#include "plugins/quadrix/QuadrixRandom.h"

namespace quadrix {
namespace {

constexpr int kLetterCount = 26;
constexpr int kMaxCodeLength = 12;
// One more than a code may have, so that a longer one is noticed.
constexpr int kReadCodeLength = 13;

// Randomize's test orbit: escaped at |z|^2 >= 10^6, counted up to 1000 steps,
// accepted with 101 to 999.
constexpr double kRandomEscape = 1000000.0;
constexpr int kRandomCountLimit = 1000;
constexpr int kRandomMinCount = 101;
constexpr int kRandomMaxCount = 999;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int LetterIndex(double v) {
  // The half rounds to the nearest letter: H is -0.5, which scales to about 7.5 and truncates to
  // 7.
  const double scaled = (v + 1.2) * 10 + 0.5;
  // NaN goes first: it would pass the negated test below and come out as A, index 0, instead of M.
  if (std::isnan(scaled)) return 12;
  if (!(scaled >= 0)) return 0;
  if (!(scaled < kLetterCount)) return kLetterCount - 1;
  return int(scaled);
}

void FillFromCode(QuadrixSettings& settings, const char* code) {
  for (int i = 0; i < kCoefficientCount; ++i) settings.coefficient[i] = LetterValue(code[i]);
}

}  // namespace

double LetterValue(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0.0;
  return (letter - 'A') * 0.1 - 1.2;
}

char CoefficientLetter(double v) {
  return char('A' + LetterIndex(v));
}

int CoefficientTenths(double v) {
  return LetterIndex(v) - 12;
}

std::string Letters(const QuadrixSettings& settings) {
  std::string letters(kCoefficientCount, ' ');
  for (int i = 0; i < kCoefficientCount; ++i)
    letters[i] = CoefficientLetter(settings.coefficient[i]);
  return letters;
}

void QuadrixDefaults(QuadrixSettings& settings) {
  std::memset(&settings, 0, sizeof settings);
  settings.version = kSettingsVersion;
  FillFromCode(settings, kDefaultCode);
  QuadrixRandom::Instance().SeedFromClock();
}

CodeResult ParseCode(std::string_view code, QuadrixSettings& settings) {
  std::string padded(code.substr(0, kReadCodeLength));
  if (padded.size() < std::size_t(kMaxCodeLength)) padded.resize(kMaxCodeLength, 'm');
  if (padded.size() > std::size_t(kMaxCodeLength)) return CodeResult::kTooLong;
  for (const char c : padded) {
    if (c != ' ' && !IsLetter(c)) return CodeResult::kNotLetters;
  }
  // Reached only after every check, so a refused code leaves the settings untouched.
  QuadrixDefaults(settings);
  FillFromCode(settings, padded.c_str());
  return CodeResult::kAccepted;
}

void QuadrixRandomize(QuadrixSettings& settings) {
  QuadrixRandom& random = QuadrixRandom::Instance();
  for (;;) {
    for (double& v : settings.coefficient) {
      // The product is at most 32767 * 25 = 819175, which divided by 32768 gives 24, so m covers 0
      // to 24, A to Y.
      const int m = random.Next() * 25 / (QuadrixRandom::kMax + 1);
      v = m / 10.0 - 1.2;
    }
    double x = 0, y = 0;
    int count = 0;
    while (count < kRandomCountLimit) {
      QuadrixStep(settings.coefficient, x, y);
      ++count;
      if (x * x + y * y >= kRandomEscape) break;
    }
    // An orbit still bounded after 1000 steps is rejected, as is one that escapes exactly on step
    // 1000.
    if (count >= kRandomMinCount && count <= kRandomMaxCount) return;
  }
}

// Every failure returns before *block and *size are written; on success the saved block is
// replaced but not freed here.
int ConstructSettings(void** block, int* size) {
  if (block == nullptr || size == nullptr) return 0;
  const void* saved = *block;
  const int savedSize = saved != nullptr ? *size : 0;
  if (savedSize >= int(sizeof(std::int32_t))) {
    std::int32_t version;
    std::memcpy(&version, saved, sizeof version);
    if (version > kSettingsVersion) return 0;
  }
  // calloc: no heap contents can travel into a document.
  auto* made = static_cast<QuadrixSettings*>(std::calloc(1, sizeof(QuadrixSettings)));
  if (made == nullptr) return 0;
  QuadrixDefaults(*made);
  if (savedSize >= int(sizeof(std::int32_t))) {
    QuadrixSettings defaults = *made;
    // A shorter block replaces only its leading bytes: 24 bytes cover the version, the zero bytes
    // and coefficients a and b, and the rest keep their defaults.
    std::memcpy(made, saved, std::min<std::size_t>(std::size_t(savedSize), sizeof *made));
    const double lowest = LetterValue('A'), highest = LetterValue('Z');
    for (int i = 0; i < kCoefficientCount; ++i) {
      double& v = made->coefficient[i];
      // The finite test precedes the clamp because fmax ignores NaN and would turn it into the
      // lowest value.
      v = std::isfinite(v) ? std::fmin(std::fmax(v, lowest), highest) : defaults.coefficient[i];
    }
  }
  *block = made;
  *size = int(sizeof(QuadrixSettings));
  return 1;
}

void DestroySettings(void* block) {
  std::free(block);
}

int DescribeSettings(const void* block, char* text, int textSize) {
  if (block == nullptr) return 0;
  QuadrixSettings settings;
  std::memcpy(&settings, block, sizeof settings);
  // Null text or no room makes this a pure length query: 12 characters of label plus 12 letters,
  // 24.
  const std::size_t size = text != nullptr && textSize > 0 ? std::size_t(textSize) : 0;
  return std::snprintf(size != 0 ? text : nullptr, size, "Parameters: %s",
                       Letters(settings).c_str());
}

}  // namespace quadrix

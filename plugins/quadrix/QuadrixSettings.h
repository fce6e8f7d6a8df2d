// Quadrix's settings block: the twelve coefficients a to l of the map
//   x' = a + b x + c x^2 + d x y + e y + f y^2
//   y' = g + h x + i x^2 + j x y + k y + l y^2
// with their letter code, made by Constructor, saved by the explorer in
// documents byte for byte and edited by the setup dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace quadrix {

inline constexpr int kCoefficientCount = 12;

// The block is a file format: 104 bytes, little-endian.
struct QuadrixSettings {
  std::int32_t version;
  std::uint8_t zero[4];
  double coefficient[kCoefficientCount];  // a to l
};
static_assert(std::is_standard_layout_v<QuadrixSettings> &&
              std::is_trivially_copyable_v<QuadrixSettings>);
static_assert(sizeof(QuadrixSettings) == 104);
static_assert(offsetof(QuadrixSettings, coefficient) == 8);

inline constexpr std::int32_t kSettingsVersion = 0;
inline constexpr char kDefaultCode[] = "EHPLWTDJRCAP";

// The value a letter of the code stands for: (L - 'A') * 0.1 - 1.2 for a letter
// of either case, in that order (so "M" is 2^-52, not 0), and exactly 0 for a
// blank.
double LetterValue(char letter);
// The letter of a coefficient: 'A' + (int)((v + 1.2) * 10 + 0.5). A value
// beyond the letters' range takes the nearest end ("A" or "Z") and NaN takes
// "M", so that no block can make an undefined conversion.
char CoefficientLetter(double v);
// The coefficient's letter index minus 12 (-12 to 13): the fixed path applies
// the coefficients of x and y as the exact tenths q / 10.
int CoefficientTenths(double v);
// The twelve letters of the block's coefficients.
std::string Letters(const QuadrixSettings& settings);

// Version 0, the zero bytes and the coefficients of the default code; reseeds
// the random generator from the clock, as every new block and every accepted
// code does.
void QuadrixDefaults(QuadrixSettings& settings);

// What a typed code makes of a block.
enum class CodeResult { kAccepted, kTooLong, kNotLetters };
// Up to 13 characters of `code`, padded with "m" to 12 (a missing letter
// stands for the value of "M"); on kAccepted `settings` is a defaults-filled
// block with the code's coefficients.
CodeResult ParseCode(std::string_view code, QuadrixSettings& settings);

// Draws coefficients from the letters' values until the orbit of (0, 0) escapes
// |z|^2 >= 10^6 after 101 to 999 steps, so that the map has detail near the
// origin. Leaves the first 8 bytes as they are. User-interface thread only.
void QuadrixRandomize(QuadrixSettings& settings);

// Constructor's work: a new block from the defaults, overlaid with the first
// min(*size, 104) bytes of the saved block *block when one is given (a size
// below 4 counts as none), then every coefficient that is not finite set back
// to its default and the others held to the letters' range, so a document
// cannot steer the conversions or the iteration out of their domain.
// *block = the new block, *size = 104. 0 for a saved block of a later version
// or when memory runs out.
int ConstructSettings(void** block, int* size);
void DestroySettings(void* block);

// "Parameters: %s" with the twelve letters, cut to textSize bytes with the
// terminator; returns the formatted length, as snprintf does.
int DescribeSettings(const void* block, char* text, int textSize);

}  // namespace quadrix

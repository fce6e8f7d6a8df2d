// Number texts of files, settings and edits, the same whatever locale the
// user runs in: "%f" always means the C locale's form, and a NaN or an
// infinity never counts as a number.
#pragma once

#include <string>
#include <string_view>

namespace framework {

// The "%lf" rules: leading white space, then the longest number that starts
// there (optional sign, decimal or 0x hexadecimal, optional exponent); the
// rest of the text is ignored. False when no number starts there or the number
// is not finite (NaN, infinity, overflow); a value below the smallest double
// gives zero.
bool ParseDouble(std::string_view text, double* value);
// The same, also giving how many characters of text the number took, white
// space included, as a scanner goes on after it.
bool ParseDouble(std::string_view text, double* value, size_t* consumed);

// The "%d" rules: leading white space, optional sign, decimal digits; the rest
// is ignored. A number outside int gives the nearest int limit. False when no
// digit follows.
bool ParseInt(std::string_view text, int* value);

// "%W.Df": decimals digits after the point (0 to 100), right-aligned in at
// least width characters, padded with fill ('0' pads after the sign).
std::string FormatFixed(double value, int decimals, int width = 0, char fill = ' ');

}  // namespace framework

// What the dialog kit makes of the text in an edit control, kept apart from
// the widgets: numbers are read by the C rules whatever the user's locale, a
// NaN, an infinity or a number outside int never gets through, and a result
// always lies inside its limits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace framework::ui {

// Edits are read up to this many bytes, as the program always did.
inline constexpr size_t kEditNumberLength = 99;

// The edit's number clamped to min..max; min when the text holds no finite
// number.
double ParseEditDouble(std::string_view text, double min, double max);

// The edit's integer clamped to min..max; min when no digits start the text.
// A number beyond int counts as the nearest int limit.
int ParseEditIntClamped(std::string_view text, int min, int max);

// The edit's integer by the "%d" rules from the first maxBytes bytes of the
// text; a number beyond int saturates to the nearest int limit. Nothing when
// no digits start the text. For edits whose own rules follow (an unchanged
// value does nothing, the receiver clamps).
std::optional<int> ParseEditInt(std::string_view text, size_t maxBytes = kEditNumberLength);

// The edit's number by the "%lf" rules from the first maxBytes bytes of the
// text; nothing when no finite number starts it.
std::optional<double> ParseEditNumber(std::string_view text, size_t maxBytes = kEditNumberLength);

// The edit's integer plus delta, or delta alone when the text holds none,
// clamped to min..max.
int StepEditIntValue(std::string_view text, int delta, int min, int max);

// The edit's number (0 when it holds none) plus delta, clamped to min..max.
double StepEditDoubleValue(std::string_view text, double delta, double min, double max);

// The "%d" text of an integer.
std::string IntText(int value);

// The shortest text that reads back as the same double ("2.5", "0.1").
std::string DoubleText(double value);

// The text cut to at most maxBytes bytes without splitting a UTF-8
// character.
std::string CutText(std::string_view text, size_t maxBytes);

}  // namespace framework::ui

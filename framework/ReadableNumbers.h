// Numbers as people read them: durations and large numbers with thousands
// separators, written into fixed-size buffers (cut at the buffer's end).
#pragma once

#include <cstddef>

namespace framework {

// A duration: "M:SS.S" under an hour, "H:MM:SS" from an hour, preceded by
// "1 day, " or "N days, " from a day (65.5 -> "1:05.5", 3725 -> "1:02:05",
// 90061 -> "1 day, 1:01:01"). A negative or non-finite duration counts as 0,
// one longer than 10^15 seconds (some 31 million years) as 10^15 seconds.
void FormatDuration(double seconds, char* buffer, size_t bufferSize);

// A number with thousands separators: below 1000 "%1.*f" with the decimals
// (rounded); from 1000 up the integer digits in groups of three separated by
// "," and the decimals truncated (1234567.891 with 2 -> "1,234,567.89").
void FormatThousands(char* buffer, size_t bufferSize, int decimals, double value);

}  // namespace framework

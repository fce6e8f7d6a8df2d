// Fuzz entry point for the parameter-file reader, as the program reads a
// file's bytes (its limits on size and entries included): whatever the text,
// reading ends without a fault, every entry's tokens come from its body, and
// an entry that reads as a place gives a centre the fixed-point reader takes
// and a finite zoom count.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/ParameterFile.h"
#include "engine/FixedNumber.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const app::ParameterFile file = app::ReadParameterFile(text);
  Check(file.entries.size() <= app::kMaxParameterEntries);
  Check(!file.cutShort || file.entries.size() == app::kMaxParameterEntries);
  for (const app::ParEntry& entry : file.entries) {
    Check(!entry.name.empty());
    size_t tokenBytes = 0;
    for (const std::string& token : entry.Tokens()) {
      Check(!token.empty());
      tokenBytes += token.size();
    }
    Check(tokenBytes <= entry.body.size());
    const app::ParReading reading = app::ReadParEntry(entry);
    if (reading.result == app::ParReading::Result::kOk) {
      engine::FixedNumber x, y;
      Check(x.Parse(reading.place.centreX) == engine::FixedNumber::kParseOk);
      Check(y.Parse(reading.place.centreY) == engine::FixedNumber::kParseOk);
      Check(std::isfinite(reading.place.zoomCount));
    } else {
      Check(reading.result == app::ParReading::Result::kNoPlace || !reading.message.empty());
    }
  }
  return 0;
}

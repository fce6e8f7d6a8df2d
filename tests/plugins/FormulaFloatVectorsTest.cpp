// The double paths of Zpower, Sundry and Veiled through dlopen, against the
// vectors of tests/data/plugins/formula_float_vectors.py: a model of each
// formula in its operation order, so counts and final points must agree to
// the last bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/PluginInterface.h"
#include "platform/SharedLibrary.h"

namespace {

struct ZpowerBlock {
  std::int32_t version;
  std::int32_t padding;
  double exponentRe;
  double exponentIm;
};

// strtod accepts hexadecimal floating-point text, which carries a double exactly; that is why the
// test reads these fields as strings rather than extracting doubles from the stream.
double Hex(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

// Comparing bytes tells -0.0 from 0.0, which == would treat as equal. Two NaNs match whatever
// their sign or payload, since a NaN is the only value that differs from itself.
bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b);
}

TEST(FormulaFloatVectors, CountsAndFinalPointsMatchTheModels) {
  const std::map<std::string, std::string> paths = {
      {"Zpower", ZPOWER_PLUGIN}, {"Sundry", SUNDRY_PLUGIN}, {"Veiled", VEILED_PLUGIN}};
  std::map<std::string, std::unique_ptr<platform::SharedLibrary>> plugins;
  for (const auto& [name, path] : paths) {
    plugins[name] = std::make_unique<platform::SharedLibrary>(path);
    ASSERT_TRUE(plugins[name]->loaded()) << plugins[name]->error();
  }
  std::ifstream file(FORMULA_FLOAT_VECTORS);
  ASSERT_TRUE(file) << FORMULA_FLOAT_VECTORS;
  // Operator[] starts a missing entry at zero, so a plug-in without a single line in the file
  // still shows up in the closing checks, with 0 checked.
  std::map<std::string, int> checked, failed;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string plugin, bailout, x, y, sx, sy, re, im, fx, fy;
    int index, mode, want, limit, count;
    fields >> plugin >> index >> mode >> want >> bailout >> limit >> x >> y >> sx >> sy >> re >>
        im >> count >> fx >> fy;
    ASSERT_TRUE(fields) << line;
    ZpowerBlock block{1, 0, Hex(re), Hex(im)};
    // The record is built afresh for each line because x and y carry the point in and are compared
    // as the final point after the call; a reused record would start from the previous result.
    engine::CalcFloatRecord request;
    request.mode = mode;
    request.wantFinalZ = want;
    request.bailout = Hex(bailout);
    request.maxIterations = limit;
    request.x = Hex(x);
    request.y = Hex(y);
    request.seedX = Hex(sx);
    request.seedY = Hex(sy);
    request.settings = plugin == "Zpower" && index >= 8 ? &block : nullptr;
    const char* name = mode == 0 ? "CalcPointFloat" : "CalcJuliaFloat";
    const auto calc = plugins[plugin]->Bind<engine::CalcPointFloatFn>(name);
    ASSERT_NE(calc, nullptr) << plugin << " " << name;
    const int got = calc(index, &request);
    ++checked[plugin];
    if (got != count || !SameBits(request.x, Hex(fx)) || !SameBits(request.y, Hex(fy))) {
      // The counter rises before the comparison, so mismatches 1 to 10 of each plug-in are printed
      // in full and later ones are only counted. One broken formula thus cannot flood the output,
      // and the total still appears at the end.
      if (++failed[plugin] <= 10) {
        ADD_FAILURE() << line << "\n  got " << got << " " << std::hexfloat << request.x << " "
                      << request.y;
      }
    }
  }
  for (const auto& [name, path] : paths) {
    // Guards against a truncated vector file: without a minimum number of lines per plug-in, zero
    // failures would prove little.
    EXPECT_GT(checked[name], 100) << name;
    EXPECT_EQ(failed[name], 0) << name << " of " << checked[name];
  }
}

}  // namespace

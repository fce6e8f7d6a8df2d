// The fixed-point paths of Zpower, Sundry and Veiled through dlopen, against
// escape counts that mpmath computed on deep views at twice the plug-ins'
// precision (tests/data/plugins/formula_fixed_vectors.py): only counts that
// no rounding could change are kept, so each must come out exactly.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "FixedRequest.h"
#include "platform/SharedLibrary.h"

namespace {

// The plug-in receives this block as a raw pointer, so field order and sizes are its contract: two
// 4-byte integers, then two doubles starting at offset 8, 24 bytes in all.
struct ZpowerBlock {
  std::int32_t version;
  std::int32_t padding;
  double exponentRe;
  double exponentIm;
};

// Builds numerator / 2^exponent as an exact rational, so no rounding enters before the plug-in's
// own arithmetic: "-3" with exponent 2 gives -3/4. The exponent must not be negative, because
// mpz_ui_pow_ui takes it as unsigned.
mpq_class Dyadic(const std::string& numerator, int exponent) {
  mpq_class value{mpz_class(numerator)};
  mpz_class denominator;
  mpz_ui_pow_ui(denominator.get_mpz_t(), 2, exponent);
  value /= denominator;
  value.canonicalize();
  return value;
}

struct Vector {
  std::string plugin;
  int index, mode, bits, limit, count;
  double re, im;
  mpq_class x, y, cx, cy;
};

std::vector<Vector> ReadVectors() {
  std::vector<Vector> vectors;
  std::ifstream file(FORMULA_FIXED_VECTORS);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Vector v;
    std::string x, y, cx, cy;
    int exponent;
    // One exponent serves all four coordinates and follows them on the line, so the numerators
    // wait as strings until it is known.
    fields >> v.plugin >> v.index >> v.mode >> v.bits >> v.limit >> v.re >> v.im >> x >> y >> cx >>
        cy >> exponent >> v.count;
    if (!fields) ADD_FAILURE() << line;
    v.x = Dyadic(x, exponent);
    v.y = Dyadic(y, exponent);
    v.cx = Dyadic(cx, exponent);
    v.cy = Dyadic(cy, exponent);
    vectors.push_back(v);
  }
  return vectors;
}

// Loads each plug-in on first request and keeps it loaded in a static map, so function pointers
// bound from it stay valid between vectors. A name outside the table throws from at().
const platform::SharedLibrary& Plugin(const std::string& name) {
  static std::map<std::string, std::unique_ptr<platform::SharedLibrary>> plugins;
  static const std::map<std::string, std::string> paths = {
      {"Zpower", ZPOWER_PLUGIN}, {"Sundry", SUNDRY_PLUGIN}, {"Veiled", VEILED_PLUGIN}};
  auto& plugin = plugins[name];
  if (!plugin) plugin = std::make_unique<platform::SharedLibrary>(paths.at(name));
  return *plugin;
}

TEST(FormulaFixedVectors, DeepViewCountsMatchMpmath) {
  const std::vector<Vector> vectors = ReadVectors();
  // A vector file that cannot be opened yields an empty list, which would let the loop below pass
  // without testing anything.
  ASSERT_GT(vectors.size(), 60u);
  for (const Vector& v : vectors) {
    auto request = v.mode == 0
                       ? std::make_unique<FixedRequest>(v.bits, v.x, v.y, v.limit)
                       : std::make_unique<FixedRequest>(v.bits, v.x, v.y, v.cx, v.cy, v.limit);
    ZpowerBlock block{1, 0, v.re, v.im};
    // Only Zpower's formulas from 8 up are given the exponents. The record holds just the address,
    // so the block has to live until calc returns, which its place in the loop body ensures.
    if (v.plugin == "Zpower" && v.index >= 8) request->record().settings = &block;
    const auto calc = Plugin(v.plugin).Bind<engine::CalcPointFixedFn>(
        v.mode == 0 ? "CalcPointFixed" : "CalcJuliaFixed");
    ASSERT_NE(calc, nullptr) << v.plugin;
    EXPECT_EQ(calc(v.index, &request->record()), v.count)
        << v.plugin << " " << v.index << " mode " << v.mode << " bits " << v.bits << " at "
        << v.x.get_d() << ", " << v.y.get_d();
  }
}

}  // namespace

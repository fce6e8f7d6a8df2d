// Counts of grid cells through the host's requests against mpmath
// (tests/engine/count_oracle.py) at the engine's bits plus 128: the built-in
// formula on the default frame and the classic plug-in from the default frame
// down to zoom 3000, where requests carry about 50 words.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FixedTestSupport.h"
#include "LocationTestSupport.h"
#include "PluginTestFolder.h"
#include "engine/Calculator.h"

namespace engine {

namespace {

using fixedtest::AskOracle;
using fixedtest::FromText;
using fixedtest::MakeLocation;
using fixedtest::WordsText;

// Hexadecimal floating text is exact for a finite double, so the oracle starts from the very bits
// the formula gets; 0.5 becomes 0x1p-1. A rounded decimal could shift a cell near the set's edge
// to another count.
std::string HexDouble(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

struct Cell {
  int column, row;
};

// The request the host makes for the cell, as the oracle reads it.
std::string OracleRequest(const Calculator& calculator, const FractalLocation& location, Cell cell,
                          int limit) {
  // These are the bits the request carries. UsesFixedPoint gets the location's bits alone because
  // it adds the extra ones itself.
  const int bits = location.precisionBits + calculator.info->extraBits;
  if (calculator.UsesFixedPoint(location.precisionBits)) {
    const int g = FixedWordCount(bits);
    FixedNumber::Word x[FixedNumber::kMaxWords], y[FixedNumber::kMaxWords];
    location.PixelCoordinatesFixed(cell.column, cell.row, x, y, g);
    return "fixed " + std::to_string(g) + " " + WordsText(x, g) + " " + WordsText(y, g) + " " +
           std::to_string(limit) + " " + std::to_string(bits);
  }
  const double* a = location.approximations;
  // Double addition rounds at each step, so the order of these terms matters: regrouped, they
  // could give a neighbouring point.
  const double x = cell.column == location.symmetryColumn
                       ? 0.0
                       : cell.column * a[FractalLocation::kColumnStepX] +
                             a[FractalLocation::kUpperLeftX] +
                             cell.row * a[FractalLocation::kRowStepX];
  const double y = cell.row == location.symmetryRow
                       ? 0.0
                       : cell.column * a[FractalLocation::kColumnStepY] +
                             a[FractalLocation::kUpperLeftY] +
                             cell.row * a[FractalLocation::kRowStepY];
  return "double " + HexDouble(x) + " " + HexDouble(y) + " " + std::to_string(limit) + " " +
         std::to_string(bits);
}

struct Depth {
  double zoom;
  int limit;
  int step;  // every step-th cell of each row and column
  // Checked only for a plug-in at a zoom above 0, and without the formula's extra bits.
  int minimumWords;
};

void CheckAgainstOracle(const Calculator& calculator, const Depth& depth, bool builtIn) {
  auto location = MakeLocation(64, 48);
  if (depth.zoom > 0) {
    location->SetCentre(FromText("-0.743643887037151"), FromText("0.131825904205330"));
    location->ChangeZoomCount(depth.zoom, false);
  }
  // Without these checks a deep case could fall back to doubles and still agree with the oracle,
  // leaving the long words untested.
  if (!builtIn && depth.zoom > 0) {
    ASSERT_TRUE(calculator.UsesFixedPoint(location->precisionBits));
    ASSERT_GE(FixedWordCount(location->precisionBits), depth.minimumWords);
  }
  std::vector<Cell> cells;
  std::vector<std::string> requests;
  for (int row = 0; row < 48; row += depth.step) {
    // The first column moves on by one with each sampled row, so the samples don't share columns:
    // at step 8, row 0 starts at column 0, row 8 at 1 and row 40 at 5. At step 1 the remainder is
    // 0 and all 64 * 48 cells are asked.
    for (int column = (row / depth.step) % depth.step; column < 64; column += depth.step) {
      cells.push_back({column, row});
      requests.push_back(OracleRequest(calculator, *location, cells.back(), depth.limit));
    }
  }
  const auto answers = AskOracle(COUNT_ORACLE, requests);
  // Answers are matched to cells by index, so a short reply must end the check here.
  ASSERT_EQ(answers.size(), requests.size());
  int compared = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (answers[i] == "skip") continue;
    ++compared;
    EXPECT_EQ(calculator.CalcCell(*location, cells[i].column, cells[i].row, location->precisionBits,
                                  depth.limit),
              std::stoi(answers[i]))
        << "zoom " << depth.zoom << " cell " << cells[i].column << "," << cells[i].row << " "
        << requests[i];
  }
  // The margin filter may drop a few points, never most of them.
  EXPECT_GE(compared * 4, int(cells.size()) * 3) << "zoom " << depth.zoom;
}

TEST(CalculatorOracle, BuiltInFormulaOnTheDefaultFrame) {
  plugintest::PluginTestFolder folder;
  Calculator calculator;
  calculator.SelectDefault();
  ASSERT_EQ(calculator.info->displayName, "Internal Mandelbrot");
  CheckAgainstOracle(calculator, {0, 500, 1, 0}, true);
}

TEST(CalculatorOracle, ClassicPluginFromZoom0To3000) {
  plugintest::PluginTestFolder folder(true);
  Calculator calculator;
  calculator.SelectDefault();
  ASSERT_EQ(calculator.info->displayName, "Mandelbrot");
  // At zoom 3000, step 16 leaves 3 rows of 4 cells, of which at least 9 must be compared.
  const Depth depths[] = {
      {0, 500, 2, 0}, {200, 2000, 8, 6}, {1000, 3000, 12, 18}, {3000, 3000, 16, 50}};
  for (const Depth& depth : depths) CheckAgainstOracle(calculator, depth, false);
}

}  // namespace

}  // namespace engine
